// A game on the services it runs with here (LocalServices: libcurl, the worker thread, the
// headless opener) against a real tumbloo-server on a free loopback port, with its data in a
// fresh folder. Game time is simulated; only the network answers are waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/dump.h"
#include "app/script.h"
#include "app/session.h"
#include "platform/localservices.h"
#include "server_support.h"
#include "support/fixture.h"

class OnlineGame : public ::testing::Test {
  protected:
    // Starts a server (stopping one started before) on a fresh data folder, or on the one the test
    // has prepared with ServerDir() when none ran on it yet; `settings` (if any) becomes its
    // "mobile_ads_android" document.
    void StartServer(const std::string& settings = {}, std::vector<std::string> extra = {}) {
        if (server_ || !serverDir_) serverDir_ = std::make_unique<ServerTest::TempDir>();
        server_.reset();
        if (!settings.empty()) SetSettings(settings);
        std::vector<std::string> args{"--data-dir", ServerDir()};
        args.insert(args.end(), extra.begin(), extra.end());
        server_ = std::make_unique<ServerTest::ServerProcess>();
        ASSERT_TRUE(server_->Start(args)) << server_->Log();
    }
    std::string ServerDir() {
        if (!serverDir_) serverDir_ = std::make_unique<ServerTest::TempDir>();
        return serverDir_->path.string();
    }
    // The server's settings document, stored by its own command line (also while it runs).
    void SetSettings(const std::string& document) {
        std::string file = ServerDir() + "/settings.json";
        std::ofstream(file) << document;
        std::string out;
        ASSERT_EQ(ServerTest::RunServerCommand(
                      {"config", "set", "mobile_ads_android", file, "--data-dir", ServerDir()}, &out),
                  0)
            << out;
    }
    // Nothing listens on port 9 here: a server that cannot be reached.
    std::string ServerUrl() const {
        return "http://127.0.0.1:" + std::to_string(server_ ? server_->port() : 9);
    }

    // The player's data folder starts again empty (the session goes first).
    void FreshData() {
        session_.reset();
        local_.reset();
        dataDir_ = std::make_unique<TempDir>();
    }
    // A game of its own run on the game's data folder (a new run each time), not started yet.
    Session& Make(uint32_t seed = 7) {
        session_.reset();
        local_.reset();
        LocalServices::Options o;
        o.dataDir = dataDir_->path();
        o.serverUrl = ServerUrl();
        o.openAddresses = false;
        local_ = std::make_unique<LocalServices>(o);
        SessionOptions so;
        so.services = local_.get();
        so.dataDir = dataDir_->path();
        so.seed = seed;
        so.recordReplays = recordReplays_;
        session_ = std::make_unique<Session>(std::move(so));
        return *session_;
    }
    // Starts the play screen and lets the start-up's requests be answered and applied.
    void StartGame() {
        if (!session_) Make();
        session_->StartGamePlay();
        Settle();
    }
    // Frames and answers until nothing is in flight (the start-up's requests come a frame apart).
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            session_->Frame();
            Sync();
        }
        session_->Frame();
    }
    // Lets the answers in without letting game time pass, as the script line `sync` does.
    void Sync() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (local_->InFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
            local_->Poll();
            if (local_->InFlight() > 0) local_->WaitForAnswer(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(local_->InFlight(), 0u) << "answers still missing";
    }
    void Wait(double seconds) { session_->Advance(seconds); }
    void Tap(const std::string& name) {
        ASSERT_TRUE(TapNamed(*session_, name)) << "no control named " << name;
    }
    nlohmann::ordered_json State() { return Dump::State(); }
    Runtime& rt() { return session_->rt(); }

    std::unique_ptr<ServerTest::TempDir> serverDir_;
    std::unique_ptr<ServerTest::ServerProcess> server_;
    std::unique_ptr<TempDir> dataDir_ = std::make_unique<TempDir>();
    std::unique_ptr<LocalServices> local_;
    std::unique_ptr<Session> session_;
    bool recordReplays_ = false;  // replays/ in the data folder, as the executable keeps them
};
