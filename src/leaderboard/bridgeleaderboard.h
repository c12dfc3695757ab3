// The game's door to the leaderboard: the player's name, country and avatar as the game sees them,
// the choice between a real-time add and a local one, and the display list for the panel.
//
// A best that cannot go out now (offline, no name yet, the refresh gate closed, a failed
// transaction) is kept under "LeaderBoardPending" and goes out in real time once the gate is open,
// a name is set and the server answers, also after a restart. Only an answered transaction uses up
// the gate.
//
// The server takes no score above the player's highest verified one, so the log of the game that set
// the pending best is kept beside it ("LeaderBoardPending.replay" in the data folder) and sent to
// POST /verify before the transaction; while the server cannot be reached both wait.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "leaderboard/leaderboardlist.h"
#include "platform/runtime.h"

class KorvaneLeaderBoard;

namespace KorvanePlay::Bridge {

// A leaderboard display record.
struct Users {
    std::string name;
    std::string ID;
    std::string country;  // code "-" name
    SpriteRef avatar;     // none until loaded
    int64_t score = 0;
};

class BridgeLeaderBoard : public Component {
  public:
    static Ref<BridgeLeaderBoard> instance;
    using ListCallback = std::function<void(const std::vector<std::shared_ptr<Users>>&)>;

    Users myInfo;
    float timeRefreshLeaderBoard = 600;
    const std::string format = "dd/MM/yyyy HH:mm:ss";

    void Awake() override;
    void Update() override;

    // The store, a part of the same object.
    KorvaneLeaderBoard* Store() const;

    static std::string MyCountry() { return Prefs::GetString("myCountry"); }
    static void MyCountry(const std::string& v) { Prefs::SetString("myCountry", v); }
    static std::string GetCountryCode(const std::string& myCountry);
    static std::optional<std::string> GetCountryName(const std::string& myCountry);

    std::string GetMyName() const;
    // Stores the cleaned name and lets the store register the player; false (nothing stored) when
    // nothing is left of it.
    bool SetMyName(const std::string& strName);
    static std::string GetMyID();
    SpriteRef GetMyAvatarFB() const { return myInfo.avatar; }
    void ConnectFB();

    // The refresh gate: open when the last real-time add is more than timeRefreshLeaderBoard seconds
    // away (either way: a clock set back counts too). Looking stores nothing.
    bool isAllowRefreshLeaderBoard() const;
    void TrackingClickShowLeaderBoard(bool isReal);
    // A new personal best at game over.
    void AddScore(bool isScore, int64_t value);
    // The cached list as display records, best first; `callback` runs before this returns, and not at
    // all offline or without a cache. Avatars arrive later into the same records.
    void GetLeaderBoard(bool isScore, const ListCallback& callback);

    // A player's picture from the social network as a 128 x 128 sprite; `failLine` is logged when it
    // cannot be had.
    void RequestAvatar(const std::string& socialId, std::function<void(SpriteRef)> done,
                       const std::string& failLine);

    // At most 24 characters, no control characters, no blanks at either end.
    static std::string CleanName(const std::string& name);
    // Valid UTF-8 without control characters, cut to `maxChars` characters.
    static std::string CleanText(const std::string& text, size_t maxChars);

    // The best waiting to go out in real time (0: none).
    static int64_t PendingBest();

  private:
    // Sends the pending best in real time, its game's log first; the gate is used up when the
    // server has answered the transaction.
    void SendPending();
    void SendTransaction(int64_t best);
    // Nothing answered: the pending best (and its log) are tried again later.
    void RetryLater(int64_t best);
    // Keeps the log of the game under way as the pending best's.
    void KeepGameLog();
    bool GateOpen(bool log) const;
    void SubmitGameOverBest();
    std::map<std::string, SpriteRef> avatars_;  // by social id: each picture is fetched once a run
    bool sending_ = false;
    double nextLook_ = 0;   // unscaled seconds: when Update next looks at the pending best
    double retryWait_ = 0;  // after a failure, doubling up to the gate's own interval
    // A new best is taken with its game's log once the frame that set it has ended in the log;
    // until then nothing is sent.
    bool logWanted_ = false;
    int64_t logWantedFrame_ = 0;
};

}  // namespace KorvanePlay::Bridge
