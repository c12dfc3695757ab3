/*
 * Answers the plain routes: a health check, anonymous sign-up, reading a settings document, and an
 * XML reply with the caller's address and country. The handlers keep no state of their own and
 * reach the store, the key generator and the country lookup through the App. SettingsKeyProblem
 * also guards the admin route that writes settings, so reading and writing accept the same keys.
 */
#include "app.h"

namespace Server {
namespace {

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> SettingsKeyProblem(const std::string& key) {
    // The limit is 128 bytes, and an empty key fails too; "a/b" is refused for its slash.
    bool plain = !key.empty() && key.size() <= 128;
    for (unsigned char c : key)
        plain = plain && (std::isalnum(c) || c == '_' || c == '-' || c == '.');
    if (!plain) return "a settings key uses letters, digits, '.', '-' and '_'";
    return std::nullopt;
}

void RegisterBasicRoutes(App& app) {
    app.AddRoute("GET", "/health", [](App&, const HttpRequest&, const std::string&) {
        return Json(200, {{"ok", true}});
    });

    app.AddRoute("POST", "/auth/anonymous", [](App& app, const HttpRequest&, const std::string&) {
        std::string uid = app.pushKeys().Next();
        std::string token = RandomHex(32);
        // The store gets only the token's hash, so the client must keep the token from this reply.
        app.store().AddUser(uid, Sha256Hex(token));
        HttpResponse r = Json(200, {{"uid", uid}, {"token", token}});
        r.uid = uid;
        return r;
    });

    app.AddRoute("GET", "/config/", [](App& app, const HttpRequest&, const std::string& key) {
        if (auto problem = SettingsKeyProblem(key)) return Error(400, *problem);
        auto document = app.store().Config(key);
        if (!document) return Error(404, "no settings under " + key);
        HttpResponse r;
        r.body = *document;
        return r;
    });

    app.AddRoute("GET", "/xml", [](App& app, const HttpRequest& request, const std::string&) {
        Country country = app.defaultCountry();
        // A local address is not looked up; it keeps the default country, as does an address the
        // lookup does not find.
        if (!IsLocalAddress(request.remoteAddr))
            if (auto found = app.geo().Find(request.remoteAddr)) country = *found;
        HttpResponse r;
        r.contentType = "application/xml";
        r.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response>\n<ip>" +
                 XmlEscape(request.remoteAddr) + "</ip>\n<country_code>" + XmlEscape(country.code) +
                 "</country_code>\n<country_name>" + XmlEscape(country.name) +
                 "</country_name>\n</Response>\n";
        return r;
    });
}

}  // namespace Server
