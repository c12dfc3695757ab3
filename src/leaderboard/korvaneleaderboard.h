// The leaderboard store: the shared list on tumbloo-server's node "LeaderBoard", changed only by
// transactions (compare-and-set loops over GET and PUT with If-Match), and its mirror in the cache
// file "/TumblooData.fun", from which the panel is filled.
//
// Threads: the requests run on the HTTP client's worker; the transaction's step, its end and every
// read and write of the cache file run on the frame thread (the database seam hands every answer
// back there), so the fields below and the file have one writer. The file is replaced by rename.
//
// The player's identity on the list is the database's own (POST /auth/anonymous), recorded under
// "mUserID": the server lets a player change only the entry with its own id.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "leaderboard/characterdata.h"
#include "leaderboard/leaderboardlist.h"
#include "platform/runtime.h"

class KorvaneLeaderBoard : public Component {
  public:
    static Ref<KorvaneLeaderBoard> instance;

    // How a real-time add ended.
    enum class Outcome {
        Committed,  // the list holds the player's entry (written now or already as high)
        Refused,    // a full list whose lowest score the score does not reach
        Failed,     // no answer, no identity, or too many conflicting writers: nothing changed
        Invalid,    // a score of 0 is never sent
    };
    using Settled = std::function<void(Outcome, int64_t score)>;

    size_t MaxLevels = Leaderboard::kMaxEntries;
    const std::string pathCampain = Leaderboard::kNode;
    std::string strValueAddScore;  // the list's JSON text as the last transaction or local add left it
    Userss mUser;                  // the entry last prepared
    bool isExistData = false;      // the cache file was readable at creation, or the first push was made
    bool isFirst = false;          // bookkeeping of the refused path
    CharacterData characterData;
    std::string dataPath;

    void Awake() override;

    static std::string GetMyID();
    static std::optional<std::string> GetIDfacebook();

    // Sends `score` to the shared list; `settled` runs (on the frame thread) when the answer is in.
    void AddScoreRealTime(int64_t score, Settled settled = {});
    void AddScoreNoRealTime(int64_t score);
    // Registers a new player with the placeholder score 1, once.
    void FirstPushScore();
    // The cached list, sorted; `callback` runs before this returns, and not at all without a cache.
    void GetLeaderBoardNoRealTime(const std::function<void(const std::vector<Userss>&)>& callback);

    void SaveCharacter(const CharacterData& data, const std::string& path);
    std::optional<CharacterData> LoadCharacter(const std::string& path);
    void SaveLeaderBoardGame();
    void LoadLeaderBoardGame();

    // Real-time adds sent and not answered yet.
    int inFlight() const { return inFlight_; }

  private:
    // mUser for `score` with the player's name, country and social id; the facade's myInfo follows.
    void FillUser(int64_t score);
    void Transaction(Userss entry, Settled settled);
    void OnRefused(const nlohmann::json& listAsRead);
    int inFlight_ = 0;
};
