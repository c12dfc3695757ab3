// tumbloo-server's request handling, free of sockets: App::Handle answers one request. Routes come in
// modules (RegisterDbRoutes, ...) so a new one is one more registration.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "geo.h"
#include "message.h"
#include "nodewriter.h"
#include "store.h"
#include "tumbloo_types/replaylog.h"
#include "util.h"

namespace Server {

inline constexpr size_t kMaxBody = 1u << 20;

struct Options {
    std::string dataDir = ".";
    std::string listen = "127.0.0.1:8787";
    std::string database;  // empty: SQLite in dataDir
    std::string defaultCountry = "FR-France";
    std::string adminTokenFile;
    std::string geoipDir = "/usr/share/GeoIP";
    int threads = 64;                // connections served at once
    double requestsPerSecond = 100;  // per token
    int clientTimeoutSeconds = 5;    // a client this slow to send or read is dropped
    // Leaderboard scores must be verified by replaying the game's log (--verify off: the rules alone).
    bool verify = true;
    int verifyWorkers = 2;     // replays at once; more answer 503
    std::string verifyWorker;  // the program that replays one log: tumbloo-server verify-worker
    double verifyTimeoutSeconds = ReplayLog::kVerifySeconds;
    // How long a writer told the newest version of a busy node has it to itself (see NodeWriter).
    std::chrono::milliseconds writerTurn{5};
    LoginGuard::Limits logins;  // failed social logins allowed per account and per address
};

class App;
// `rest` is the request path after the route's prefix.
using Handler = std::function<HttpResponse(App& app, const HttpRequest& request, const std::string& rest)>;

class App {
  public:
    App(Options options, std::unique_ptr<Store> store, std::unique_ptr<GeoLookup> geo, Clock clock,
        WallClock wallClock);

    HttpResponse Handle(const HttpRequest& request);

    // `prefix` ends with '/' to take everything under it, or names one exact path.
    void AddRoute(const std::string& method, const std::string& prefix, Handler handler);

    const Options& options() const { return options_; }
    Store& store() { return *store_; }
    GeoLookup& geo() { return *geo_; }
    PushKeys& pushKeys() { return pushKeys_; }
    const Country& defaultCountry() const { return defaultCountry_; }

    // The player a game token belongs to; nothing without a valid "Authorization: Bearer" token.
    std::optional<std::string> Player(const HttpRequest& request);
    // The bearer token of a request, or empty.
    static std::string BearerToken(const HttpRequest& request);
    // True when the request carries the admin token (and one is set).
    bool IsAdmin(const HttpRequest& request) const;

    NodeWriter& nodes() { return nodes_; }
    LoginGuard& logins() { return logins_; }

  private:
    struct Route {
        std::string method, prefix;
        Handler handler;
    };
    Options options_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<GeoLookup> geo_;
    PushKeys pushKeys_;
    RateLimiter limiter_;
    Country defaultCountry_;
    std::string adminTokenHash_;
    std::vector<Route> routes_;
    std::mutex playersMutex_;
    std::unordered_map<std::string, std::string> players_;  // token hash -> uid, a cache of the store
    NodeWriter nodes_;
    LoginGuard logins_;
};

void RegisterBasicRoutes(App& app);   // /health, /auth/anonymous, /config, /xml
void RegisterDbRoutes(App& app);      // /db
void RegisterSocialRoutes(App& app);  // /social
void RegisterFileRoutes(App& app);    // /files
void RegisterAdminRoutes(App& app);   // /admin (only with an admin token)
void RegisterVerifyRoutes(App& app);  // /verify
void RegisterAllRoutes(App& app);

// Why `key` cannot name a settings document (1 to 128 letters, digits, '.', '-' or '_').
std::optional<std::string> SettingsKeyProblem(const std::string& key);
// Why `name` cannot name a social account (1 to 64 characters, no control characters, no '/').
std::optional<std::string> SocialNameProblem(const std::string& name);
// Why `password` cannot be an account's password (8 to 256 bytes).
std::optional<std::string> SocialPasswordProblem(const std::string& password);

// A Range header against a file of `size` bytes: {offset, length}; {size, 0} when it cannot be met;
// nothing when it is to be ignored (absent, malformed, several ranges).
std::optional<std::pair<uint64_t, uint64_t>> ParseRange(const std::string& header, uint64_t size);

// Reads a remote settings document from `file`; nothing, with a reason, when it is not a JSON object.
std::optional<std::string> ReadConfigDocument(const std::string& file, std::string* error);

}  // namespace Server
