// The operator's commands over HTTP, with the token of --admin-token-file.
#include "app.h"
#include "jsontree.h"

namespace Server {

void RegisterAdminRoutes(App& app) {
    app.AddRoute("PUT", "/admin/config/", [](App& app, const HttpRequest& request, const std::string& key) {
        if (!app.IsAdmin(request)) return Error(403, "needs the admin token");
        std::string error;
        auto value = ParseBounded(request.body, &error);
        if (!value) return Error(400, error);
        if (!value->is_object()) return Error(400, "a settings document is a JSON object");
        // Only a key GET /config can serve; PostgreSQL would also cut one at a NUL byte.
        if (auto problem = SettingsKeyProblem(key)) return Error(400, *problem);
        app.store().SetConfig(key, value->dump());
        return Json(200, {{"ok", true}});
    });
    // The body is the account's PNG picture, or empty for none; NAME/password takes
    // {"password": "..."} for an account that exists.
    app.AddRoute("PUT", "/admin/users/", [](App& app, const HttpRequest& request, const std::string& rest) {
        if (!app.IsAdmin(request)) return Error(403, "needs the admin token");
        const std::string suffix = "/password";
        if (rest.size() > suffix.size() &&
            rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string name = rest.substr(0, rest.size() - suffix.size());
            auto account = SocialNameProblem(name) ? std::nullopt : app.store().SocialByName(name);
            if (!account) return Error(404, "no account with that name");
            std::string error;
            auto body = ParseBounded(request.body, &error);
            if (!body) return Error(400, error);
            if (!body->is_object() || !(*body)["password"].is_string())
                return Error(400, R"(the body must be {"password": "..."})");
            const std::string password = (*body)["password"];
            if (auto problem = SocialPasswordProblem(password)) return Error(400, *problem);
            app.store().SetSocialPassword(account->id, HashPassword(password));
            return Json(200, {{"ok", true}});
        }
        const std::string& name = rest;
        if (auto problem = SocialNameProblem(name)) return Error(400, *problem);
        if (!request.body.empty() && request.body.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
            return Error(400, "the picture must be a PNG");
        return Json(200, {{"id", app.store().AddSocialAccount(name, request.body)}});
    });
}

}  // namespace Server
