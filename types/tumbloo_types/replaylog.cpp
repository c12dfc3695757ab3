/*
 * Writes replay logs as text and reads them back, one JSON value to a line: a head, then for each
 * segment its start, its records and its end. Writers and readers mirror each other by array
 * position or key, so a change to one layout has to be made on both sides. Readers check type,
 * size and range before a value is stored, and throw Fail at the first problem. Parse catches it,
 * adds the line number, and itself keeps the rules that span lines: frames do not run backwards
 * and segments are closed in order. In recover mode it also accepts a log that a kill cut short.
 */
#include "tumbloo_types/replaylog.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "tumbloo_types/jsondepth.h"

namespace ReplayLog {

namespace {
using json = nlohmann::json;

// Ties each kind to its code in the log. KindCode searches the table one way and ReadRecord the
// other, so codes must be unique and at most 8 bytes, the limit ReadRecord reads them with.
struct KindInfo {
    Kind kind;
    const char* code;
};
constexpr KindInfo kKinds[] = {
    {Kind::Down, "d"},  {Kind::Up, "u"},     {Kind::Move, "m"},      {Kind::Key, "k"},     {Kind::Text, "t"},
    {Kind::Pause, "p"}, {Kind::Resume, "r"}, {Kind::Resize, "z"},    {Kind::Slide, "sl"},  {Kind::Type, "ty"},
    {Kind::Ad, "ad"},   {Kind::Op, "op"},    {Kind::Clock, "clock"}, {Kind::Show, "show"}, {Kind::Ask, "ask"},
    {Kind::Check, "c"}, {Kind::Saved, "sv"},
};

constexpr float kMaxCoordinate = 100000;  // far outside any canvas, still a sane number
constexpr int kMaxScreen = 16384;
// The deepest line is a start: the outer object is 1, the segment 2, its store 3 and a setting's
// [type, value] 4.
constexpr size_t kMaxDepth = 4;  // a record nests no deeper than a segment's store

struct Fail {
    std::string why;
};

// Readers of one array element; each throws Fail with a plain reason.
const json& At(const json& a, size_t i) {
    // Indexing a const array past its end is undefined in the JSON library, so the size is tested
    // first.
    if (i >= a.size()) throw Fail{"has too few values"};
    return a[i];
}
// The limit counts bytes, not characters.
std::string Str(const json& a, size_t i, size_t limit = kMaxText) {
    const json& v = At(a, i);
    if (!v.is_string()) throw Fail{"value " + std::to_string(i) + " is not text"};
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > limit) throw Fail{"value " + std::to_string(i) + " is too long"};
    return s;
}
int64_t Int(const json& a, size_t i, int64_t lo, int64_t hi) {
    const json& v = At(a, i);
    if (!v.is_number_integer()) throw Fail{"value " + std::to_string(i) + " is not a whole number"};
    // An unsigned value above the signed range becomes INT64_MAX instead of wrapping to a
    // negative. The callers here pass at most INT64_MAX / 2 as the upper bound, so it then fails
    // the range test.
    int64_t x = v.is_number_unsigned() ? (v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                                              ? INT64_MAX
                                              : static_cast<int64_t>(v.get<uint64_t>()))
                                       : v.get<int64_t>();
    if (x < lo || x > hi) throw Fail{"value " + std::to_string(i) + " is out of range"};
    return x;
}
float Coord(const json& a, size_t i, float limit = kMaxCoordinate) {
    const json& v = At(a, i);
    if (!v.is_number()) throw Fail{"value " + std::to_string(i) + " is not a number"};
    // Range is tested on the double, before narrowing: 1e300 is refused here and does not reach
    // the float cast.
    double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > limit)
        throw Fail{"value " + std::to_string(i) + " is out of range"};
    return static_cast<float>(d);
}
bool Bool(const json& a, size_t i) {
    const json& v = At(a, i);
    if (!v.is_boolean()) throw Fail{"value " + std::to_string(i) + " is not true or false"};
    return v.get<bool>();
}
// Refuses surplus values as well as missing ones, so a record with a longer layout is not half
// understood.
void Exactly(const json& a, size_t n) {
    if (a.size() != n) throw Fail{"has " + std::to_string(a.size()) + " values, not " + std::to_string(n)};
}

// Takes back the words AdKindName writes; the two must agree, as must ReadOutcome and OutcomeName.
AdKind ReadAdKind(const std::string& s) {
    if (s == "interstitial") return AdKind::Interstitial;
    if (s == "rewarded") return AdKind::Rewarded;
    throw Fail{"names no kind of advertisement"};
}
Outcome ReadOutcome(const std::string& s) {
    if (s == "none") return Outcome::None;
    if (s == "closed") return Outcome::Closed;
    if (s == "rewarded") return Outcome::Rewarded;
    throw Fail{"names no outcome of an advertisement"};
}

// Frame and code fill slots 0 and 1, and the kind's own values follow from slot 2. A Down at frame
// 12 becomes [12, "d", x, y, name], the five values ReadRecord asks for.
json RecordJson(const Record& r) {
    json a = json::array({r.frame, KindCode(r.kind)});
    switch (r.kind) {
        case Kind::Down:
            a.push_back(r.x), a.push_back(r.y), a.push_back(r.name);
            break;
        case Kind::Up:
        case Kind::Move:
            a.push_back(r.x), a.push_back(r.y);
            break;
        case Kind::Key:
        case Kind::Text:
            a.push_back(r.name);
            break;
        case Kind::Pause:
        case Kind::Resume:
            break;
        case Kind::Resize:
            a.push_back(r.width), a.push_back(r.height);
            break;
        case Kind::Slide:
            a.push_back(r.name), a.push_back(r.x);
            break;
        case Kind::Type:
            a.push_back(r.name), a.push_back(r.text);
            break;
        case Kind::Ad:
            a.push_back(AdKindName(r.ad)), a.push_back(OutcomeName(r.outcome)), a.push_back(r.flag),
                a.push_back(r.before), a.push_back(r.count);
            break;
        case Kind::Op:
            a.push_back(r.name), a.push_back(r.before);
            break;
        // Both kinds carry one number in the same field but are read with different ranges: a
        // clock value may be negative, a saved one may not.
        case Kind::Clock:
        case Kind::Saved:
            a.push_back(r.value);
            break;
        case Kind::Show:
            a.push_back(AdKindName(r.ad)), a.push_back(r.flag), a.push_back(r.held),
                a.push_back(OutcomeName(r.outcome));
            break;
        case Kind::Ask:
            a.push_back(r.name), a.push_back(r.count), a.push_back(r.value);
            break;
        case Kind::Check:
            a.push_back(DigestText(r.digest));
            break;
    }
    return a;
}

// Frame and kind are read before the number of values is checked, since that number depends on the
// kind. Each case then checks the count before it reads its own slots.
Record ReadRecord(const json& a) {
    if (!a.is_array()) throw Fail{"is not a record"};
    Record r;
    r.frame = Int(a, 0, 0, INT64_MAX / 2);
    std::string code = Str(a, 1, 8);
    bool known = false;
    for (const auto& k : kKinds)
        if (code == k.code) r.kind = k.kind, known = true;
    if (!known) throw Fail{"has an unknown kind '" + code + "'"};
    switch (r.kind) {
        case Kind::Down:
            Exactly(a, 5), r.x = Coord(a, 2), r.y = Coord(a, 3), r.name = Str(a, 4);
            break;
        case Kind::Up:
        case Kind::Move:
            Exactly(a, 4), r.x = Coord(a, 2), r.y = Coord(a, 3);
            break;
        case Kind::Key:
        case Kind::Text:
            Exactly(a, 3), r.name = Str(a, 2);
            break;
        case Kind::Pause:
        case Kind::Resume:
            Exactly(a, 2);
            break;
        case Kind::Resize:
            Exactly(a, 4);
            r.width = static_cast<int>(Int(a, 2, 1, kMaxScreen));
            r.height = static_cast<int>(Int(a, 3, 1, kMaxScreen));
            break;
        case Kind::Slide:
            // The limit of 1 bounds the size of the value and the next line rules out negatives,
            // which leaves 0 to 1.
            Exactly(a, 4), r.name = Str(a, 2), r.x = Coord(a, 3, 1);
            if (r.x < 0) throw Fail{"sets a slider below 0"};
            break;
        case Kind::Type:
            Exactly(a, 4), r.name = Str(a, 2), r.text = Str(a, 3);
            break;
        case Kind::Ad:
            Exactly(a, 7);
            r.ad = ReadAdKind(Str(a, 2)), r.outcome = ReadOutcome(Str(a, 3)), r.flag = Bool(a, 4),
            r.before = Bool(a, 5), r.count = Int(a, 6, 0, INT64_MAX / 2);
            break;
        case Kind::Op:
            Exactly(a, 4), r.name = Str(a, 2), r.before = Bool(a, 3);
            break;
        case Kind::Clock:
            Exactly(a, 3), r.value = Int(a, 2, INT64_MIN / 2, INT64_MAX / 2);
            break;
        case Kind::Saved:
            Exactly(a, 3), r.value = Int(a, 2, 0, INT64_MAX / 2);
            break;
        case Kind::Show:
            Exactly(a, 6);
            r.ad = ReadAdKind(Str(a, 2)), r.flag = Bool(a, 3), r.held = Bool(a, 4),
            r.outcome = ReadOutcome(Str(a, 5));
            break;
        case Kind::Ask:
            Exactly(a, 5), r.name = Str(a, 2), r.count = Int(a, 3, 1, INT64_MAX / 2),
                           r.value = Int(a, 4, INT32_MIN, INT32_MAX);
            break;
        case Kind::Check: {
            Exactly(a, 3);
            std::string hex = Str(a, 2, 8);
            // Str has already refused more than eight bytes, so this catches the shorter ones.
            if (hex.size() != 8) throw Fail{"has a digest that is not eight hexadecimal digits"};
            uint32_t d = 0;
            // Each digit shifts the earlier ones up by four bits: in "0000002a" the 2 gives 2,
            // then the a gives 2 * 16 + 10 = 42. Capitals are refused, as DigestText writes lower
            // case.
            for (char c : hex) {
                int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (v < 0) throw Fail{"has a digest that is not eight hexadecimal digits"};
                d = d << 4 | static_cast<uint32_t>(v);
            }
            r.digest = d;
            break;
        }
    }
    return r;
}

// The letter keeps the type of the value, so ["i", 3] comes back as an int and ["f", 0.5] as a
// float without judging by how the number is written.
json SettingJson(const Setting& s) {
    if (auto* v = std::get_if<std::string>(&s.value)) return json::array({"s", *v});
    if (auto* v = std::get_if<int>(&s.value)) return json::array({"i", *v});
    return json::array({"f", std::get<float>(s.value)});
}

json StartJson(const Start& s) {
    // As a JSON object the store holds one value per key, the last one if a key repeats, and is
    // written in key order rather than in the order of s.store.
    json store = json::object();
    for (const Setting& e : s.store)
        store[e.key] = SettingJson(e);
    json j = {{"seed", s.seed},
              {"loads", s.loads},
              {"frame", s.frame},
              {"inFrame", s.inFrame},
              {"time", s.time},
              {"unscaled", s.unscaled},
              {"holds", s.holds},
              {"clockBase", s.clockBase},
              {"clockSeconds", s.clockSeconds},
              {"utcOffset", s.utcOffset},
              {"screen", {s.screenW, s.screenH}},
              {"storeDamaged", s.storeDamaged},
              {"resumed", s.resumed},
              {"store", store}};
    // Null says there is no board, which keeps that case apart from a board whose text is empty.
    j["board"] = s.board ? json(*s.board) : json(nullptr);
    return j;
}

// Looks the key up with find because operator[] on a const object requires the key to exist.
const json& Member(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) throw Fail{std::string("has no \"") + key + "\""};
    return *it;
}
double Seconds(const json& o, const char* key) {
    const json& v = Member(o, key);
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > 1e9)
        throw Fail{std::string("\"") + key + "\" is not a number of seconds"};
    return v.get<double>();
}
// Wraps the member in an array of one to reuse Int and its range check. A refusal therefore speaks
// of "value 0" and does not name the key; Flag works the same way.
int64_t Whole(const json& o, const char* key, int64_t lo, int64_t hi) {
    return Int(json::array({Member(o, key)}), 0, lo, hi);
}
bool Flag(const json& o, const char* key) {
    return Bool(json::array({Member(o, key)}), 0);
}

// Missing members are refused through Member, while members not named here are ignored.
Start ReadStart(const json& j) {
    if (!j.is_object()) throw Fail{"\"segment\" is not an object"};
    Start s;
    s.seed = static_cast<uint32_t>(Whole(j, "seed", 0, UINT32_MAX));
    s.loads = static_cast<int>(Whole(j, "loads", 1, INT32_MAX));
    // The quarter bound leaves room to add to the frame later without overflow, as Parse does when
    // it works out the first frame a record may have.
    s.frame = Whole(j, "frame", 0, INT64_MAX / 4);
    s.inFrame = Flag(j, "inFrame");
    s.time = Seconds(j, "time");
    s.unscaled = Seconds(j, "unscaled");
    s.holds = static_cast<unsigned>(Whole(j, "holds", 0, 3));
    s.clockBase = Whole(j, "clockBase", INT64_MIN / 2, INT64_MAX / 2);
    s.clockSeconds = Seconds(j, "clockSeconds");
    // In seconds: eighteen hours either way, or 64800.
    s.utcOffset = static_cast<int>(Whole(j, "utcOffset", -18 * 3600, 18 * 3600));
    const json& screen = Member(j, "screen");
    if (!screen.is_array()) throw Fail{"\"screen\" is not [width, height]"};
    Exactly(screen, 2);
    s.screenW = static_cast<int>(Int(screen, 0, 1, kMaxScreen));
    s.screenH = static_cast<int>(Int(screen, 1, 1, kMaxScreen));
    s.storeDamaged = Flag(j, "storeDamaged");
    s.resumed = Flag(j, "resumed");
    const json& store = Member(j, "store");
    if (!store.is_object()) throw Fail{"\"store\" is not an object"};
    if (store.size() > 4096) throw Fail{"\"store\" holds too many settings"};
    for (auto it = store.begin(); it != store.end(); ++it) {
        if (it.key().empty() || it.key().size() > 256)
            throw Fail{"a setting has a key that is empty or too long"};
        const json& e = it.value();
        if (!e.is_array()) throw Fail{"setting \"" + it.key() + "\" is not [type, value]"};
        Exactly(e, 2);
        std::string type = Str(e, 0, 1);
        // The branch for the type replaces this 0. Floats may reach 3.4e38, just inside the range
        // of a float, so the narrowed value stays finite.
        Setting set{it.key(), 0};
        if (type == "s")
            set.value = Str(e, 1, 1u << 16);
        else if (type == "i")
            set.value = static_cast<int>(Int(e, 1, INT32_MIN, INT32_MAX));
        else if (type == "f")
            set.value = Coord(e, 1, 3.4e38f);
        else
            throw Fail{"setting \"" + it.key() + "\" has an unknown type"};
        s.store.push_back(std::move(set));
    }
    const json& board = Member(j, "board");
    if (board.is_string()) {
        // The size is tested on a reference, so an overlong board is refused before it is copied.
        if (board.get_ref<const std::string&>().size() > kMaxBoard) throw Fail{"\"board\" is too long"};
        s.board = board.get<std::string>();
    } else if (!board.is_null()) {
        throw Fail{"\"board\" is neither text nor null"};
    }
    return s;
}

// Leaves out whether the segment was cut, which belongs to the segment and not to its result:
// Write adds that member and Parse reads it.
json ResultJson(const Result& r) {
    return {{"frame", r.frame},         {"score", r.score}, {"level", r.level},
            {"MaxBallID", r.maxBallID}, {"over", r.over},   {"best", r.best}};
}

Result ReadResult(const json& j) {
    if (!j.is_object()) throw Fail{"\"end\" is not an object"};
    Result r;
    r.frame = Whole(j, "frame", 0, INT64_MAX / 4);
    r.score = static_cast<int>(Whole(j, "score", 0, INT32_MAX));
    r.level = static_cast<int>(Whole(j, "level", 0, INT32_MAX));
    r.maxBallID = static_cast<int>(Whole(j, "MaxBallID", 0, INT32_MAX));
    r.over = Flag(j, "over");
    r.best = Flag(j, "best");
    return r;
}
}  // namespace

const char* KindCode(Kind k) {
    for (const auto& info : kKinds)
        if (info.kind == k) return info.code;
    // A kind missing from the table is written as "?", which ReadRecord refuses as unknown.
    return "?";
}

bool IsInput(Kind k) {
    // Names the kinds that are not input, so a new kind counts as input until it is listed here.
    return k != Kind::Clock && k != Kind::Show && k != Kind::Ask && k != Kind::Check && k != Kind::Saved;
}

const char* AdKindName(AdKind k) {
    return k == AdKind::Rewarded ? "rewarded" : "interstitial";
}
const char* OutcomeName(Outcome o) {
    return o == Outcome::Rewarded ? "rewarded" : o == Outcome::Closed ? "closed" : "none";
}

std::string DigestText(uint32_t digest) {
    static const char* hex = "0123456789abcdef";
    std::string s(8, '0');
    // Fills from the right, four bits at a time, over a string of zeros, so leading zeros stay: 42
    // gives "0000002a".
    for (int i = 7; i >= 0; --i, digest >>= 4)
        s[static_cast<size_t>(i)] = hex[digest & 15];
    return s;
}

// dump escapes line breaks inside text, so the newline added here is the one that ends the line.
// Parse relies on this to split the log and to spot a torn last line.
std::string Line(const Start& start) {
    return json({{"segment", StartJson(start)}}).dump() + '\n';
}
std::string Line(const Record& record) {
    return RecordJson(record).dump() + '\n';
}
std::string Line(const Result& end) {
    return json({{"end", ResultJson(end)}}).dump() + '\n';
}

std::string Write(const Log& log) {
    std::string out = json({{"tumbloo-replay", kFormat}, {"version", log.version}}).dump();
    out += '\n';
    for (const Segment& seg : log.segments) {
        out += Line(seg.start);
        for (const Record& r : seg.records)
            out += Line(r);
        // Built here rather than by Line, because a cut segment needs one more member in its end.
        json end = ResultJson(seg.end);
        // Its figures are from before a kill: a replay does not hold the game to them.
        if (seg.cut) end["cut"] = true;
        out += json({{"end", end}}).dump() + '\n';
    }
    return out;
}

std::optional<std::string> PeekVersion(const std::string& text) {
    size_t eol = text.find('\n');
    // Without a newline eol is npos, and min turns that into the whole text. Just the first line
    // is parsed and its format number is not looked at, so a log of another format can still tell
    // its version.
    json head = json::parse(text.substr(0, std::min(eol, text.size())), nullptr, false);
    if (head.is_discarded() || !head.is_object()) return std::nullopt;
    auto it = head.find("version");
    if (it == head.end() || !it->is_string() || it->get_ref<const std::string&>().size() > 64)
        return std::nullopt;
    return it->get<std::string>();
}

// Two flags carry the state from line to line: headRead once the head has been accepted, and ended
// once the current segment has an end line. Each line is handled as head, start, end or record, in
// that order of testing.
std::optional<Log> Parse(const std::string& text, std::string* error, bool recover) {
    int line = 0;
    auto fail = [&](const std::string& why) -> std::optional<Log> {
        if (error) *error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
        return std::nullopt;
    };
    if (text.size() > kMaxBytes) return fail("the log is larger than 1 MiB");
    Log log;
    bool headRead = false, ended = false;
    // Closes the segment in progress: it needs an end line after its last record, unless a kill cut
    // the log short and `recover` lets the records stand as far as they go.
    auto close = [&]() {
        if (log.segments.empty()) return;
        Segment& seg = log.segments.back();
        // A segment without records counts as reaching its start frame.
        int64_t last = seg.records.empty() ? seg.start.frame : seg.records.back().frame;
        if (!ended && !recover) throw Fail{"a segment has no end"};
        // Say an end was written at frame 100, records went on to 130, and then the game was
        // killed. Recovery moves the end to 130 and marks the segment cut; without recovery the
        // log is refused.
        if (!ended || seg.end.frame < last) {
            if (!recover) throw Fail{"records after the end of their segment"};
            seg.end.frame = std::max(seg.end.frame, last);
            seg.cut = true;
        }
    };
    size_t pos = 0;
    try {
        while (pos < text.size()) {
            size_t eol = text.find('\n', pos);
            const bool torn = eol == std::string::npos;
            if (torn) eol = text.size();
            std::string_view raw(text.data() + pos, eol - pos);
            // After a torn line this passes the end of the text, which stops the loop.
            pos = eol + 1;
            ++line;
            // Blank lines are skipped but have been counted, so reported numbers match the text.
            if (raw.empty()) continue;
            if (Json::NestedDeeperThan(raw, kMaxDepth)) throw Fail{"nested too deeply"};
            json v = json::parse(raw, nullptr, false);
            if (v.is_discarded()) {
                // A kill in the middle of a write leaves a last line without its end.
                if (torn && recover && headRead) break;
                throw Fail{"not JSON"};
            }
            if (!headRead) {
                if (!v.is_object() || !v.contains("tumbloo-replay")) throw Fail{"not a replay log"};
                const json& format = v["tumbloo-replay"];
                if (!format.is_number_integer() || format.get<int64_t>() != kFormat)
                    throw Fail{"a replay log of another format"};
                const json& version = Member(v, "version");
                if (!version.is_string() || version.get_ref<const std::string&>().size() > 64)
                    throw Fail{"\"version\" is not a short text"};
                log.version = version.get<std::string>();
                headRead = true;
                continue;
            }
            if (v.is_object() && v.contains("segment")) {
                // The previous segment is closed before the new one is added, since close works on
                // the last in the list. If it has no end, the error carries the line of this new
                // start.
                close();
                if (log.segments.size() >= kMaxSegments) throw Fail{"too many segments"};
                Start start = ReadStart(v["segment"]);
                log.segments.push_back({std::move(start), {}, {}});
                // Gives the segment a valid end frame before any end line is read; close builds on
                // it if none ever comes.
                log.segments.back().end.frame = log.segments.back().start.frame;
                ended = false;
                continue;
            }
            if (log.segments.empty()) throw Fail{"a record outside any segment"};
            Segment& seg = log.segments.back();
            if (v.is_object() && v.contains("end")) {
                // Written again as the game goes on: the last one holds.
                Result end = ReadResult(v["end"]);
                if (end.frame < seg.start.frame) throw Fail{"the segment ends before it begins"};
                if (end.frame - seg.start.frame > kMaxFrames)
                    throw Fail{"the segment is longer than six hours"};
                // An end may share its frame with the last record, but may not come before it.
                if (!seg.records.empty() && seg.records.back().frame > end.frame)
                    throw Fail{"the segment ends before its last record"};
                if (ended && end.frame < seg.end.frame) throw Fail{"the segment's end goes back in time"};
                seg.end = end;
                // Once set, the cut mark stays, even if a later end line lacks it.
                if (const auto& e = v["end"]; e.contains("cut")) seg.cut = seg.cut || Flag(e, "cut");
                ended = true;
                continue;
            }
            Record r = ReadRecord(v);
            // A record at the building frame itself is only possible when the frame built it, or
            // for a question the screen asks while it is built between two frames.
            int64_t first = seg.start.frame + (r.kind == Kind::Ask && !seg.start.inFrame ? 0 : 1);
            // After a start at frame 50, an Ask may carry 50 if the start was not inside a frame;
            // other records begin at 51.
            if (r.frame < first) throw Fail{"a record before its segment began"};
            // Equal frames pass, so one frame can hold several records.
            if (!seg.records.empty() && r.frame < seg.records.back().frame)
                throw Fail{"a record goes back in time"};
            // A record may follow an end line, as the game writes ends while it goes on. Whether a
            // newer end covers it is settled in close.
            if (ended && r.frame < seg.end.frame) throw Fail{"a record before its segment's last end"};
            if (r.frame - seg.start.frame > kMaxFrames)
                throw Fail{"a record more than six hours into its segment"};
            seg.records.push_back(std::move(r));
        }
        // The last segment has no following start to close it, so it is closed here, and a failure
        // now concerns no single line.
        line = 0;
        close();
    } catch (const Fail& f) {
        return fail(f.why);
    }
    line = 0;
    // Reached by an empty text and by one made up of blank lines.
    if (!headRead) return fail("the log is empty");
    if (log.segments.empty()) return fail("the log holds no game");
    return log;
}

}  // namespace ReplayLog
