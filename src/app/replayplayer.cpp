/*
 * Plays a recorded log through a real Session and stops at the first point where the game and the
 * log part ways. Step drives it: Begin sets up one run of the app from its segment and sorts the
 * segment's records into queues, then a step feeds the inputs due and runs a frame. During that
 * frame Dispatching, Ask, ShowAd and FrameEnded check the game against the queues. When a segment
 * is played out, leftover inputs and answers are failures too, and CatchUp tests that the next
 * segment can follow.
 */
#include "app/replayplayer.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "board/gamecontroll.h"
#include "layout/layout.h"
#include "platform/files.h"
#include "platform/log.h"
#include "player/datacontroll.h"

namespace Replay {

using ReplayLog::Kind;
using ReplayLog::Outcome;
using Hold = Runtime::Hold;

// ---- the settings, kept in memory across the runs of one replay ----

struct Player::StoreData {
    std::map<std::string, std::variant<std::string, int, float>> values;
    long long writes = 0;
    bool damaged = false;
};

// A view on the shared StoreData. Begin uses a passing one to fill in a run's settings and gives
// the session another, so both see the same map and the values survive the session.
class Player::Store : public SettingsStore {
  public:
    explicit Store(std::shared_ptr<StoreData> d) : d_(std::move(d)) {}
    std::string GetString(const std::string& key) const override { return Get<std::string>(key); }
    int GetInt(const std::string& key) const override { return Get<int>(key); }
    float GetFloat(const std::string& key) const override { return Get<float>(key); }
    bool HasKey(const std::string& key) const override { return d_->values.count(key) != 0; }
    std::optional<Type> TypeOf(const std::string& key) const override {
        auto it = d_->values.find(key);
        if (it == d_->values.end()) return std::nullopt;
        // The variant's alternatives must stand in the order of SettingsStore::Type, as the index
        // is cast straight to it here and in All.
        return static_cast<Type>(it->second.index());
    }
    void SetString(const std::string& key, const std::string& value) override { Set(key, value); }
    void SetInt(const std::string& key, int value) override { Set(key, value); }
    void SetFloat(const std::string& key, float value) override { Set(key, value); }
    void DeleteKey(const std::string& key) override { d_->writes += d_->values.erase(key) != 0; }
    void DeleteAll() override {
        d_->values.clear();
        ++d_->writes;
    }
    std::vector<Entry> All() const override {
        std::vector<Entry> out;
        for (const auto& [k, v] : d_->values)
            out.push_back({k, static_cast<Type>(v.index()), v});
        return out;
    }
    long long writeCount() const override { return d_->writes; }
    bool openedWithoutValues() const override { return d_->damaged; }

  private:
    template <class T>
    T Get(const std::string& key) const {
        auto it = d_->values.find(key);
        if (it == d_->values.end()) return T{};
        const T* v = std::get_if<T>(&it->second);
        return v ? *v : T{};
    }
    void Set(const std::string& key, std::variant<std::string, int, float> value) {
        // Storing what is already there is no write. The type is part of the comparison: int 1
        // over float 1.0 replaces the value and counts.
        auto it = d_->values.find(key);
        // Floats by their bits, as the game's own store compares them.
        if (it != d_->values.end() && it->second.index() == value.index() &&
            (std::holds_alternative<float>(value)
                 ? std::memcmp(&std::get<float>(it->second), &std::get<float>(value), sizeof(float)) == 0
                 : it->second == value))
            return;
        d_->values[key] = std::move(value);
        ++d_->writes;
    }
    std::shared_ptr<StoreData> d_;
};

// ---- opening ----

std::optional<ReplayLog::Log> Player::Open(const std::string& text, bool recover, std::string* error) {
    // Looked at before the parse, so a log from another version is turned down by its version even
    // if its format would not parse here. One with no version to find goes on to Parse.
    auto version = ReplayLog::PeekVersion(text);
    if (version && *version != Version()) {
        *error = "this replay was recorded by Tumbloo " + *version + "; this is Tumbloo " + Version() +
                 ", which cannot play it";
        return std::nullopt;
    }
    auto log = ReplayLog::Parse(text, error, recover);
    if (!log) *error = "not a replay this game can play: " + *error;
    return log;
}

Player::Player(ReplayLog::Log log)
    : log_(std::move(log)), storeData_(std::make_shared<StoreData>()), scope_(*this) {
    // The game's files of a replay are thrown away: in memory when the system has a place for it
    // (a board saved on disk costs a new file and a flush each time).
    std::error_code ec;
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0;
    dir_.Make("tumbloo-replay-", nullptr, shm ? "/dev/shm" : "");
    services_.SetOnline(false);  // nothing from outside but what the log says
}

Player::~Player() {
    session_.reset();  // before its folder goes
    // TZ belongs to the whole process, so it is put back. An unset variable is not the same as an
    // empty one, hence the two ways.
    if (tzSet_) {
        if (oldTz_)
            setenv("TZ", oldTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
}

int64_t Player::totalFrames() const {
    int64_t n = 0;
    for (const auto& s : log_.segments)
        n += s.end.frame - s.start.frame;
    // A run plays the frames after start.frame up to and including end.frame: from 100 to 160 that
    // is 101 to 160, 60 frames.
    return n;
}

int64_t Player::frame() const {
    return session_ ? session_->rt().time.frameCount : 0;
}

void Player::Fail(int64_t frame, std::string why) {
    // The first failure stays: what follows from it would hide the cause. Step leans on this when
    // it makes its closing checks one after another without stopping.
    if (failure_) return;
    failure_ = std::move(why);
    failFrame_ = frame;
}

// ---- the runs ----

void Player::Begin(size_t index) {
    // Zone, settings and board file are put in place before the session is made, and the clock and
    // counters are set after it but before the play screen loads, so the screen starts from what
    // the logged run had.
    segment_ = index;
    const ReplayLog::Segment& seg = Seg();
    const ReplayLog::Start& st = seg.start;
    {
        // The calendar reads the local time of the player who played.
        if (!tzSet_)
            if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
        // A POSIX zone counts hours west as positive, the opposite of utcOffset: 19800 seconds
        // east becomes -19800 and gives RPL-05:30:00.
        int west = -st.utcOffset;
        char zone[32];
        std::snprintf(zone, sizeof zone, "RPL%c%02d:%02d:%02d", west < 0 ? '-' : '+', std::abs(west) / 3600,
                      std::abs(west) / 60 % 60, std::abs(west) % 60);
        setenv("TZ", zone, 1);
        tzset();
        tzSet_ = true;
    }
    Restore(*std::make_unique<Store>(storeData_), st.store);
    storeData_->damaged = st.storeDamaged;
    std::string board = Files::Join(dir_.path(), SavedBoard::kFileName);
    std::error_code ec;
    // The folder is shared by the runs, so without this a run that began with no board could find
    // the last one's.
    std::filesystem::remove(board, ec);
    if (st.board) Files::WriteAtomic(board, *st.board, nullptr, false);

    SessionOptions so;
    so.services = &services_;
    so.dataDir = dir_.path();
    so.seed = st.seed;
    so.headless = true;
    so.screenW = st.screenW;
    so.screenH = st.screenH;
    so.clock = nullptr;
    so.store = std::make_unique<Store>(storeData_);
    session_ = std::make_unique<Session>(std::move(so));
    Session& s = *session_;
    Runtime& rt = s.rt();
    s.RestoreWallClock({Clock::TimePoint(std::chrono::duration_cast<Clock::TimePoint::duration>(
                            std::chrono::nanoseconds(st.clockBase))),
                        st.clockSeconds});
    rt.time.frameCount = st.frame;
    rt.time.time = st.time;
    rt.time.unscaledTime = st.unscaled;
    rt.SetHolds(st.holds);
    // One less than logged, to make room for the play screen's own load at the end of this method.
    rt.screens.SetLoadCount(st.loads - 1);

    next_ = 0;
    inputs_.clear();
    shows_.clear();
    checks_.clear();
    asks_.clear();
    askCount_.clear();
    askValue_.clear();
    requests_.clear();
    downs_.clear();
    // Makes the run's first frame count as a change, for which the log must have a check.
    digestKnown_ = false;
    saved_.clear();
    savedLoads_ = -1;
    savedCount_ = 0;
    onDisk_.clear();
    over_ = false;
    // The queues point into log_, which has to stay unchanged while they are used. Clock records
    // share the queue of the inputs to keep their order among them.
    for (const ReplayLog::Record& r : seg.records) {
        if (ReplayLog::IsInput(r.kind) || r.kind == Kind::Clock)
            inputs_.push_back(&r);
        else if (r.kind == Kind::Show)
            shows_.push_back(&r);
        else if (r.kind == Kind::Ask)
            asks_[r.name].push_back(&r);
        else if (r.kind == Kind::Check)
            checks_.push_back(&r);
        else if (r.kind == Kind::Saved)
            onDisk_.push_back(&r);
    }
    if (st.inFrame) {
        // Built at the start of the next frame, as the run did.
        rt.screens.LoadAsync(Layout::kScreenGamePlay)->allowSceneActivation = true;
    } else {
        s.StartGamePlay();
    }
    begun_ = true;
}

void Player::EndSession() {
    session_.reset();
}

// Says why `next` cannot have started from the game as it stands, or nothing if it can. The
// settings are compared whatever the next run is, the board just for a resumed one.
std::optional<std::string> Player::Mismatch(const ReplayLog::Segment& next,
                                            const std::vector<ReplayLog::Setting>* before) {
    Runtime& rt = session_->rt();
    if (auto key = FirstDifference(Snapshot(rt.store()), next.start.store, before))
        return "its setting \"" + *key + "\" is not as the run before left it";
    if (!next.start.resumed) return std::nullopt;
    std::optional<std::vector<DataBall>> found;
    if (next.start.board) {
        std::string error;
        auto records = SavedBoard::Read(*next.start.board, &error);
        if (error.empty()) found = std::move(records);
    }
    // The file was written in the background: it holds the board the log last saw there or a later
    // one (before any, what the run began with).
    bool known =
        saved_.empty() &&
        (found ? Seg().start.board && *found == SavedBoard::Read(*Seg().start.board) : !Seg().start.board);
    // Once the run has saved a board, the next one must begin with one of those still in saved_;
    // having none no longer fits.
    for (const auto& b : saved_)
        known = known || (found && *found == b.picture);
    if (!known) return std::string("its saved board is none the run before saved");
    return std::nullopt;
}

// Lets the game run on past its log, up to kCatchUpFrames frames, until the next run's start fits;
// if it fits at once no frame is played. No records cover these frames, so catchingUp_ silences
// the checks that would miss them.
bool Player::CatchUp(const ReplayLog::Segment& next) {
    catchingUp_ = true;
    // A frame's settings are written one by one: a kill between two writes leaves the next run some
    // of that frame's values and the frame before's others (the log's own last frame too: a kill
    // while its input acted).
    std::optional<std::string> why = Mismatch(next, beforeLast_ ? &*beforeLast_ : nullptr);
    beforeLast_.reset();
    for (int i = 0; why && i < kCatchUpFrames && !failure_; ++i) {
        auto before = Snapshot(session_->rt().store());
        session_->Frame();
        // With `before`, a setting may have its value from either side of the frame: if the frame
        // moves one from 4 to 5, a next run holding 4 or 5 fits.
        why = Mismatch(next, &before);
    }
    catchingUp_ = false;
    if (!why) return true;
    Fail(next.start.frame + 1,
         "the run that takes the game up again does not follow the one before: " + *why);
    return false;
}

// Plays one frame, first crossing into the next run if this one is played out. False means
// finished or failed, and failure_ tells which. The loop runs again after Begin, as the new run
// may have no frames.
bool Player::Step() {
    if (finished_ || failure_) return false;
    if (!begun_) Begin(0);
    for (;;) {
        Runtime& rt = session_->rt();
        const int64_t f = rt.time.frameCount + 1;
        if (f <= Seg().end.frame) break;
        // This run is played out: what the log says it ended at must be what it did end at.
        const ReplayLog::Result& claim = Seg().end;
        // A cut run's ending is not compared. Otherwise the claim is held against figures_, which
        // FrameEnded stops updating once the game is over.
        if (!Seg().cut && (figures_.score != claim.score || figures_.level != claim.level ||
                           figures_.maxBallID != claim.maxBallID))
            Fail(claim.frame, "the log ends this run at score " + std::to_string(claim.score) + ", level " +
                                  std::to_string(claim.level) + ", highest number " +
                                  std::to_string(claim.maxBallID) + "; playing it gives " +
                                  std::to_string(figures_.score) + ", " + std::to_string(figures_.level) +
                                  ", " + std::to_string(figures_.maxBallID));
        for (; next_ < inputs_.size(); ++next_)
            Fail(inputs_[next_]->frame, "the log has an input the game never reached");
        if (!shows_.empty())
            Fail(shows_.front()->frame, "the log answers an advertisement the game never asked for");
        for (auto& [topic, q] : asks_)
            if (!q.empty())
                Fail(q.front()->frame, "the log answers a question on " + topic + " the game never asked");
        if (!checks_.empty())
            Fail(checks_.front()->frame, "the log's game changes where the replay's does not");
        if (failure_) return false;
        if (segment_ + 1 >= log_.segments.size()) {
            finished_ = true;
            return false;
        }
        const ReplayLog::Segment& next = log_.segments[segment_ + 1];
        if (!CatchUp(next)) return false;
        // The app is closed (as a kill would: nothing more is written) and opened again.
        EndSession();
        Begin(segment_ + 1);
    }
    Runtime& rt = session_->rt();
    const int64_t f = rt.time.frameCount + 1;
    // A kill may come after the last input was written but before it acted: the next run may have
    // found the game as it stood before that frame.
    if (Seg().cut && segment_ + 1 < log_.segments.size() && !Seg().records.empty() &&
        f == Seg().records.back().frame && !Mismatch(log_.segments[segment_ + 1])) {
        EndSession();
        Begin(segment_ + 1);
        return Step();
    }
    // Names left from presses that were not dispatched must not be matched with this frame's.
    downs_.clear();
    // Needs the inputs in frame order: one for a frame already gone would stop the loop for good
    // and be reported when the run is over.
    for (; next_ < inputs_.size() && inputs_[next_]->frame == f; ++next_) {
        const ReplayLog::Record& r = *inputs_[next_];
        // Clock changes and records marked `before` act now, outside the frame; the rest wait in
        // the runtime's queue for the frame.
        if (r.kind == Kind::Clock || r.before)
            RunBefore(r);
        else
            Queue(r);
    }
    if (failure_) return false;
    if (f == Seg().end.frame && segment_ + 1 < log_.segments.size()) beforeLast_ = Snapshot(rt.store());
    session_->Frame();
    ++played_;
    return !failure_;
}

void Player::Run() {
    while (Step()) {
    }
}

void Player::RunBefore(const ReplayLog::Record& r) {
    if (r.kind == Kind::Clock) {
        session_->SetWallClock(Clock::TimePoint(
            std::chrono::duration_cast<Clock::TimePoint::duration>(std::chrono::nanoseconds(r.value))));
    } else if (r.kind == Kind::Ad) {
        AdClosed(r);
    } else if (r.kind == Kind::Op) {
        if (r.name == "restart" && Gamecontroll::instance)
            Gamecontroll::instance->Restart();
        else
            Fail(r.frame, "the log performs '" + r.name + "', which this game cannot");
    } else {
        Fail(r.frame, std::string("the log has a '") + ReplayLog::KindCode(r.kind) + "' before its frame");
    }
}

void Player::Queue(const ReplayLog::Record& r) {
    Runtime& rt = session_->rt();
    if (r.kind == Kind::Ad) {
        // A queued call keeps the closing in its place among the frame's other inputs. Holding r
        // by reference works because it lives in log_.
        InputEvent e{InputEvent::Type::Call, {}};
        e.call = [this, &r] { AdClosed(r); };
        rt.Queue(std::move(e));
        return;
    }
    if (r.kind == Kind::Op) {
        Fail(r.frame, "the log performs an operation inside a frame");
        return;
    }
    if (r.kind == Kind::Down) downs_.push_back(r.name);
    rt.Queue(ToEvent(r));
}

void Player::RunAction(Action& action) {
    // Runs a copy: the action sits in requests_, and if it asks for another advertisement, ShowAd
    // grows that vector and may move the original away while it runs.
    Action a = action;
    if (a) a();
}

void Player::AdClosed(const ReplayLog::Record& r) {
    Runtime& rt = session_->rt();
    if (r.flag) {
        if (!rt.held(Hold::Advertisement))
            Fail(r.frame, "the log closes an advertisement the game is not showing");
        rt.SendPause(false, Hold::Advertisement);
    }
    if (r.outcome == Outcome::None) return;
    if (r.count < 1 || r.count > static_cast<int64_t>(requests_.size())) {
        Fail(r.frame, std::string("the log answers a ") + ReplayLog::AdKindName(r.ad) +
                          " advertisement request the game never made");
        return;
    }
    // Requests are counted from 1 within a run, so count 3 is requests_[2].
    Shown& s = requests_[static_cast<size_t>(r.count - 1)];
    RunAction(r.outcome == Outcome::Rewarded ? s.onRewarded : s.onClosed);
}

// ---- the journal: what the game asks while it is replayed ----

void Player::Dispatching(Runtime& rt, const InputEvent& e) {
    // Checks that a press lands on the object it hit in the log. `canvas` is read without a test
    // since ToEvent sets it for pointer records.
    if (e.type != InputEvent::Type::PointerDown || downs_.empty()) return;
    std::string logged = downs_.front();
    downs_.pop_front();
    Object* target = UiInput::PressTarget(rt.scene, *e.canvas);
    std::string here = target ? target->name.str() : std::string();
    if (here != logged)
        Fail(rt.time.frameCount, "the press at (" + std::to_string(e.canvas->x) + ", " +
                                     std::to_string(e.canvas->y) + ") goes to " +
                                     (here.empty() ? "nothing" : "'" + here + "'") + ", not to " +
                                     (logged.empty() ? "nothing" : "'" + logged + "'") + " as in the log");
}

void Player::FrameEnded(Runtime& rt) {
    const int64_t f = rt.time.frameCount;
    uint32_t digest = StateDigest();
    bool changed = !digestKnown_ || digest != digest_;
    digestKnown_ = true;
    digest_ = digest;
    // A kill may have cut the log's last frame short: what it did there was not all written.
    const bool lastCut = Seg().cut && !Seg().records.empty() && f >= Seg().records.back().frame;
    if (lastCut) {
        while (!checks_.empty() && checks_.front()->frame <= f)
            checks_.pop_front();
    } else if (changed && !catchingUp_) {
        // The log has a check just for the frames where the digest changes: if it holds from 11 to
        // 14 and moves at 15, a check at 12 is as wrong as none at 15.
        if (checks_.empty() || checks_.front()->frame != f)
            Fail(f, "the game changes here where the log's did not");
        else if (checks_.front()->digest != digest)
            Fail(f, "the game stands here at " + ReplayLog::DigestText(digest) + ", the log's at " +
                        ReplayLog::DigestText(checks_.front()->digest));
        if (!checks_.empty() && checks_.front()->frame == f) checks_.pop_front();
    } else if (!catchingUp_ && !checks_.empty() && checks_.front()->frame == f) {
        Fail(f, "the log's game changes here; the replay's does not");
        checks_.pop_front();
    }
    // The boards handed to the file, and which of them the log says it held.
    if (DataControll* data = DataControll::instance.get()) {
        const int loads = rt.screens.loadCount();
        // Board writes are numbered from 1 again with a new load of the screen, so a picture is
        // known by load and number together.
        if (loads != savedLoads_) savedLoads_ = loads, savedCount_ = 0;
        while (savedCount_ < data->boardWrites())
            saved_.push_back({loads, ++savedCount_, DataControll::BoardPicture()});
    }
    for (; !onDisk_.empty() && onDisk_.front()->frame == f; onDisk_.pop_front()) {
        const long long n = onDisk_.front()->value;
        if (n > savedCount_) {
            Fail(f, "the log says the board file held a board the game had not saved");
            break;
        }
        // Write n is on disk, so older pictures can no longer be what the next run finds: of 3, 4
        // and 5, a record of 4 drops 3. The last picture is kept in any case.
        while (saved_.size() > 1 && (saved_.front().loads != savedLoads_ || saved_.front().n < n))
            saved_.pop_front();
    }
    // The frame that ends the game is still read; after it the figures stay as they are.
    if (!over_) {
        figures_ = CurrentFigures();
        over_ = GameOver();
    }
}

int Player::Ask(const char* topic, const std::function<int()>& live) {
    const int64_t f = session_ ? session_->rt().time.frameCount : 0;
    // Counts the questions on a topic from 1. An answer holds until the number of the next one:
    // with answers at 1 and 4, questions 1 to 3 get the first and question 4 the second.
    int64_t n = ++askCount_[topic];
    auto& q = asks_[topic];
    if (!q.empty() && q.front()->count == n) {
        if (q.front()->frame != f && !catchingUp_)
            Fail(f, std::string("the game asks about ") + topic + " at another moment than in the log");
        askValue_[topic] = static_cast<int>(q.front()->value);
        q.pop_front();
    } else if (!askValue_.count(topic)) {
        // Past the log (catching up) the world answers as it last did; before it, not at all.
        if (!catchingUp_)
            Fail(f, std::string("the game asks about ") + topic + ", which the log never answers");
        return live();
    }
    return askValue_[topic];
}

// Answers a request as the log did. On each path the callbacks go into requests_, shown or not,
// because later Ad records name a request by its position.
bool Player::ShowAd(ReplayLog::AdKind kind, Action onRewarded, Action onClosed, const AdRequest&) {
    Runtime& rt = session_->rt();
    const int64_t f = rt.time.frameCount;
    if (shows_.empty() && Seg().cut && next_ >= inputs_.size()) {
        // The log was cut by a kill while this request was answered: it was on screen (holding the
        // game) when the app went. What the app left on disk shows no more of the game.
        requests_.push_back({std::move(onRewarded), std::move(onClosed)});
        rt.SendPause(true, Hold::Advertisement);
        return true;
    }
    if (shows_.empty() || shows_.front()->frame != f || shows_.front()->ad != kind) {
        // Past the log nothing more is shown; the game goes on as without an advertisement.
        if (!catchingUp_)
            Fail(f, std::string("the game asks for a ") + ReplayLog::AdKindName(kind) +
                        " advertisement here, which the log does not");
        requests_.push_back({std::move(onRewarded), std::move(onClosed)});
        RunAction(requests_.back().onClosed);
        return false;
    }
    const ReplayLog::Record& r = *shows_.front();
    shows_.pop_front();
    // Stored before its action runs, since that action may make the next request and the numbers
    // must follow the order of asking.
    requests_.push_back({std::move(onRewarded), std::move(onClosed)});
    if (r.flag && r.held) rt.SendPause(true, Hold::Advertisement);
    if (r.outcome != Outcome::None) {
        Shown& s = requests_.back();
        RunAction(r.outcome == Outcome::Rewarded ? s.onRewarded : s.onClosed);
    }
    return r.flag;
}

}  // namespace Replay
