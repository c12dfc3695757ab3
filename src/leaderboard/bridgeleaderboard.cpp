/*
 * Decides when the player's best score goes to the server and keeps it in the preferences until it
 * has gone. AddScore records a pending best; it, or Update's look about once a second, calls
 * SendPending, which has the game's log verified and then runs the transaction. An answered
 * transaction stamps the refresh time, which shuts the gate, and clears the pending entry; a
 * failure leaves both alone and only moves nextLook_. The flag sending_ is up while a request is
 * out, so that a second one does not start beside it. The rest cleans names and texts as UTF-8 and
 * turns the store's cached list into display records whose avatars are filled in later.
 */
#include "leaderboard/bridgeleaderboard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>

#include "board/boardevents.h"
#include "leaderboard/korvaneleaderboard.h"
#include "platform/analytics.h"
#include "platform/database.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/replay.h"
#include "platform/services.h"
#include "platform/social.h"
#include "player/datacontroll.h"
#include "services/bridgecontroller.h"
#include "services/facebookcontroller.h"

namespace KorvanePlay::Bridge {

Ref<BridgeLeaderBoard> BridgeLeaderBoard::instance;

namespace {

constexpr const char* kRefreshKey = "DateTimeRefreshLeaderBoard";
constexpr const char* kPendingKey = "LeaderBoardPending";
// The highest best AddScore was ever given, sent or not. SubmitGameOverBest compares with it, so
// an unbeaten best is not handed over again at each game over.
constexpr const char* kSubmittedKey = "LeaderBoardSubmitted";
// Day first, as ParseLocal reads it, and so far back that the gate counts as open.
constexpr const char* kNeverRefreshed = "04/01/1995 00:00:00";
constexpr const char* kPendingLogFile = "LeaderBoardPending.replay";  // the pending best's game
constexpr double kFirstRetry = 30;

using KorvanePlayMobileAds::FacebookController;
using TimePoint = std::chrono::system_clock::time_point;

// "dd/MM/yyyy HH:mm:ss" in local time.
std::string FormatLocal(TimePoint t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm lt{};
    localtime_r(&tt, &lt);
    // With a four-digit year the text is 19 characters and a terminator; ParseLocal insists on
    // those 19.
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &lt);
    return buf;
}

// The reverse of FormatLocal. The length is tested first, so the fixed positions read below exist;
// a wrong separator, a non-digit or a field out of range gives nothing.
std::optional<TimePoint> ParseLocal(const std::string& s) {
    if (s.size() != 19 || s[2] != '/' || s[5] != '/' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    // Reads exactly `n` digits at `at`: "07" gives 7, while a sign or a space fails. `out` is
    // written only on success.
    auto num = [&](size_t at, size_t n, int* out) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        *out = v;
        return true;
    };
    std::tm lt{};
    int day, month, year, hour, minute, second;
    if (!num(0, 2, &day) || !num(3, 2, &month) || !num(6, 4, &year) || !num(11, 2, &hour) ||
        !num(14, 2, &minute) || !num(17, 2, &second))
        return std::nullopt;
    // The day is held only to 31, whatever the month; mktime carries the surplus over, so
    // 31/02/2023 becomes 3 March. Second 60 leaves room for a leap second.
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    lt.tm_mday = day;
    // A tm counts months from 0 and years from 1900: 04/01/1995 gives tm_mon 0 and tm_year 95.
    lt.tm_mon = month - 1;
    lt.tm_year = year - 1900;
    lt.tm_hour = hour;
    lt.tm_min = minute;
    lt.tm_sec = second;
    // Lets mktime find out whether daylight saving applied. The 0 from the initializer would claim
    // standard time and move summer times by an hour.
    lt.tm_isdst = -1;
    std::time_t tt = std::mktime(&lt);
    if (tt == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(tt);
}

int StoredInt(const char* key) {
    return Prefs::GetInt(key);
}

std::string PendingLogPath() {
    return Paths::DataFile(kPendingLogFile);
}

void DropPendingLog() {
    // With an error code, remove does not throw; having no log to delete is an ordinary case.
    std::error_code ec;
    std::filesystem::remove(PendingLogPath(), ec);
}

// One code point at `i`, or nothing (and i past the bad byte) when the bytes are not UTF-8.
std::optional<uint32_t> NextCodePoint(const std::string& t, size_t& i) {
    auto c = static_cast<unsigned char>(t[i]);
    // The lead byte's top bits give the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4.
    // The 0 stands for a byte that cannot start a character, such as a stray continuation byte.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > t.size()) {
        // Only one byte is skipped, so a good character right after the bad byte is still found.
        ++i;
        return std::nullopt;
    }
    // Keeps the payload bits of the lead byte; each continuation byte then adds six. For 0xC3 0xA9
    // that is 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(t[i + k]);
        if ((cc & 0xc0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        cp = cp << 6 | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length: 0xC0 0xAF decodes to 0x2F, below the 0x80 that two bytes must
    // reach, and is refused.
    if (cp < kMin[len] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) {
        ++i;
        return std::nullopt;
    }
    i += len;
    return cp;
}

// Besides the two control ranges and DEL this takes the line and paragraph separators, so a
// cleaned text stays on one line.
bool IsControl(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029;
}

// Counts invisible characters too, such as the zero-width space 0x200b and 0xfeff, so a name made
// only of them ends up empty.
bool IsBlank(uint32_t cp) {
    return cp == ' ' || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200b) || cp == 0x202f ||
           cp == 0x205f || cp == 0x3000 || cp == 0xfeff;
}

// Writes the code point in the shortest form, the one NextCodePoint accepts. The code point must
// be valid already; nothing is checked here.
void Append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    // The loop has no step of its own: NextCodePoint moves `i` on, past a whole character or one
    // bad byte, so it ends on any input.
    for (size_t i = 0; i < text.size();)
        if (auto cp = NextCodePoint(text, i); cp && !IsControl(*cp)) out.push_back(*cp);
    return out;
}

// Takes the half-open range [from, to), with `to` at most cps.size(). Cutting by code points means
// no character is split in the middle of its bytes.
std::string Utf8(const std::vector<uint32_t>& cps, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i)
        Append(out, cps[i]);
    return out;
}

}  // namespace

void BridgeLeaderBoard::Awake() {
    // An object that does not get the claim connects nothing, so a game over is not submitted by
    // it as well.
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
    // The game over stores the best; this sends it (also one an earlier game left unsent).
    BoardEvents::Get().gameOver.Connect(*this, [this] { SubmitGameOverBest(); });
    // The social login's profile: its name is the player's, its picture the player's avatar.
    if (auto* fb = gameObject().GetComponent<FacebookController>()) {
        fb->nameReceived.Connect(*this, [this](const std::string& name) {
            // The name is kept as received first; SetMyName then stores the cleaned form and, on
            // the first name set while logged in, puts that into myInfo too.
            myInfo.name = name;
            SetMyName(name);
        });
        fb->pictureReceived.Connect(*this, [this](SpriteRef picture) { myInfo.avatar = std::move(picture); });
    }
}

// Null when the object carries no store; the callers here check for it.
KorvaneLeaderBoard* BridgeLeaderBoard::Store() const {
    return gameObject().GetComponent<KorvaneLeaderBoard>();
}

void BridgeLeaderBoard::Update() {
    // Not while a text field takes the keys: the letter is part of a name then.
    if (BridgeController::debugKeys() && RT().KeyDown(Key::A) && !RT().ui.focusedField())
        SetMyName("Player" + std::to_string(Rand().Range(0, 200)));

    // Two frames on: the best may have been set between two frames, and the log's end is written
    // when a frame ends.
    if (logWanted_ && Time::frameCount() > logWantedFrame_ + 1) KeepGameLog();
    // KeepGameLog lowers logWanted_ and zeroes nextLook_, so a log kept just above can be sent in
    // this same frame.
    if (logWanted_ || sending_ || Time::unscaledTime() < nextLook_) return;
    // Set before the checks, so a look that finds nothing to do also waits a second. RetryLater
    // puts a later time here when a send fails.
    nextLook_ = Time::unscaledTime() + 1;
    if (PendingBest() <= 0 || !Services::Current().Online() || !Prefs::HasKey("MyName") || !GateOpen(false))
        return;
    SendPending();
}

// Without a dash, find gives npos and the whole text is the code.
std::string BridgeLeaderBoard::GetCountryCode(const std::string& myCountry) {
    return myCountry.substr(0, myCountry.find('-'));
}

// The part between the first dash and the second, or the end: "aa-bb-cc" gives "bb". Without a
// dash there is no name.
std::optional<std::string> BridgeLeaderBoard::GetCountryName(const std::string& myCountry) {
    size_t dash = myCountry.find('-');
    if (dash == std::string::npos) return std::nullopt;
    size_t second = myCountry.find('-', dash + 1);
    return myCountry.substr(dash + 1, second == std::string::npos ? std::string::npos : second - dash - 1);
}

// The social name counts only until a name has been set while logged in; from then on the stored
// one does.
std::string BridgeLeaderBoard::GetMyName() const {
    if (Services::Current().Social().LoggedIn() && !Prefs::HasKey("setNameAfterLoggedInFB") &&
        !myInfo.name.empty())
        return myInfo.name;
    return Prefs::GetString("MyName");
}

bool BridgeLeaderBoard::SetMyName(const std::string& strName) {
    std::string name = CleanName(strName);
    if (name.empty()) {
        LogWarning("leaderboard: a name with nothing in it is not taken");
        return false;
    }
    Prefs::SetString("MyName", name);
    // Before the first push, so the entry it sends carries this name.
    if (Services::Current().Social().LoggedIn() && !Prefs::HasKey("setNameAfterLoggedInFB")) {
        Prefs::SetInt("setNameAfterLoggedInFB", 1);
        myInfo.name = name;
    }
    if (KorvaneLeaderBoard* store = Store()) store->FirstPushScore();
    return true;
}

std::string BridgeLeaderBoard::GetMyID() {
    std::string id = Prefs::GetString("mUserID");
    LogInfo("mUserID " + id);
    return id;
}

void BridgeLeaderBoard::ConnectFB() {
    LogInfo("ConnectFB");
    if (auto* fb = gameObject().GetComponent<FacebookController>()) fb->SignInFacebook();
}

// The difference must exceed the interval: with the default 600, a refresh 600 seconds ago still
// keeps the gate shut and one 601 seconds ago opens it. The absolute value keeps a clock set back
// by an hour (-3600) from shutting it until the time is caught up.
bool BridgeLeaderBoard::GateOpen(bool log) const {
    std::string stored = Prefs::HasKey(kRefreshKey) ? Prefs::GetString(kRefreshKey) : kNeverRefreshed;
    // A time the format cannot read (the date's separators changed) counts as never refreshed.
    auto last = ParseLocal(stored);
    // The constant is in the right format, so `last` holds a value from here on.
    if (!last) last = ParseLocal(kNeverRefreshed);
    double seconds = std::chrono::duration<double>(RT().clock().Now() - *last).count();
    if (log)
        LogInfo("seconds since the last real-time add: " + std::to_string(static_cast<long long>(seconds)));
    return std::fabs(seconds) > timeRefreshLeaderBoard;
}

bool BridgeLeaderBoard::isAllowRefreshLeaderBoard() const {
    return GateOpen(true);
}

void BridgeLeaderBoard::TrackingClickShowLeaderBoard(bool isReal) {
    Services::Current().Analytics().LogEvent("leaderboard", {{isReal ? "realtime" : "norealtime", "1"}});
}

int64_t BridgeLeaderBoard::PendingBest() {
    return StoredInt(kPendingKey);
}

// Records the best before looking at whether it can go out, so each early return below leaves it
// for Update. `isScore` is only logged.
void BridgeLeaderBoard::AddScore(bool isScore, int64_t value) {
    LogInfo(std::string("AddScore isScore ") + (isScore ? "True" : "False"));
    if (value <= 0) {
        LogInfo("invalid level or empty.");
        return;
    }
    // The preferences hold an int; a larger value is cut to 2147483647 instead of wrapping round.
    int stored = static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
    // One step: killed between the two, a best counted as handed over would never go out.
    bool pending = false;
    Prefs::Atomically([&] {
        // Both entries only rise here. With 500 pending, a 300 changes nothing, while a 700
        // replaces it and asks for a new log.
        if (stored > StoredInt(kSubmittedKey)) Prefs::SetInt(kSubmittedKey, stored);
        pending = stored > StoredInt(kPendingKey);
        if (pending) Prefs::SetInt(kPendingKey, stored);
    });
    if (pending && Replay::Installed()) {
        logWanted_ = true;
        logWantedFrame_ = Time::frameCount();
    }
    if (!Services::Current().Online()) {
        LogInfo("leaderboard: offline; the best " + std::to_string(value) + " waits");
        return;
    }
    if (!Prefs::HasKey("MyName")) {
        LogInfo("leaderboard: no name yet; the best " + std::to_string(value) + " waits");
        return;
    }
    KorvaneLeaderBoard* store = Store();
    if (!store) return;
    // With a request out or the gate shut, the best goes only to the store's local add; the
    // pending entry still goes out later through Update.
    if (!sending_ && isAllowRefreshLeaderBoard()) {
        // Sending now would go without the new game's log. Update holds back while logWanted_ is
        // up and sends once KeepGameLog has run.
        if (logWanted_)
            nextLook_ = 0;  // sent with its log at the next frame
        else
            SendPending();
        TrackingClickShowLeaderBoard(true);
    } else {
        store->AddScoreNoRealTime(value);
    }
}

void BridgeLeaderBoard::KeepGameLog() {
    // Lowered before anything can fail, so a missing log is not asked for again each frame and
    // does not block sending.
    logWanted_ = false;
    auto log = Replay::Current().BestGameLog();
    if (!log) return;
    std::string error;
    if (!Files::WriteAtomic(PendingLogPath(), *log, &error))
        LogWarning("leaderboard: the log of the best is not kept: " + error);
    // Also reached when the write failed: the best does not wait for a log that could not be kept.
    nextLook_ = 0;
}

void BridgeLeaderBoard::SendPending() {
    int64_t best = PendingBest();
    if (!Store() || best <= 0) return;
    auto log = Files::ReadAll(PendingLogPath());
    // With no log to verify, the transaction runs directly.
    if (!log) return SendTransaction(best);
    sending_ = true;
    Ref<BridgeLeaderBoard> self(this);
    // A copy of the sent bytes for the answer to compare with the file, which a newer best may
    // have replaced by then.
    auto sent = std::make_shared<std::string>(*log);
    Services::Current().Db().Verify(*log, [self, best, sent](const DbResult& r) {
        if (!self) return;
        BridgeLeaderBoard& me = *self;
        me.sending_ = false;
        const std::string what = "the log of the best " + std::to_string(best);
        // These answers say nothing about the log itself: no status, not authorised, too many
        // requests or a server error. Both log and best are kept; another status, such as 400,
        // counts as a refusal.
        if (r.status == 0 || r.status == 401 || r.status == 429 || r.status >= 500) {
            LogInfo("leaderboard: " + what + " is not verified now (" + r.error + ")");
            return me.RetryLater(best);
        }
        // A higher best set meanwhile has put its own game's log there: that one still has to go.
        if (Files::ReadAll(PendingLogPath()) == *sent) DropPendingLog();
        // A refused log is not sent again; the list's rules decide on the score (a server that
        // verifies takes it only up to a game it verified before).
        if (r.ok())
            LogInfo("leaderboard: the server verified a game of score " +
                    std::to_string(r.value.value("score", int64_t{0})));
        else
            LogWarning("leaderboard: the server refused " + what + ": " + r.error);
        // Sends the best read when the request started. A higher one set since stays pending for
        // its own round.
        me.SendTransaction(best);
    });
}

void BridgeLeaderBoard::SendTransaction(int64_t best) {
    KorvaneLeaderBoard* store = Store();
    if (!store) return;
    sending_ = true;
    Ref<BridgeLeaderBoard> self(this);
    store->AddScoreRealTime(best, [self](KorvaneLeaderBoard::Outcome outcome, int64_t score) {
        if (!self) return;
        BridgeLeaderBoard& me = *self;
        me.sending_ = false;
        if (outcome == KorvaneLeaderBoard::Outcome::Failed) return me.RetryLater(score);
        // The next failure starts again from kFirstRetry.
        me.retryWait_ = 0;
        // Written only for an answered transaction, and it shuts the gate for the interval. If 500
        // was sent and 700 came meanwhile, the pending 700 is above the score and stays.
        Prefs::SetString(kRefreshKey, FormatLocal(RT().clock().Now()));
        // A higher best taken meanwhile stays pending.
        if (PendingBest() <= score) RT().store().DeleteKey(kPendingKey);
    });
}

// With the default interval the waits are 30, 60, 120, 240, 480 and then 600 seconds. The refresh
// time is not touched, so the gate does not add to the wait.
void BridgeLeaderBoard::RetryLater(int64_t best) {
    // Try again later; the gate stays open for it.
    retryWait_ = std::min<double>(timeRefreshLeaderBoard, retryWait_ > 0 ? retryWait_ * 2 : kFirstRetry);
    // KeepGameLog sets this back to 0, so a new best with a log cuts the wait short.
    nextLook_ = Time::unscaledTime() + retryWait_;
    LogInfo("leaderboard: the best " + std::to_string(best) + " is kept for later");
}

void BridgeLeaderBoard::SubmitGameOverBest() {
    int best =
        DataControll::instance ? DataControll::instance->hightestScore() : Prefs::GetInt("hightestscore");
    // Only a best above the last one handed over is new; an older one still unsent is Update's to
    // send.
    if (best > StoredInt(kSubmittedKey)) AddScore(true, best);
}

void BridgeLeaderBoard::GetLeaderBoard(bool, const ListCallback& callback) {
    if (!Services::Current().Online()) return;
    KorvaneLeaderBoard* store = Store();
    if (!store) return;
    // The captures by reference hold because the store calls back before this method returns.
    store->GetLeaderBoardNoRealTime([&](const std::vector<Userss>& list) {
        std::vector<std::shared_ptr<Users>> records;
        records.reserve(list.size());
        for (const auto& e : list) {
            // Shared, because the avatar's callback keeps the record: a late picture reaches the
            // same object the panel was given.
            auto record = std::make_shared<Users>(Users{e.n, e.ID, e.c, nullptr, e.s});
            if (!e.f.empty())
                RequestAvatar(
                    e.f, [record](SpriteRef avatar) { record->avatar = std::move(avatar); },
                    "Cann't get avatar for userID " + e.ID);
            records.push_back(std::move(record));
        }
        if (callback) callback(records);
    });
}

// `done` runs before this returns when the picture is in avatars_, otherwise when the fetch
// succeeds. It is not called for an empty id, a missing controller or a failed fetch.
void BridgeLeaderBoard::RequestAvatar(const std::string& socialId, std::function<void(SpriteRef)> done,
                                      const std::string& failLine) {
    if (socialId.empty()) return;
    if (auto it = avatars_.find(socialId); it != avatars_.end()) {
        done(it->second);
        return;
    }
    auto* fb = gameObject().GetComponent<FacebookController>();
    if (!fb) return;
    Ref<BridgeLeaderBoard> self(this);
    fb->GetSpriteAvatarFB(socialId, [self, socialId, done = std::move(done), failLine](SpriteRef avatar) {
        if (!avatar) {
            LogWarning(failLine);
            return;
        }
        // Copied before the move below empties it. Only pictures that arrived are stored, so a
        // failed one can be asked for again; `done` runs even if this component is gone.
        if (self) self->avatars_[socialId] = avatar;
        done(std::move(avatar));
    });
}

// `maxChars` counts code points, not bytes; a shorter text is kept whole.
std::string BridgeLeaderBoard::CleanText(const std::string& text, size_t maxChars) {
    auto cps = CodePoints(text);
    return Utf8(cps, 0, std::min(cps.size(), maxChars));
}

std::string BridgeLeaderBoard::CleanName(const std::string& name) {
    auto cps = CodePoints(name);
    size_t from = 0, to = cps.size();
    while (from < to && IsBlank(cps[from]))
        ++from;
    // The limit counts from the first visible character, and the end is trimmed after the cut: 23
    // letters, a space and more letters are cut to 24, and the space then goes too. A name of
    // blanks gives an empty string, which SetMyName refuses.
    to = std::min(to, from + Leaderboard::kMaxNameLength);
    while (to > from && IsBlank(cps[to - 1]))
        --to;
    return Utf8(cps, from, to);
}

}  // namespace KorvanePlay::Bridge
