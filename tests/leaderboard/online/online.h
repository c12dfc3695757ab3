// The leaderboard against a real tumbloo-server on a loopback port: a game session over the local
// services (libcurl) pointed at it, other players seeded over HTTP, the list read back.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/session.h"
#include "leaderboard/leaderboardlist.h"
#include "platform/localservices.h"
#include "platform/net/curlclient.h"
#include "server_support.h"
#include "support/fixture.h"

namespace Online {

using json = nlohmann::json;

inline json ReadList(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10, 0);
    auto r = c.Get("/db/LeaderBoard");
    if (!r || r->status != 200) return json("unreadable");
    return json::parse(r->body, nullptr, false);
}

// Another player: its own identity, then the game's own step in a compare-and-set loop.
inline std::string SeedPlayer(int port, const std::string& name, const std::string& country, int64_t score) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10, 0);
    auto auth = c.Post("/auth/anonymous", "", "application/json");
    if (!auth || auth->status != 200) return "";
    json who = json::parse(auth->body);
    httplib::Headers headers = {{"Authorization", "Bearer " + who["token"].get<std::string>()}};
    Userss me{who["uid"], name, country, "", score};
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto got = c.Get("/db/LeaderBoard", headers);
        if (!got || got->status != 200) return "";
        json node = json::parse(got->body);
        if (LeaderBoardList::AddToShared(node, me, 50) != LeaderBoardList::SharedStep::Write) return me.ID;
        httplib::Headers put = headers;
        put.emplace("If-Match", got->get_header_value("ETag"));
        auto w = c.Put("/db/LeaderBoard", put, node.dump(), "application/json");
        if (w && w->status == 200) return me.ID;
        if (!w || w->status != 412) return "";
    }
    return "";
}

// One installation of the game playing against the server.
class Game {
  public:
    Game(int port, TempDir& dir) : port_(port), dir_(dir) {}
    ~Game() {
        session_.reset();
        services_.reset();
    }
    // A new run on the same folder (the identity and the settings stay).
    Session& Run() {
        session_.reset();
        services_.reset();
        LocalServices::Options o;
        o.dataDir = dir_.path();
        o.serverUrl = "http://127.0.0.1:" + std::to_string(port_);
        o.openAddresses = false;
        services_ = std::make_unique<LocalServices>(o);
        SessionOptions so;
        so.dataDir = dir_.path();
        so.seed = 7;
        so.services = services_.get();
        so.recordReplays = recordReplays;
        session_ = std::make_unique<Session>(std::move(so));
        return *session_;
    }
    Session& session() { return *session_; }
    LocalServices& services() { return *services_; }
    bool recordReplays = false;  // keep replay logs, as the executable does
    // Frames until every request has its answer (bounded on the wall clock).
    bool Pump(std::chrono::seconds bound = std::chrono::seconds(20)) {
        auto& curl = dynamic_cast<Net::CurlClient&>(services_->Http());
        auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            session_->Frame();
            if (services_->InFlight() == 0) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            curl.WaitForAnswer(std::chrono::milliseconds(200));
        }
    }

  private:
    int port_;
    TempDir& dir_;
    std::unique_ptr<LocalServices> services_;
    std::unique_ptr<Session> session_;
};

}  // namespace Online
