/*
 * Sends the player's score to the shared list and mirrors that list in the cache file. A real-time
 * add goes through FillUser, the sign-in and Transaction, whose end updates strValueAddScore and
 * characterData and then the file; a failed add leaves the file alone. AddScoreNoRealTime and
 * GetLeaderBoardNoRealTime work on the file without a transaction. Awake has to run first because
 * it sets dataPath. Answers come back through callbacks, so those lambdas hold a Ref and give up
 * when the component is gone.
 */
#include "leaderboard/korvaneleaderboard.h"

#include <memory>

#include "leaderboard/bridgeleaderboard.h"
#include "platform/database.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/services.h"

using KorvanePlay::Bridge::BridgeLeaderBoard;
using LeaderBoardList::SharedStep;

Ref<KorvaneLeaderBoard> KorvaneLeaderBoard::instance;

void KorvaneLeaderBoard::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    dataPath = Paths::DataDir() + "/TumblooData.fun";
    // A damaged file counts as missing: the next transaction writes it again.
    isExistData = CacheFile::Load(dataPath).has_value();
    LogInfo("leaderboard cache " + dataPath + (isExistData ? " found" : " not found"));
}

std::string KorvaneLeaderBoard::GetMyID() {
    return Prefs::GetString("mUserID");
}

std::optional<std::string> KorvaneLeaderBoard::GetIDfacebook() {
    if (!Prefs::HasKey("userIDfacebook")) return std::nullopt;
    return Prefs::GetString("userIDfacebook");
}

// Prepares mUser from the stored settings and copies it into the facade's myInfo, so both describe
// the same entry. The ID may still be empty here: AddScoreRealTime fills it in after the sign-in,
// while AddScoreNoRealTime gives up without one.
void KorvaneLeaderBoard::FillUser(int64_t score) {
    BridgeLeaderBoard* facade = BridgeLeaderBoard::instance.get();
    // What goes to the server must pass its rules, whatever an older version or a hand left stored.
    mUser.c = BridgeLeaderBoard::CleanText(BridgeLeaderBoard::MyCountry(), 128);
    mUser.f = BridgeLeaderBoard::CleanText(GetIDfacebook().value_or(""), 128);
    mUser.n = BridgeLeaderBoard::CleanName(facade ? facade->GetMyName() : Prefs::GetString("MyName"));
    mUser.s = score;
    mUser.ID = GetMyID();
    if (facade) {
        facade->myInfo.country = mUser.c;
        facade->myInfo.name = mUser.n;
        facade->myInfo.score = score;
        facade->myInfo.ID = mUser.ID;
        // The avatar may arrive after the facade is gone, so the callback holds a Ref and tests it
        // before writing to myInfo.
        Ref<BridgeLeaderBoard> door(facade);
        facade->RequestAvatar(
            mUser.f,
            [door](SpriteRef avatar) {
                if (door) door->myInfo.avatar = std::move(avatar);
            },
            "Cann't get avatar with fbID " + mUser.f);
    }
}

void KorvaneLeaderBoard::AddScoreRealTime(int64_t score, Settled settled) {
    if (score == 0) {
        LogInfo("invalid level or empty.");
        if (settled) settled(Outcome::Invalid, score);
        return;
    }
    // A real score registers the player as well, so the first push has nothing left to do (it would
    // only race this one with the placeholder).
    if (score > 1) isExistData = true;
    FillUser(score);
    // The callbacks work on this copy because another add may refill mUser before the sign-in
    // answers.
    Userss entry = mUser;
    // Counts this add until it settles: a failed sign-in takes it off at once, otherwise the end
    // of Transaction does. A new way out of either callback has to decrement it too, or inFlight()
    // never returns to 0.
    ++inFlight_;
    Ref<KorvaneLeaderBoard> self(this);
    Services::Current().Db().SignIn(
        [self, entry, settled](const std::string& uid, const std::string& error) mutable {
            if (!self) return;
            if (uid.empty()) {
                LogWarning("leaderboard: no identity on the server: " + error);
                --self->inFlight_;
                if (settled) settled(Outcome::Failed, entry.s);
                return;
            }
            // The server knows the player by the identity it gave; "mUserID" follows it.
            if (GetMyID() != uid) {
                if (!GetMyID().empty()) LogWarning("leaderboard: the identity changed to " + uid);
                Prefs::SetString("mUserID", uid);
            }
            // The entry was filled before the identity was known, so it gets the server's uid now;
            // the server accepts a change only to the entry with the player's own id.
            entry.ID = uid;
            self->mUser.ID = uid;
            if (BridgeLeaderBoard::instance) BridgeLeaderBoard::instance->myInfo.ID = uid;
            self->Transaction(std::move(entry), std::move(settled));
        });
}

// Offers the entry to the shared list and settles the add in one of three ways: Failed keeps the
// cache, Refused goes through OnRefused, and the rest stores the resulting list and reports
// Committed.
void KorvaneLeaderBoard::Transaction(Userss entry, Settled settled) {
    LogInfo("AddScoreTransaction " + entry.ID + " " + std::to_string(entry.s));
    Ref<KorvaneLeaderBoard> self(this);
    Services::Current().Db().AddBest(
        pathCampain, entry, MaxLevels, [self, entry, settled](const DbTransaction& t, SharedStep step) {
            if (!self) return;
            KorvaneLeaderBoard& me = *self;
            --me.inFlight_;
            if (t.outcome == DbTransaction::Outcome::Failed) {
                // The cache stays as it is.
                LogWarning("leaderboard transaction failed: " + t.error);
                if (settled) settled(Outcome::Failed, entry.s);
                return;
            }
            // Both conditions matter: an abort with a step other than Refused falls through to the
            // code below, where the list is cached and the add counts as Committed.
            if (t.outcome == DbTransaction::Outcome::Aborted && step == SharedStep::Refused) {
                me.OnRefused(t.value);
                if (settled) settled(Outcome::Refused, entry.s);
                return;
            }
            // Anything but an array is kept as "[]", so that LeaderBoardList::Read can still parse
            // the cached text as an empty list.
            me.strValueAddScore = t.value.is_array() ? t.value.dump() : "[]";
            LogInfo(me.strValueAddScore);
            LogInfo("Transaction complete.");
            me.LoadLeaderBoardGame();
            me.characterData.LeaderBoardCampain = me.strValueAddScore;
            me.SaveLeaderBoardGame();
            if (settled) settled(Outcome::Committed, entry.s);
        });
}

// Caches the list that turned the score down. With a readable file and isFirst false, the list
// simply replaces the cached text. Otherwise the list is taken only if it has entries and its
// first score is not 0; isFirst is cleared as soon as characterData holds any text, and the file
// is written in either case.
void KorvaneLeaderBoard::OnRefused(const nlohmann::json& listAsRead) {
    strValueAddScore = listAsRead.dump();
    LogInfo("TransactionResult.Abort() " + strValueAddScore);
    if (CacheFile::Load(dataPath)) {
        LoadLeaderBoardGame();
        if (!isFirst) {
            characterData.LeaderBoardCampain = strValueAddScore;
            SaveLeaderBoardGame();
            return;
        }
    } else {
        isFirst = true;
    }
    auto list = LeaderBoardList::Read(strValueAddScore);
    if (list && !list->empty() && list->front().s != 0) characterData.LeaderBoardCampain = strValueAddScore;
    if (!characterData.LeaderBoardCampain.empty()) isFirst = false;
    SaveLeaderBoardGame();
}

void KorvaneLeaderBoard::FirstPushScore() {
    if (isExistData || !Services::Current().Online()) return;
    // Set before sending, so a second call while the first is still under way does not push the
    // placeholder again. AddScoreRealTime sets the flag itself only for scores above 1.
    isExistData = true;
    AddScoreRealTime(1);
}

// Merges a score into the cached list without asking the server. It needs a stored identity and a
// readable cache; lacking either it adds nothing, though FillUser has already updated mUser and
// the facade's myInfo.
void KorvaneLeaderBoard::AddScoreNoRealTime(int64_t score) {
    if (score == 0) {
        LogInfo("invalid level or empty.");
        return;
    }
    FillUser(score);
    if (mUser.s == 0 || mUser.ID.empty()) {
        LogInfo("invalid level or ID.");
        return;
    }
    auto data = LoadCharacter(dataPath);
    if (!data) return;
    characterData = *data;
    auto list = LeaderBoardList::Read(characterData.LeaderBoardCampain);
    if (!list) return;
    LeaderBoardList::AddLocal(*list, mUser, MaxLevels);
    strValueAddScore = LeaderBoardList::Write(*list);
    characterData.LeaderBoardCampain = strValueAddScore;
    SaveLeaderBoardGame();
}

void KorvaneLeaderBoard::GetLeaderBoardNoRealTime(
    const std::function<void(const std::vector<Userss>&)>& callback) {
    auto data = LoadCharacter(dataPath);
    if (!data) return;
    characterData = *data;
    auto list = LeaderBoardList::Read(characterData.LeaderBoardCampain);
    if (!list) return;
    // AddLocal may leave a replaced entry out of order, so the list is sorted on reading. Only
    // this copy is sorted; the file keeps its order.
    LeaderBoardList::Sort(*list);
    if (callback) callback(*list);
}

void KorvaneLeaderBoard::SaveCharacter(const CharacterData& data, const std::string& path) {
    std::string error;
    if (!CacheFile::Save(data, path, &error)) LogError("leaderboard cache not written: " + error);
}

// Gives nothing both for a missing file and for one that is no cache record, but logs them
// differently, with the decoder's reason in the second case.
std::optional<CharacterData> KorvaneLeaderBoard::LoadCharacter(const std::string& path) {
    if (!Files::Exists(path)) {
        LogWarning("Cann't Find QuillonData.txt");
        return std::nullopt;
    }
    std::string why;
    auto data = CacheFile::Load(path, &why);
    if (!data)
        LogWarning("leaderboard cache " + path + " is not a cache record (" + why +
                   "); it counts as missing");
    return data;
}

void KorvaneLeaderBoard::SaveLeaderBoardGame() {
    SaveCharacter(characterData, dataPath);
    LogInfo("leaderboard cache saved to " + dataPath);
}

void KorvaneLeaderBoard::LoadLeaderBoardGame() {
    // A missing file is normal before the first save, so it is tested here to avoid
    // LoadCharacter's warning. When nothing can be loaded, characterData keeps its present
    // contents.
    if (!Files::Exists(dataPath)) return;
    if (auto data = LoadCharacter(dataPath)) characterData = *data;
}
