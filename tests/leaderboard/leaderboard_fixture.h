// A game with the leaderboard over the scripted services: the shared list is the scripted
// database's node "LeaderBoard", the cache file sits in the fixture's data folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "leaderboard/bridgeleaderboard.h"
#include "leaderboard/characterdata.h"
#include "leaderboard/korvaneleaderboard.h"
#include "leaderboard/leaderboardlist.h"
#include "support/fixture.h"

class LeaderboardFixture : public GameFixture {
  protected:
    using json = nlohmann::json;

    // A stored game past its tutorial, in France.
    void SetUp() override {
        Make();
        MarkTutorialDone();
        rt().store().SetString("myCountry", "FR-France");
    }
    // A player who already has the name `name` (the first-run name is not given again).
    void Named(const std::string& name) {
        rt().store().SetString("isFirstRunLeaderBoard", "true");
        rt().store().SetString("MyName", name);
        rt().store().SetString("RandomName", name);
    }
    KorvanePlay::Bridge::BridgeLeaderBoard& Door() {
        return *KorvanePlay::Bridge::BridgeLeaderBoard::instance;
    }
    KorvaneLeaderBoard& Store() { return *KorvaneLeaderBoard::instance; }
    // Scripted answers come on the next frame; a transaction takes a few.
    void Settle() { Wait(0.25); }

    json Shared() { return services_.db.Read("LeaderBoard"); }
    // The score of `id` on the shared list, if it is there.
    std::optional<int64_t> SharedScore(const std::string& id) {
        for (auto& e : Shared())
            if (e.is_object() && e.value("ID", "") == id) return e["s"].get<int64_t>();
        return std::nullopt;
    }
    std::string CachePath() { return dir_.File("TumblooData.fun"); }
    std::optional<std::vector<Userss>> Cached() {
        auto data = CacheFile::Load(CachePath());
        if (!data) return std::nullopt;
        return LeaderBoardList::Read(data->LeaderBoardCampain);
    }
    std::optional<int64_t> CachedScore(const std::string& id) {
        for (auto& u : Cached().value_or(std::vector<Userss>{}))
            if (u.ID == id) return u.s;
        return std::nullopt;
    }
    size_t Writes() {
        size_t n = 0;
        for (auto& c : services_.db.calls)
            n += c == "PUT LeaderBoard";
        return n;
    }
    int Stored(const std::string& key) { return rt().store().GetInt(key); }
    bool Has(const std::string& key) { return rt().store().HasKey(key); }
    std::string Text(const std::string& key) { return rt().store().GetString(key); }
};
