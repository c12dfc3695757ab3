// The autoplay bot: plays whole games through the same taps a player makes (controls pressed by
// name), reading the board only to choose its moves.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/random.h"

class Gamecontroll;

class Session;

class AutoPlayer {
  public:
    enum class Strategy { Greedy, Random };
    struct GameStats {
        int score = 0;
        int level = 0;
        int maxBallID = 0;
        long long merges = 0;
        int moves = 0;
        int deals = 0;
        int skills = 0;      // skill presses
        double seconds = 0;  // game time it lasted
        // "gameover" (lost after the continue), "offer-expired" (the continue offer ran out into a
        // new game) or "limit" (cut off at maxGameSeconds)
        std::string end;
    };

    AutoPlayer(Session& session, Strategy strategy, uint32_t seed);
    // Plays one frame: maybe one tap, else a plain frame.
    void Step();
    bool finished(int games) const { return static_cast<int>(games_.size()) >= games; }
    // Ends the game in progress by the time limit (a game that never ends).
    void EndByLimit();
    const std::vector<GameStats>& games() const { return games_; }
    nlohmann::ordered_json PerGameJson() const;

    // No game goes on for longer than this much game time: it is cut off as "limit".
    double maxGameSeconds = 600;
    double thinkSeconds = 0.25;  // between a player's taps

  private:
    bool TapIfShown(const std::string& name);
    bool Idle() const;
    bool ChooseMove(int* from, int* to);
    // With a column full, presses the first skill that can act.
    bool UseASkill();
    void EndGame(const std::string& how);
    void Tap(const std::string& name);

    Session& session_;
    Strategy strategy_;
    Random random_;
    std::vector<GameStats> games_;
    GameStats current_;
    Ref<Gamecontroll> game_;   // the play screen of the game in progress
    bool tracking_ = false;    // game_ was set for the game in progress
    Ref<Gamecontroll> ended_;  // a play screen whose game is over; its reload starts the next one
    int lastScore_ = 0, lastLevel_ = 0, lastMax_ = 0;
    long long mergesAtStart_ = 0;
    double gameStart_ = 0;
    double nextAction_ = 0;
    double adSince_ = -1;
    int pendingDrop_ = -1;
    bool offered_ = false;
    bool skillVideo_ = false;  // the skill video was tried in this game
    bool wasDealing_ = false;
};

// Headless: `games` games as fast as the machine allows, then one JSON line on `out`.
std::string RunAutoplay(Session& session, int games, AutoPlayer::Strategy strategy, uint32_t seed,
                        const std::function<void()>& afterFrame = {});
