/*
 * Takes a request through its checks to one handler and turns exceptions into responses. Routes
 * are added first; Handle then checks the body size and the token's request rate, picks a route
 * and passes the handler the rest of the path. Handlers can call Player or IsAdmin to learn who is
 * asking. Both work on the SHA-256 of the bearer token, which is also the key for the rate limit
 * and the player cache.
 */
#include "app.h"

#include <fstream>
#include <sstream>

namespace Server {

// The class must declare options_ and store_ before the members built from them, and logins_ after
// limiter_ and nodes_, because clock is moved into logins_ and copied before that. The writer
// limit is integer arithmetic: 8 threads give 6. Bad options throw, so no App exists with them.
App::App(Options options, std::unique_ptr<Store> store, std::unique_ptr<GeoLookup> geo, Clock clock,
         WallClock wallClock)
    : options_(std::move(options)),
      store_(std::move(store)),
      geo_(std::move(geo)),
      pushKeys_(std::move(wallClock)),
      limiter_(options_.requestsPerSecond, clock),
      // Every waiting writer holds a worker; keep some for everything else.
      nodes_(*store_, clock, {static_cast<size_t>(options_.threads) * 3 / 4, options_.writerTurn}),
      logins_(options_.logins, std::move(clock)) {
    auto country = ParseCountry(options_.defaultCountry);
    if (!country) throw std::invalid_argument("--default-country takes CODE-Name, such as FR-France");
    defaultCountry_ = *country;
    if (!options_.adminTokenFile.empty()) {
        std::ifstream in(options_.adminTokenFile);
        std::string token;
        std::getline(in, token);
        while (!token.empty() && (token.back() == '\r' || token.back() == ' '))
            token.pop_back();
        // getline fails only when it could read nothing, as with a missing or empty file. A blank
        // first line gets past this and is refused by the length check.
        if (!in && token.empty()) throw std::invalid_argument("cannot read " + options_.adminTokenFile);
        if (token.size() < 16) throw std::invalid_argument("the admin token must be at least 16 characters");
        adminTokenHash_ = Sha256Hex(token);
    }
}

// A prefix ending in '/' matches every path that starts with it; any other must equal the path. It
// must not be empty, as Handle looks at its last character. Handle reads routes_ without a lock,
// so add routes before serving.
void App::AddRoute(const std::string& method, const std::string& prefix, Handler handler) {
    routes_.push_back({method, prefix, std::move(handler)});
}

std::string App::BearerToken(const HttpRequest& request) {
    const std::string auth = request.Header("authorization");
    const std::string scheme = "Bearer ";
    // The scheme is matched exactly, case included; "Bearer " with nothing after it counts as no
    // token.
    if (auth.size() <= scheme.size() || auth.compare(0, scheme.size(), scheme) != 0) return "";
    return auth.substr(scheme.size());
}

std::optional<std::string> App::Player(const HttpRequest& request) {
    std::string token = BearerToken(request);
    if (token.empty()) return std::nullopt;
    std::string hash = Sha256Hex(token);
    {
        std::lock_guard lock(playersMutex_);
        if (auto it = players_.find(hash); it != players_.end()) return it->second;
    }
    // The lock is not held during the lookup, so a slow store does not block other players. Two
    // threads may look up the same token and store the same answer. Unknown tokens are not cached.
    auto uid = store_->UserForToken(hash);
    if (uid) {
        std::lock_guard lock(playersMutex_);
        // Bounds the memory by dropping the whole cache; the cost is one new store lookup per
        // token.
        if (players_.size() > 100000) players_.clear();
        players_[hash] = *uid;
    }
    return uid;
}

bool App::IsAdmin(const HttpRequest& request) const {
    // Without an admin token file the hash stays empty and nobody is admin.
    if (adminTokenHash_.empty()) return false;
    std::string token = BearerToken(request);
    return !token.empty() && SameSecret(Sha256Hex(token), adminTokenHash_);
}

HttpResponse App::Handle(const HttpRequest& request) {
    try {
        if (request.body.size() > kMaxBody) return Error(413, "the body is larger than 1 MiB");
        // Counted before routing, so requests to unknown paths use up the allowance too. Requests
        // without a token are not limited here.
        if (std::string token = BearerToken(request); !token.empty() && !limiter_.Allow(Sha256Hex(token)))
            return Error(429, "more than " + std::to_string(static_cast<int>(options_.requestsPerSecond)) +
                                  " requests a second with one token");
        // The longest matching prefix wins: with "/a/" and "/a/b/", the path "/a/b/c" goes to the
        // second, whose handler gets "c". pathKnown tells a wrong method (405) from an unknown
        // path (404).
        const Route* best = nullptr;
        bool pathKnown = false;
        for (const auto& route : routes_) {
            bool match = route.prefix.back() == '/' ? request.path.rfind(route.prefix, 0) == 0
                                                    : request.path == route.prefix;
            if (!match) continue;
            pathKnown = true;
            if (route.method == request.method && (!best || route.prefix.size() > best->prefix.size()))
                best = &route;
        }
        if (!best) return pathKnown ? Error(405, "method not allowed here") : Error(404, "no such route");
        return best->handler(*this, request, request.path.substr(best->prefix.size()));
    } catch (const StoreError& e) {
        HttpResponse r = Error(503, "storage unavailable");
        r.headers["X-Log"] = e.what();  // for the log line only; removed before sending
        return r;
    } catch (const std::exception& e) {
        HttpResponse r = Error(500, "internal error");
        r.headers["X-Log"] = e.what();
        return r;
    }
}

std::optional<std::string> ReadConfigDocument(const std::string& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot read " + file;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().size() > kMaxBody) {
        *error = file + " is larger than 1 MiB";
        return std::nullopt;
    }
    auto value = nlohmann::json::parse(text.str(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        *error = file + " is not a JSON object";
        return std::nullopt;
    }
    // Returns the parsed object written out again, so the file's own spacing is not kept.
    return value.dump();
}

void RegisterAllRoutes(App& app) {
    RegisterBasicRoutes(app);
    RegisterDbRoutes(app);
    RegisterSocialRoutes(app);
    RegisterFileRoutes(app);
    RegisterAdminRoutes(app);
    RegisterVerifyRoutes(app);
}

}  // namespace Server
