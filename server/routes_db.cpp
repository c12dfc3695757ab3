#include "app.h"
#include "jsontree.h"
#include "rules.h"
#include "tumbloo_types/leaderboard.h"

namespace Server {
namespace {

// The value at `inside` of one version of a node, as JSON text.
std::string TextAt(const NodeVersion& version, const std::vector<std::string>& inside) {
    return inside.empty() ? version.text : ValueAt(version.value, inside).dump();
}

// The player's highest verified score bounds its own leaderboard entry (read before the write's
// turn: a verification that lands meanwhile only makes it higher).
std::optional<int64_t> VerifiedBound(App& app, const std::string& node, const std::string& uid) {
    if (node != Leaderboard::kNode || !app.options().verify) return std::nullopt;
    return app.store().VerifiedScore(uid).value_or(0);
}

// Answers a write: `body` is the new value at the path, or the reason it was refused.
HttpResponse WriteAt(App& app, const HttpRequest& request, const std::string& path, bool push) {
    auto uid = app.Player(request);
    if (!uid) return Error(401, "writing needs \"Authorization: Bearer TOKEN\" from /auth/anonymous");
    std::string error;
    auto keys = SplitDbPath(path, &error);
    if (!keys) return Error(400, error);
    const std::string node = keys->front();
    std::vector<std::string> inside(keys->begin() + 1, keys->end());
    const std::string ifMatch = request.Header("if-match");
    auto answer = [&](HttpResponse r) {
        r.uid = *uid;
        return r;
    };
    auto stale = [&](const NodeVersion& current) {
        HttpResponse r;
        r.status = 412;
        r.body = R"({"error":"the value changed; retry with the current one","etag":)" +
                 nlohmann::json(current.etag).dump() + R"(,"value":)" + TextAt(current, inside) + "}";
        r.headers["ETag"] = current.etag;
        return answer(std::move(r));
    };
    // On a busy node most attempts are stale: they are answered before their body is read.
    if (auto newer = app.nodes().StaleFor(node, ifMatch, *uid)) return stale(*newer);

    auto value = ParseBounded(request.body, &error);
    if (!value) return answer(Error(400, error));
    std::optional<int64_t> verified = VerifiedBound(app, node, *uid);
    std::string pushed;
    if (push) {
        pushed = app.pushKeys().Next();
        inside.push_back(pushed);
    }
    auto outcome = app.nodes().Write(
        node, ifMatch, *uid, [&](const NodeVersion& current) -> std::variant<nlohmann::json, Refusal> {
            if (push) {
                auto parent =
                    ValueAt(current.value, std::vector<std::string>(inside.begin(), inside.end() - 1));
                if (!parent.is_null() && !parent.is_object())
                    return Refusal{400, "new children can be added only under an object"};
            }
            std::string why;
            // Called once per write, so the new value can be moved into the tree.
            auto tree = inside.empty() ? std::optional<nlohmann::json>(std::move(*value))
                                       : WithValueAt(current.value, inside, std::move(*value), &why);
            if (!tree) return Refusal{400, why};
            if (Depth(*tree) + 1 > kMaxJsonDepth)
                return Refusal{400, "the tree would be nested deeper than " + std::to_string(kMaxJsonDepth)};
            if (auto refusal = WriteRefusal(node, current.value, *tree, *uid, verified))
                return Refusal{403, *refusal};
            return std::move(*tree);
        });
    if (auto* s = std::get_if<NodeWriter::Stale>(&outcome)) return stale(*s->current);
    if (auto* refusal = std::get_if<Refusal>(&outcome))
        return answer(Error(refusal->status, refusal->reason));
    const NodeVersion& written = *std::get<NodeWriter::Written>(outcome).version;
    HttpResponse r;
    r.body = push ? nlohmann::json({{"key", pushed}}).dump() : TextAt(written, inside);
    r.headers["ETag"] = written.etag;
    return answer(std::move(r));
}

// A new best of the player applied by the server to the list as it stands, with the game's own step:
// the same change as the game's compare-and-set loop makes, without a round trip per other writer.
// Answers {"step": "write" | "unchanged" | "refused", "value": the list as written or as read}.
HttpResponse AddBest(App& app, const HttpRequest& request) {
    auto uid = app.Player(request);
    if (!uid) return Error(401, "writing needs \"Authorization: Bearer TOKEN\" from /auth/anonymous");
    auto answer = [&](HttpResponse r) {
        r.uid = *uid;
        return r;
    };
    std::string error;
    auto value = ParseBounded(request.body, &error);
    if (!value) return answer(Error(400, error));
    if (auto problem = Leaderboard::EntryProblem(*value)) return answer(Error(400, *problem));
    const Leaderboard::Entry entry = *Leaderboard::EntryFromJson(*value);
    if (entry.ID != *uid) return answer(Error(403, "a player can add only its own entry"));
    std::optional<int64_t> verified = VerifiedBound(app, Leaderboard::kNode, *uid);
    Leaderboard::Step step = Leaderboard::Step::Write;
    auto change = [&](nlohmann::json& list) -> std::variant<NodeWriter::Applied, Refusal> {
        // A list within its size, and a best no verified score bounds, can only come out as the rules
        // allow: the step is changed in place. Otherwise it is checked by the rules on a copy, as a
        // write from the game would be.
        bool checked = list.is_array() && list.size() > Leaderboard::kMaxEntries;
        if (verified && !checked) {
            int64_t best = entry.s;
            if (list.is_array())
                for (const auto& e : list)
                    if (Leaderboard::IsPlayer(e, entry.ID)) best = std::max(best, Leaderboard::ScoreOf(e));
            checked = best > *verified;
        }
        if (!checked) {
            step = Leaderboard::AddToShared(list, entry, Leaderboard::kMaxEntries);
            return step == Leaderboard::Step::Write ? NodeWriter::Applied::Changed
                                                    : NodeWriter::Applied::Unchanged;
        }
        nlohmann::json next = list;
        step = Leaderboard::AddToShared(next, entry, Leaderboard::kMaxEntries);
        if (step != Leaderboard::Step::Write) return NodeWriter::Applied::Unchanged;
        if (auto refusal = WriteRefusal(Leaderboard::kNode, list, next, *uid, verified))
            return Refusal{403, *refusal};
        list = std::move(next);
        return NodeWriter::Applied::Changed;
    };
    // Only another server on the same database writing first makes it go again.
    for (int attempt = 0; attempt < 25; ++attempt) {
        auto outcome = app.nodes().Apply(Leaderboard::kNode, change);
        if (std::holds_alternative<NodeWriter::Stale>(outcome)) continue;
        if (auto* refusal = std::get_if<Refusal>(&outcome))
            return answer(Error(refusal->status, refusal->reason));
        const NodeVersion& at = std::holds_alternative<NodeWriter::Written>(outcome)
                                    ? *std::get<NodeWriter::Written>(outcome).version
                                    : *std::get<NodeWriter::Kept>(outcome).version;
        HttpResponse r;
        r.body = R"({"step":")" + std::string(Leaderboard::StepName(step)) + R"(","value":)" + at.text + "}";
        r.headers["ETag"] = at.etag;
        return answer(std::move(r));
    }
    return answer(Error(503, "too many conflicting writers"));
}

}  // namespace

void RegisterDbRoutes(App& app) {
    app.AddRoute("GET", "/db/", [](App& app, const HttpRequest& request, const std::string& path) {
        std::string error;
        auto keys = SplitDbPath(path, &error);
        if (!keys) return Error(400, error);
        NodeVersionPtr node = app.nodes().Read(keys->front());
        HttpResponse r;
        r.body = TextAt(*node, std::vector<std::string>(keys->begin() + 1, keys->end()));
        r.headers["ETag"] = node->etag;
        if (auto uid = app.Player(request)) r.uid = *uid;
        return r;
    });
    app.AddRoute("PUT", "/db/", [](App& app, const HttpRequest& request, const std::string& path) {
        return WriteAt(app, request, path, false);
    });
    app.AddRoute("POST", "/db/", [](App& app, const HttpRequest& request, const std::string& path) {
        return WriteAt(app, request, path, true);
    });
    app.AddRoute("POST", "/leaderboard/best", [](App& app, const HttpRequest& request, const std::string&) {
        return AddBest(app, request);
    });
}

}  // namespace Server
