// A small social network of our own, standing in for the one the game logs in to: accounts are made
// by the operator (users add), a login by name and password gives a token, pictures are PNGs.
#include <algorithm>

#include "app.h"
#include "jsontree.h"
#include "tumbloo_types/leaderboard.h"

namespace Server {
namespace {

std::optional<SocialAccount> Caller(App& app, const HttpRequest& request) {
    std::string token = App::BearerToken(request);
    if (token.empty()) return std::nullopt;
    auto id = app.store().SocialForToken(Sha256Hex(token));
    if (!id) return std::nullopt;
    return app.store().SocialById(*id);
}

HttpResponse Picture(const std::optional<SocialAccount>& account) {
    if (!account || account->picture.empty()) return Error(404, "no picture");
    HttpResponse r;
    r.contentType = "image/png";
    r.body = account->picture;
    return r;
}

std::optional<std::string> StringField(const HttpRequest& request, const char* key, std::string* error) {
    auto body = ParseBounded(request.body, error);
    if (!body) return std::nullopt;
    if (!body->is_object() || !(*body)[key].is_string()) {
        *error = std::string("the body must be {\"") + key + "\": \"...\"}";
        return std::nullopt;
    }
    return (*body)[key].get<std::string>();
}

}  // namespace

std::optional<std::string> SocialNameProblem(const std::string& name) {
    auto length = Leaderboard::Utf8Length(name);
    if (!length || *length == 0 || *length > 64) return "an account name is 1 to 64 characters of UTF-8";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/') return "an account name holds no control characters or '/'";
    return std::nullopt;
}

std::optional<std::string> SocialPasswordProblem(const std::string& password) {
    if (password.size() < 8 || password.size() > 256) return "a password is 8 to 256 bytes";
    return std::nullopt;
}

void RegisterSocialRoutes(App& app) {
    // A login needs the account's password. Failed ones are counted per account and per address;
    // past the limit the password is not even tried (429), so it cannot be guessed at speed.
    app.AddRoute("POST", "/social/login", [](App& app, const HttpRequest& request, const std::string&) {
        std::string error;
        auto body = ParseBounded(request.body, &error);
        if (!body) return Error(400, error);
        if (!body->is_object() || !(*body)["name"].is_string() || !(*body)["password"].is_string())
            return Error(400, R"(the body must be {"name": "...", "password": "..."})");
        const std::string name = (*body)["name"], password = (*body)["password"];
        if (auto wait = app.logins().Attempt(name, request.remoteAddr); wait.count() > 0) {
            HttpResponse r =
                Error(429, "too many failed logins; try again in " + std::to_string(wait.count()) + " s");
            r.headers["Retry-After"] = std::to_string(wait.count());
            return r;
        }
        // A name no account can have (PostgreSQL would cut one at a NUL byte and find another).
        auto account = SocialNameProblem(name) ? std::nullopt : app.store().SocialByName(name);
        if (!account) return Error(404, "no account with that name");
        if (!PasswordMatches(password, account->passwordHash)) {
            return Error(
                401, account->passwordHash.empty() ? "this account has no password yet" : "wrong password");
        }
        app.logins().Succeeded(name, request.remoteAddr);
        std::string token = RandomHex(32);
        app.store().AddSocialToken(Sha256Hex(token), account->id);
        return Json(200, {{"token", token}, {"id", account->id}, {"name", account->name}});
    });
    app.AddRoute("GET", "/social/me", [](App& app, const HttpRequest& request, const std::string&) {
        auto account = Caller(app, request);
        if (!account) return Error(401, "needs \"Authorization: Bearer TOKEN\" from /social/login");
        return Json(200, {{"id", account->id}, {"name", account->name}});
    });
    app.AddRoute("GET", "/social/me/picture", [](App& app, const HttpRequest& request, const std::string&) {
        auto account = Caller(app, request);
        if (!account) return Error(401, "needs \"Authorization: Bearer TOKEN\" from /social/login");
        return Picture(account);
    });
    app.AddRoute("POST", "/social/share", [](App& app, const HttpRequest& request, const std::string&) {
        auto account = Caller(app, request);
        if (!account) return Error(401, "needs \"Authorization: Bearer TOKEN\" from /social/login");
        std::string error;
        auto link = StringField(request, "link", &error);
        if (!link) return Error(400, error);
        bool control =
            std::any_of(link->begin(), link->end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
        if (link->size() > 2048 || control ||
            (link->rfind("http://", 0) != 0 && link->rfind("https://", 0) != 0))
            return Error(400, "the link must be an http or https address of at most 2048 characters");
        return Json(200, {{"id", app.store().RecordShare(account->id, *link)}});
    });
    // Anyone's picture, by account id: /social/ID/picture.
    app.AddRoute("GET", "/social/", [](App& app, const HttpRequest&, const std::string& rest) {
        const std::string suffix = "/picture";
        if (rest.size() <= suffix.size() ||
            rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) != 0)
            return Error(404, "no such route");
        std::string id = rest.substr(0, rest.size() - suffix.size());
        // Account ids are numbers; any other text would reach PostgreSQL as a cut or broken string.
        if (id.empty() || id.size() > 64 ||
            !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Error(404, "no such account");
        return Picture(app.store().SocialById(id));
    });
}

}  // namespace Server
