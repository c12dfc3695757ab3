/*
 * Records the game being played as a replay log, kept both in memory as a list of runs and as a
 * file that grows line by line. Building the play screen opens a segment with the state it starts
 * from; after that inputs, outside answers and state digests arrive through the journal calls,
 * become records and are flushed before the game acts on them. Small flushes append to the file,
 * while a large total or an earlier write failure makes the whole file be written anew from
 * memory. The copy in memory must therefore hold whatever the file does. When a frame ends, the
 * result is brought up to date, and a score above the one the game started from renames the file
 * as a best.
 */
#include "app/replayrecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/replaygame.h"
#include "app/session.h"
#include "board/savedboard.h"
#include "platform/ads.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "player/datacontroll.h"

namespace Replay {

namespace {
using ReplayLog::Kind;
using Hold = Runtime::Hold;

constexpr size_t kRewriteAfter = 256 * 1024;  // appended bytes before the file is rewritten whole
// The end line in the file can thus be up to 59 frames older than the records around it.
constexpr int64_t kEndEvery = 60;             // frames between two end lines

int64_t Nanoseconds(Clock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The note of the current game ends in a newline, which would otherwise become part of the file
// name.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// "20271224-093000-001" of "20271224-093000-001-best.replay": the order of the games.
std::string Stem(const std::string& name) {
    // The ending is cut off by length without a check, so callers must pass a name that ends in
    // ".replay".
    std::string s = name.substr(0, name.size() - std::strlen(".replay"));
    if (s.size() > 5 && s.compare(s.size() - 5, 5, "-best") == 0) s.resize(s.size() - 5);
    return s;
}
bool IsLog(const std::string& name) {
    return name.size() > 7 && name.compare(name.size() - 7, 7, ".replay") == 0;
}
bool IsBest(const std::string& name) {
    return name.find("-best.replay") != std::string::npos;
}
// The logs' file names in `folder`, the newest game first.
std::vector<std::string> NewestFirst(const std::string& folder) {
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (IsLog(name)) names.push_back(name);
    }
    // Stamp and number are padded with zeros, so the order of the text is the order in time.
    // Comparing stems keeps a "-best" mark from moving a game.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Stem(a) > Stem(b); });
    return names;
}
}  // namespace

Recorder::Recorder(Session& session) : session_(session), scope_(*this) {
    folder_ = Files::Join(session.rt().dataDir(), kFolder);
    std::string error;
    if (!Files::EnsureDir(folder_, &error)) LogError("replay: cannot make the folder of replays: " + error);
}

// Advertisement actions wrapped by ShowAd may outlive the recorder. They share this flag, and once
// it is false they skip the recorder and still run the game's own action.
Recorder::~Recorder() {
    *alive_ = false;
    if (open_) Rewrite();
    CloseAppend();
}

std::optional<std::string> Recorder::BestGameLog() const {
    if (open_ && log_.segments.back().end.best) {
        // Inputs of the frame under way come after the end the log states: they belong to the next.
        ReplayLog::Log log = log_;
        auto& seg = log.segments.back();
        // If the last finished frame is 900 and a tap of frame 901 is already logged, the copy
        // drops the tap while the log itself keeps it.
        std::erase_if(seg.records, [&](const ReplayLog::Record& r) { return r.frame > seg.end.frame; });
        return ReplayLog::Write(log);
    }
    // A best set by a game that has ended (its continue offer ran out into the next game, say).
    for (const auto& name : NewestFirst(folder_))
        if (IsBest(name)) return Files::ReadAll(Files::Join(folder_, name));
    return std::nullopt;
}

// ---- the game's beginning and end ----

void Recorder::ScreenBuilding(Runtime& rt, int) {
    if (rt.screens.current() != "GamePlay") return;
    bool underWay = rt.store().GetString("tut") == "tut" && rt.store().GetString("Playagain") == "true";
    // A screen rebuilt for the game under way (a new style applied) is part of the same game.
    if (open_ && underWay) return;
    // The old game is closed first, because StartSegment replaces both log_ and path_.
    if (open_) EndGame();
    StartSegment(rt);
}

void Recorder::StartSegment(Runtime& rt) {
    ReplayLog::Start st;
    st.seed = rt.seed();
    st.loads = rt.screens.loadCount();
    st.inFrame = rt.inFrame();
    // A screen built inside a frame starts from the values FrameStarting saved, so the segment
    // begins where that whole frame began. Between frames the current values are the right ones.
    if (st.inFrame) {
        st.frame = before_.frame, st.time = before_.time, st.unscaled = before_.unscaled;
        st.holds = before_.holds;
    } else {
        st.frame = rt.time.frameCount, st.time = rt.time.time, st.unscaled = rt.time.unscaledTime;
        st.holds = rt.holds();
    }
    Session::WallClockState clock = session_.wallClock();
    st.clockBase = Nanoseconds(clock.base);
    st.clockSeconds = clock.seconds;
    st.utcOffset = LocalUtcOffset();
    st.screenW = rt.screenW, st.screenH = rt.screenH;
    st.storeDamaged = rt.store().openedWithoutValues();
    st.resumed = rt.store().GetString("tut") == "tut" && rt.store().GetString("Playagain") == "true";
    st.store = Snapshot(rt.store());
    if (st.resumed || st.storeDamaged) st.board = Files::ReadAll(Paths::DataFile(SavedBoard::kFileName));

    // The first screen of a run that takes a game up again continues that game's file.
    bool continued = false;
    // built_ is still false only for the first play screen of this recorder. Later ones either
    // belong to the open game or begin a new log.
    if (st.resumed && !built_) {
        if (auto name = Files::ReadAll(Files::Join(folder_, kCurrent))) {
            std::string file = Files::Join(folder_, Trimmed(*name));
            std::string error;
            auto text = Files::ReadAll(file);
            auto earlier = text ? ReplayLog::Parse(*text, &error, true) : std::nullopt;
            // A log is continued only by the version that wrote it, and only while there is room
            // for one more segment.
            if (earlier && earlier->version == Version() &&
                earlier->segments.size() < ReplayLog::kMaxSegments) {
                log_ = std::move(*earlier);
                path_ = file;
                continued = true;
            } else if (text) {
                LogWarning("replay: " + file + " cannot be continued (" +
                           (earlier ? "another version" : error) + "); the game goes on in a new log");
            }
        }
        if (!continued) LogWarning("replay: the game taken up again has no log; a new log begins here");
    }
    if (!continued) {
        log_ = ReplayLog::Log{Version(), {}};
        path_ = Files::Join(folder_, NewFileName(rt));
    }
    ReplayLog::Segment seg{std::move(st), {}, {}};
    // A run closed before any frame ends still has a valid end, equal to its start.
    seg.end.frame = seg.start.frame;
    log_.segments.push_back(std::move(seg));

    // The score to beat comes from the first segment, not from this run. If a game began with a
    // best of 500, reached 700 and was then closed, the stored best may be 700 by now, yet the
    // game is still measured against 500. A missing setting, or one that is not an int, counts as
    // 0.
    startBest_ = 0;
    for (const auto& s : log_.segments.front().start.store)
        if (s.key == "hightestscore")
            if (auto* v = std::get_if<int>(&s.value)) startBest_ = *v;
    // A best reached in an earlier run stays with the game, so MarkBest has nothing to do again.
    for (const auto& s : log_.segments)
        Seg().end.best = Seg().end.best || s.end.best;
    over_ = false;
    // Forces a check record in the first frame of the segment, even if the digest equals the last
    // one of the run before.
    digestKnown_ = false;
    asks_.clear();
    shows_.clear();
    requests_ = 0;
    inCall_ = false;
    lastEndFrame_ = -1;
    onDisk_ = 0;
    onDiskLoads_ = 0;
    open_ = true;
    built_ = true;
    // The log is written before the note that names it, so a kill in between does not leave the
    // note pointing at a log not yet begun. Prune comes last and needs path_ to spare the current
    // game.
    Rewrite();
    WriteCurrent();
    if (!continued) Prune();
}

void Recorder::EndGame() {
    Rewrite();
    CloseAppend();
    // Closed before the callback, so journal calls made from there record nothing, and the
    // listener gets a file the recorder no longer has open.
    open_ = false;
    if (onGameEnded) onGameEnded(path_);
}

// The stamp is in UTC, so a change of time zone does not disturb the order of games. Games begun
// in the same second are told apart by the number, and both spellings are tested: if 001 exists
// only as "-best", the new game becomes 002.
std::string Recorder::NewFileName(Runtime& rt) const {
    std::time_t t = std::chrono::system_clock::to_time_t(rt.clock().Now());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    for (int n = 1;; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%03d", stamp, n);
        std::string base = Files::Join(folder_, name);
        if (!Files::Exists(base + ".replay") && !Files::Exists(base + "-best.replay"))
            return std::string(name) + ".replay";
    }
}

void Recorder::Prune() {
    std::error_code ec;
    std::vector<std::string> names = NewestFirst(folder_);
    const std::string current = std::filesystem::path(path_).filename().string();
    // Bests and the current game take up places in the count although they are not removed. With
    // three bests among the newest kKeepGames logs, that many fewer ordinary ones remain.
    for (size_t i = kKeepGames; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name == current || IsBest(name)) continue;
        std::filesystem::remove(Files::Join(folder_, name), ec);
    }
}

void Recorder::MarkBest() {
    ReplayLog::Result& end = Seg().end;
    // The score must be strictly higher: against 500, a 500 is no best and 501 is. The flag is set
    // before the rename, so a rename that fails is not tried again every frame, and the log still
    // states the best.
    if (end.best || end.score <= startBest_ || end.score <= 0) return;
    end.best = true;
    std::string name = std::filesystem::path(path_).filename().string();
    // A kill can come after the rename but before an end line with the flag was written. The
    // continued game then has the name already and lacks only the flag.
    if (name.find("-best.replay") != std::string::npos) return;
    std::string renamed = Files::Join(folder_, Stem(name) + "-best.replay");
    std::error_code ec;
    std::filesystem::rename(path_, renamed, ec);
    if (ec) {
        LogWarning("replay: cannot mark " + path_ + " as a best: " + ec.message());
        return;
    }
    path_ = renamed;  // the appending descriptor follows the file
    // The note must follow the rename, or the next start would look for the old name and begin a
    // new log.
    WriteCurrent();
}

void Recorder::WriteCurrent() {
    std::string error;
    if (!Files::WriteAtomic(Files::Join(folder_, kCurrent),
                            std::filesystem::path(path_).filename().string() + "\n", &error, false))
        LogWarning("replay: cannot note the game under way: " + error);
}

// ---- writing ----

void Recorder::Add(ReplayLog::Record r) {
    // Each record goes to the text waiting to be appended and to the log in memory. Rewrite relies
    // on this: it writes from memory and throws the waiting text away.
    pending_ += ReplayLog::Line(r);
    Seg().records.push_back(std::move(r));
}

void Recorder::AppendEnd() {
    pending_ += ReplayLog::Line(Seg().end);
    lastEndFrame_ = Seg().end.frame;
}

void Recorder::OpenAppend() {
    if (fd_ >= 0) return;
    // There is no O_CREAT, since Rewrite has just written the file. If opening fails, fd_ stays at
    // -1 and a later flush rewrites.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

void Recorder::CloseAppend() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The append descriptor is closed first because it could go on pointing at the replaced file. On
// failure pending_ stays filled and fd_ stays closed, which sends the next flush back here; only
// the first failure in a row is logged.
void Recorder::Rewrite() {
    std::string error;
    CloseAppend();
    if (!Files::WriteAtomic(path_, ReplayLog::Write(log_), &error, false)) {
        if (!writeFailed_) LogError("replay: cannot write " + path_ + ": " + error + "; trying again later");
        writeFailed_ = true;
        return;
    }
    if (writeFailed_) LogInfo("replay: " + path_ + " is written again");
    writeFailed_ = false;
    pending_.clear();
    appended_ = 0;
    lastEndFrame_ = Seg().end.frame;
    OpenAppend();
}

void Recorder::Flush() {
    if (pending_.empty() || !open_) return;
    // Not while an advertisement request is under way: its record is not complete yet.
    if ((fd_ < 0 || appended_ + pending_.size() > kRewriteAfter) && shows_.empty()) {
        Rewrite();
        return;
    }
    // Reached without a descriptor only while an advertisement request is under way. The lines
    // wait in pending_ for a later flush.
    if (fd_ < 0) return;
    // One write of whole lines: a kill leaves at most a torn last line, which a reader drops.
    size_t done = 0;
    while (done < pending_.size()) {
        ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!writeFailed_)
                LogError(std::string("replay: cannot append to ") + path_ + ": " + std::strerror(errno));
            // pending_ is kept whole even if part of it reached the file. The rewrite replaces the
            // file from memory, so nothing is doubled.
            writeFailed_ = true;
            CloseAppend();  // the next flush rewrites the whole file
            return;
        }
        done += static_cast<size_t>(n);
    }
    appended_ += pending_.size();
    pending_.clear();
}

// ---- the frame ----

void Recorder::FrameStarting(Runtime& rt) {
    // Saved even when no game is open, because the play screen may be built later in this same
    // frame.
    before_ = {rt.time.frameCount, rt.time.time, rt.time.unscaledTime, rt.holds()};
}

void Recorder::Dispatching(Runtime& rt, const InputEvent& e) {
    if (!open_) return;
    if (e.type == InputEvent::Type::Call) {
        // A call gets no record of its own. What is noted here lets Outcome or Dispatched log its
        // effect, including whether it released the advertisement's hold.
        inCall_ = true;
        callHeld_ = rt.held(Hold::Advertisement);
        callRecorded_ = false;
        return;
    }
    std::string handler;
    if (e.type == InputEvent::Type::PointerDown) {
        // A press on an advertisement's own screen is the advertisement's: its close reaches the
        // game as its own record.
        Object* hit = UiInput::HitTest(rt.scene, *e.canvas);
        if (hit && Ads::IsAdvertisement(*hit)) return;
        if (Object* target = UiInput::PressTargetOf(hit)) handler = target->name;
    } else if (e.type == InputEvent::Type::PointerUp || e.type == InputEvent::Type::PointerMove) {
        Object* pressed = rt.ui.pressed();
        if (e.type == InputEvent::Type::PointerMove && !pressed) return;  // a hover changes nothing
        if (pressed && Ads::IsAdvertisement(*pressed)) return;
    }
    ReplayLog::Record r;
    if (!ToRecord(e, rt.time.frameCount, &r)) return;
    // The press carries the name of the control that took it, empty when none did.
    if (r.kind == Kind::Down) r.name = handler;
    // A password never reaches the log: stars of its length play the game the same (the field
    // shows stars either way, and its text goes only to the social network).
    if (r.kind == Kind::Text && rt.ui.focusedField() && rt.ui.focusedField()->masked)
        r.name = std::string(CharacterCount(r.name), '*');
    if (r.kind == Kind::Type)
        if (Object* o = rt.scene.Find(r.name))
            if (InputField* f = o->GetComponentInChildren<InputField>(); f && f->masked)
                r.text = std::string(CharacterCount(r.text), '*');
    Add(std::move(r));
    Flush();  // before it acts
}

// The record made here has request 0, which stands for no request, as ShowAd numbers them from 1.
void Recorder::Dispatched(Runtime& rt, const InputEvent& e) {
    if (!open_ || e.type != InputEvent::Type::Call || !inCall_) return;
    inCall_ = false;
    // A close that ran no action of the game still gave game time back.
    if (!callRecorded_ && callHeld_ && !rt.held(Hold::Advertisement))
        CallRecord(rt, ReplayLog::AdKind::Interstitial, ReplayLog::Outcome::None, 0);
}

void Recorder::CallRecord(Runtime& rt, ReplayLog::AdKind kind, ReplayLog::Outcome outcome, int64_t request) {
    callRecorded_ = true;
    ReplayLog::Record r;
    r.frame = rt.time.frameCount;
    r.kind = Kind::Ad;
    r.ad = kind;
    r.outcome = outcome;
    // True only when the hold was there before the call and is gone now.
    r.flag = callHeld_ && !rt.held(Hold::Advertisement);
    r.count = request;
    Add(std::move(r));
    Flush();  // before the game's action runs
}

void Recorder::UpdateEnd(Runtime& rt) {
    ReplayLog::Result& end = Seg().end;
    end.frame = rt.time.frameCount;
    // The figures stop with the game: the game-over panel's restart resets them.
    if (!over_) {
        Figures f = CurrentFigures();
        end.score = f.score, end.level = f.level, end.maxBallID = f.maxBallID;
        // Tested after the figures are taken, so the frame in which the game ends still counts.
        // From then on only the frame number moves.
        over_ = GameOver();
    }
    end.over = over_;
}

void Recorder::FrameEnded(Runtime& rt) {
    if (!open_) return;
    uint32_t digest = StateDigest();
    // Only changes are written. States A, A, B, B, A over frames 1 to 5 give checks at 1, 3 and 5,
    // and a frame without one has the digest of the check before it.
    if (!digestKnown_ || digest != digest_) {
        digestKnown_ = true;
        digest_ = digest;
        ReplayLog::Record c;
        c.frame = rt.time.frameCount;
        c.kind = Kind::Check;
        c.digest = digest;
        Add(std::move(c));
    }
    // Which board the file holds (it is written in the background): a run taken up again after a
    // kill must have found that one or a later one.
    long long disk = DataControll::instance ? DataControll::instance->boardOnDisk() : 0;
    // Save numbers belong to one loading of the play screen, so the same number after a reload
    // means another board and is logged again.
    if (disk > 0 && (disk != onDisk_ || rt.screens.loadCount() != onDiskLoads_)) {
        onDisk_ = disk;
        onDiskLoads_ = rt.screens.loadCount();
        ReplayLog::Record sv;
        sv.frame = rt.time.frameCount;
        sv.kind = Kind::Saved;
        sv.value = disk;
        Add(std::move(sv));
    }
    // The order matters: MarkBest reads the score UpdateEnd has just set, and an end line added
    // after it already carries the flag.
    UpdateEnd(rt);
    MarkBest();
    if (Seg().end.frame - lastEndFrame_ >= kEndEvery) AppendEnd();
    Flush();
}

void Recorder::WallClockSet(Runtime& rt, Clock::TimePoint t) {
    if (!open_) return;
    ReplayLog::Record r;
    // Counted to the coming frame: a clock set after frame 120 is logged for 121.
    r.frame = rt.time.frameCount + 1;
    r.kind = Kind::Clock;
    r.value = Nanoseconds(t);
    Add(std::move(r));
    Flush();
}

void Recorder::Operation(const char* name) {
    if (!open_) return;
    Runtime& rt = session_.rt();
    ReplayLog::Record r;
    // Between frames the operation belongs before the next one, inside a frame to the current one.
    // The flag tells the two apart.
    r.before = !rt.inFrame();
    r.frame = rt.time.frameCount + (r.before ? 1 : 0);
    r.kind = Kind::Op;
    r.name = name;
    Add(std::move(r));
    Flush();
}

// ---- answers from outside ----

int Recorder::Ask(const char* topic, const std::function<int()>& live) {
    int value = live();
    if (!open_) return value;
    // Every question is counted, but only the first answer and changed ones are logged. Answers 0,
    // 0, 1 give two records: count 1 with value 0, and count 3 with value 1. The count tells from
    // which question a value holds.
    AskState& a = asks_[topic];
    ++a.count;
    if (a.count == 1 || value != a.last) {
        ReplayLog::Record r;
        r.frame = session_.rt().time.frameCount;
        r.kind = Kind::Ask;
        r.name = topic;
        r.count = a.count;
        r.value = value;
        Add(std::move(r));
        Flush();  // before the game acts on it
    }
    a.last = value;
    return value;
}

bool Recorder::ShowAd(ReplayLog::AdKind kind, Action onRewarded, Action onClosed, const AdRequest& live) {
    if (!open_) return live(std::move(onRewarded), std::move(onClosed));
    Runtime& rt = session_.rt();
    const bool heldBefore = rt.held(Hold::Advertisement);
    const size_t segments = log_.segments.size();
    // The record's place is kept; it is filled in and written once the request has returned.
    ReplayLog::Record placeholder;
    placeholder.frame = rt.time.frameCount;
    placeholder.kind = Kind::Show;
    placeholder.ad = kind;
    Seg().records.push_back(placeholder);
    const int64_t request = ++requests_;
    // The place is kept as an index because other records may be added while the request runs, and
    // growing the vector would move them.
    shows_.push_back({Seg().records.size() - 1, request});
    auto wrap = [this, token = alive_, kind, request](ReplayLog::Outcome o, Action fn) {
        return Action([this, token, kind, o, request, fn = std::move(fn)] {
            // The outcome is logged before the game's action, so whatever that action causes comes
            // later in the log.
            if (*token) Outcome(kind, o, request);
            if (fn) fn();
        });
    };
    bool shown = live(wrap(ReplayLog::Outcome::Rewarded, std::move(onRewarded)),
                      wrap(ReplayLog::Outcome::Closed, std::move(onClosed)));
    PendingShow done = shows_.back();
    shows_.pop_back();
    if (!open_ || log_.segments.size() != segments) return shown;
    ReplayLog::Record& r = Seg().records[done.record];
    r.flag = shown;
    // Set only when this request itself brought the hold about, not when one was already there.
    r.held = !heldBefore && rt.held(Hold::Advertisement);
    r.outcome = done.outcome;
    // Only the text is added, as the record already has its place in memory.
    pending_ += ReplayLog::Line(r);
    Flush();
    return shown;
}

// An answer takes one of three ways. During ShowAd it is stored in the waiting request, during a
// dispatched call it becomes that call's record, and otherwise it is logged as coming just before
// the next frame.
void Recorder::Outcome(ReplayLog::AdKind kind, ReplayLog::Outcome outcome, int64_t request) {
    if (!open_) return;
    if (!shows_.empty() && shows_.back().request == request) {
        shows_.back().outcome = outcome;  // the request answered at once
        return;
    }
    if (inCall_ && !callRecorded_) {
        CallRecord(session_.rt(), kind, outcome, request);
        return;
    }
    Runtime& rt = session_.rt();
    if (rt.inFrame() && !warnedElsewhere_) {
        warnedElsewhere_ = true;
        LogWarning(
            "replay: an advertisement answered outside the input step; a replay gives it just before "
            "the next frame");
    }
    ReplayLog::Record r;
    r.frame = rt.time.frameCount + 1;
    r.kind = Kind::Ad;
    r.ad = kind;
    r.outcome = outcome;
    r.before = true;
    r.count = request;
    Add(std::move(r));
    Flush();
}

}  // namespace Replay
