#include "app.h"
#include "jsontree.h"
#include "rules.h"
#include "tumbloo_types/leaderboard.h"

namespace Server {
namespace {

std::string ETag(int64_t version) {
    return "\"" + std::to_string(version) + "\"";
}

std::optional<int64_t> ParseETag(const std::string& tag) {
    if (tag.size() < 3 || tag.size() > 20 || tag.front() != '"' || tag.back() != '"') return std::nullopt;
    int64_t v = 0;
    for (size_t i = 1; i + 1 < tag.size(); ++i) {
        if (tag[i] < '0' || tag[i] > '9') return std::nullopt;
        v = v * 10 + (tag[i] - '0');
    }
    return v;
}

// Answers a write: `body` is the new value at the path, or the reason it was refused.
HttpResponse WriteAt(App& app, const HttpRequest& request, const std::string& path, bool push) {
    auto uid = app.Player(request);
    if (!uid) return Error(401, "writing needs \"Authorization: Bearer TOKEN\" from /auth/anonymous");
    std::string error;
    auto keys = SplitDbPath(path, &error);
    if (!keys) return Error(400, error);
    auto value = ParseBounded(request.body, &error);
    if (!value) return Error(400, error);
    std::string pushed;
    if (push) {
        pushed = app.pushKeys().Next();
        keys->push_back(pushed);
    }
    const std::string node = keys->front();
    const std::vector<std::string> inside(keys->begin() + 1, keys->end());
    const std::string ifMatch = request.Header("if-match");

    auto stale = [&](const StoredNode& current) {
        HttpResponse r = Json(412, {{"error", "the value changed; retry with the current one"},
                                    {"value", ValueAt(current.value, inside)},
                                    {"etag", ETag(current.version)}});
        r.headers["ETag"] = ETag(current.version);
        r.uid = *uid;
        return r;
    };
    // The player's highest verified score bounds its own leaderboard entry (read before the write's
    // turn: a verification that lands meanwhile only makes it higher).
    std::optional<int64_t> verified;
    if (node == Leaderboard::kNode && app.options().verify)
        verified = app.store().VerifiedScore(*uid).value_or(0);
    auto version = ParseETag(ifMatch);
    if (version)
        if (auto newer = app.NewerThan(node, *version)) return stale(*newer);
    std::lock_guard turn(app.WriterTurn(node));
    if (version)
        if (auto newer = app.NewerThan(node, *version)) return stale(*newer);

    HttpResponse answer;
    answer.uid = *uid;
    StoredNode after =
        app.store().Update(node, [&](const StoredNode& current) -> std::optional<nlohmann::json> {
            if (!ifMatch.empty() && !(ifMatch == "*" && !current.value.is_null()) &&
                ifMatch != ETag(current.version)) {
                answer = stale(current);
                app.SawNode(node, current);
                return std::nullopt;
            }
            if (push) {
                auto parent =
                    ValueAt(current.value, std::vector<std::string>(inside.begin(), inside.end() - 1));
                if (!parent.is_null() && !parent.is_object()) {
                    answer = Error(400, "new children can be added only under an object");
                    return std::nullopt;
                }
            }
            std::string why;
            auto tree = WithValueAt(current.value, inside, *value, &why);
            if (!tree) {
                answer = Error(400, why);
                return std::nullopt;
            }
            if (Depth(*tree) + 1 > kMaxJsonDepth) {
                answer = Error(400, "the tree would be nested deeper than " + std::to_string(kMaxJsonDepth));
                return std::nullopt;
            }
            if (auto refusal = WriteRefusal(node, current.value, *tree, *uid, verified)) {
                answer = Error(403, *refusal);
                return std::nullopt;
            }
            answer.status = 0;  // written
            return tree;
        });
    if (answer.status != 0) return answer;
    app.SawNode(node, after);
    HttpResponse r = push ? Json(200, {{"key", pushed}}) : Json(200, ValueAt(after.value, inside));
    r.headers["ETag"] = ETag(after.version);
    r.uid = *uid;
    return r;
}

}  // namespace

void RegisterDbRoutes(App& app) {
    app.AddRoute("GET", "/db/", [](App& app, const HttpRequest& request, const std::string& path) {
        std::string error;
        auto keys = SplitDbPath(path, &error);
        if (!keys) return Error(400, error);
        StoredNode node = app.store().Get(keys->front());
        app.SawNode(keys->front(), node);
        HttpResponse r =
            Json(200, ValueAt(node.value, std::vector<std::string>(keys->begin() + 1, keys->end())));
        r.headers["ETag"] = ETag(node.version);
        if (auto uid = app.Player(request)) r.uid = *uid;
        return r;
    });
    app.AddRoute("PUT", "/db/", [](App& app, const HttpRequest& request, const std::string& path) {
        return WriteAt(app, request, path, false);
    });
    app.AddRoute("POST", "/db/", [](App& app, const HttpRequest& request, const std::string& path) {
        return WriteAt(app, request, path, true);
    });
}

}  // namespace Server
