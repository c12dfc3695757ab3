// The replay log's text: what is written reads back the same, and what is not a log says why.
#include <gtest/gtest.h>

#include "tumbloo_types/replaylog.h"

namespace {
using namespace ReplayLog;

// Sets only what every record has; the other fields keep their defaults until the caller fills
// those its kind uses.
Record Rec(int64_t frame, Kind kind) {
    Record r;
    r.frame = frame;
    r.kind = kind;
    return r;
}

// One segment holding a record of every kind.
Log EveryKind() {
    // Frames must never go back within a segment: the start is at 8, the records run from 9 to 16
    // and the end is at 20. Tests below rely on these frames and on the order of the records.
    Log log;
    log.version = "1.2.3";
    Segment seg;
    // Above the largest signed 32-bit value, 2147483647, so reading the seed as a signed int would
    // show.
    seg.start.seed = 4000000000u;
    seg.start.loads = 2;
    seg.start.frame = 8;
    seg.start.inFrame = true;
    seg.start.time = 0.1 + 0.2;  // not a short decimal: must come back to the bit
    seg.start.unscaled = 1.0 / 3.0;
    seg.start.holds = 1;
    // Beyond 2^53, where a double no longer holds every integer: passing through one would round
    // this value and fail the comparison.
    seg.start.clockBase = 1798072246999351070;
    seg.start.clockSeconds = 0.13333333333333333;
    seg.start.utcOffset = -5 * 3600;
    seg.start.screenW = 1080, seg.start.screenH = 2340;
    seg.start.resumed = true;
    // One float, one integer and one string, because a setting must come back with its type as
    // well as its value.
    seg.start.store = {{"diamon", 75.3f}, {"score", 120}, {"tut", std::string("tut")}};
    seg.start.board = R"({"balls":[{"IDBall":3,"IDColum":0,"IDrow":1}]})";
    Record d = Rec(9, Kind::Down);
    // -420.125 is exact in binary while 1e-3f is not, so the second needs enough digits written to
    // return to the same float.
    d.x = -420.125f, d.y = 1e-3f, d.name = "column-0";
    Record u = Rec(9, Kind::Up);
    u.x = -420.125f, u.y = 1e-3f;
    Record m = Rec(10, Kind::Move);
    m.x = 3, m.y = 4;
    Record k = Rec(10, Kind::Key);
    k.name = "escape";
    Record t = Rec(11, Kind::Text);
    // The quotes need escaping inside the JSON line, and the accented letter takes more than one
    // byte.
    t.name = "Zoë \"quoted\"";
    Record z = Rec(12, Kind::Resize);
    z.width = 800, z.height = 600;
    Record sl = Rec(12, Kind::Slide);
    sl.name = "music-slider", sl.x = 0.25f;
    Record ty = Rec(13, Kind::Type);
    ty.name = "name-field", ty.text = "Ann";
    Record ad = Rec(14, Kind::Ad);
    ad.ad = AdKind::Rewarded, ad.outcome = Outcome::Rewarded, ad.flag = true, ad.count = 2;
    Record op = Rec(15, Kind::Op);
    op.name = "restart", op.before = true;
    Record clock = Rec(15, Kind::Clock);
    clock.value = -5;
    Record show = Rec(16, Kind::Show);
    show.ad = AdKind::Interstitial, show.flag = false, show.outcome = Outcome::Closed;
    Record ask = Rec(16, Kind::Ask);
    ask.name = "levelconditional", ask.count = 3, ask.value = -17;
    Record c = Rec(16, Kind::Check);
    c.digest = 0x0badf00d;
    // Records sharing a frame are allowed and keep their order, as the press and release at 9 do.
    // Pause and Resume carry nothing beyond their frame, so they are built in place.
    seg.records = {d,  u,     m,    k,   t, Rec(11, Kind::Pause), Rec(11, Kind::Resume), z, sl, ty, ad,
                   op, clock, show, ask, c};
    seg.end = {20, 300, 9, 9, true, true};
    log.segments.push_back(seg);
    Segment second = seg;
    second.start.frame = 30;
    // Moves the copied records past the new start at 30: the first goes from 9 to 39, the last
    // from 16 to 46, still before the end at 50.
    for (auto& r : second.records)
        r.frame += 30;
    second.end.frame = 50;
    // Leaves one segment without a board, to cover the optional field both present and absent.
    second.start.board.reset();
    log.segments.push_back(second);
    return log;
}

std::string Head() {
    return "{\"tumbloo-replay\":1,\"version\":\"1.2.3\"}\n";
}
// Uses the real writer for the start line, so the hand-written records below follow a valid
// segment. With the default start of 8, a record at 9 is accepted.
std::string SegmentLine(int64_t frame = 8) {
    Log log = EveryKind();
    log.segments[0].start.frame = frame;
    return Line(log.segments[0].start);
}
}  // namespace

TEST(ReplayLogText, WhatIsWrittenReadsBackTheSame) {
    Log log = EveryKind();
    std::string text = Write(log);
    std::string error;
    auto back = Parse(text, &error);
    ASSERT_TRUE(back) << error;
    // Comparing the two texts covers every field the writer puts out, but a field it dropped would
    // be missing from both. The direct checks below catch that for the values they name.
    EXPECT_EQ(Write(*back), text);
    EXPECT_EQ(back->version, "1.2.3");
    ASSERT_EQ(back->segments.size(), 2u);
    const Start& s = back->segments[0].start;
    // Exact equality is meant here: a tolerance would hide a lost last bit, and a replay has to
    // start from the same time.
    EXPECT_EQ(s.time, 0.1 + 0.2);
    EXPECT_EQ(s.unscaled, 1.0 / 3.0);
    EXPECT_EQ(s.clockBase, 1798072246999351070);
    EXPECT_EQ(s.store, log.segments[0].start.store);
    EXPECT_EQ(back->segments[0].records[0].x, -420.125f);
    EXPECT_EQ(back->segments[0].records[4].name, "Zoë \"quoted\"");
    // A missing board must stay missing and not turn into an empty string.
    EXPECT_FALSE(back->segments[1].start.board);
    EXPECT_EQ(PeekVersion(text), "1.2.3");

    // A screen built between two frames asks its questions at the building frame.
    Log between = EveryKind();
    // Only the first segment is kept. With inFrame false, a question at frame 8, the start's own
    // frame, is valid; it goes in at the front because the records after it begin at 9.
    between.segments.resize(1);
    between.segments[0].start.inFrame = false;
    Record ask = Rec(8, Kind::Ask);
    ask.name = "levelconditional", ask.count = 1, ask.value = 2;
    between.segments[0].records.insert(between.segments[0].records.begin(), ask);
    back = Parse(Write(between), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->segments[0].records.front().kind, Kind::Ask);
}

TEST(ReplayLogText, WhatIsNotALogSaysWhy) {
    const std::string head = Head(), seg = SegmentLine(),
                      end =
                          "{\"end\":{\"frame\":20,\"score\":1,\"level\":1,\"MaxBallID\":1,\"over\":false,"
                          "\"best\":false}}\n";
    // The reason is only a part of the expected message. Most texts take a valid log and break one
    // rule: a record at 25 lies past the end at 20, 12 followed by 11 goes back, and 1e300 fits a
    // double but not a float.
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "empty"},
        {"hello\n", "line 1: not JSON"},
        {"{\"tumbloo-replay\":2,\"version\":\"1\"}\n", "another format"},
        {head, "holds no game"},
        {head + seg, "has no end"},
        {head + "[9,\"d\",1,2,\"x\"]\n", "line 2: a record outside any segment"},
        {head + seg + "[9,\"zz\"]\n" + end, "line 3: has an unknown kind 'zz'"},
        {head + seg + "[9,\"d\",1,2]\n" + end, "has 4 values, not 5"},
        {head + seg + "[9,\"d\",1e300,2,\"x\"]\n" + end, "out of range"},
        {head + seg + "[9,\"d\",\"1\",2,\"x\"]\n" + end, "not a number"},
        {head + seg + "[8,\"p\"]\n" + end, "a record before its segment began"},
        {head + seg + "[12,\"p\"]\n[11,\"p\"]\n" + end, "goes back in time"},
        {head + seg + "[25,\"p\"]\n" + end, "the segment ends before its last record"},
        {head + seg + "[9,\"c\",\"12345\"]\n" + end, "eight hexadecimal digits"},
        {head + seg + "[9,\"sl\",\"s\",1.5]\n" + end, "out of range"},
        {head + seg + "[9,\"show\",\"banner\",true,false,\"none\"]\n" + end,
         "names no kind of advertisement"},
        {head + seg + "[9,\"z\",0,600]\n" + end, "out of range"},
        {head + seg + "[[[[[[[[[[1]]]]]]]]]]\n", "nested too deeply"},
        {head + seg + "[99999999,\"p\"]\n" + end, "six hours"},
        {head + seg + end + "[30,\"p\"]\n", "records after the end of their segment"},
        {head + "{\"segment\":{\"seed\":1}}\n", "has no \"loads\""},
        {head + std::string(ReplayLog::kMaxBytes, ' '), "larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(Parse(c.text, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos)
            << "expected '" << c.reason << "', got '" << error << "'";
    }
}

TEST(ReplayLogText, ALogAKillCutShortIsReadAsFarAsItGoes) {
    // As the game leaves it: end lines written as it went, records after the last, a torn last line.
    std::string text =
        Head() + SegmentLine() +
        "[9,\"p\"]\n{\"end\":{\"frame\":10,\"score\":1,\"level\":1,\"MaxBallID\":1,\"over\":false,"
        "\"best\":false}}\n[11,\"r\"]\n{\"end\":{\"frame\":12,\"score\":2,\"level\":1,\"MaxBallID\":1,"
        "\"over\":false,\"best\":false}}\n[14,\"p\"]\n[15,\"d\",1,";
    std::string error;
    // The same text is refused by default; only the third argument lets Parse accept a log that
    // was cut short.
    EXPECT_FALSE(Parse(text, &error));
    auto log = Parse(text, &error, true);
    ASSERT_TRUE(log) << error;
    const Segment& seg = log->segments[0];
    // The records at 9, 11 and 14 stay, although end lines stand between them; the torn one at 15
    // is dropped.
    EXPECT_EQ(seg.records.size(), 3u);
    EXPECT_EQ(seg.end.frame, 14);  // as far as its records go
    EXPECT_EQ(seg.end.score, 2);   // the last end line's figures
    // The record at 14 follows the last end line, written at 12, so that line no longer closes the
    // segment.
    EXPECT_TRUE(seg.cut);
    // A segment whose last end line is its last line is whole, even if it was read after a kill.
    auto whole = Parse(Head() + SegmentLine() +
                           "[9,\"p\"]\n{\"end\":{\"frame\":12,\"score\":2,\"level\":1,"
                           "\"MaxBallID\":1,\"over\":false,\"best\":false}}\n",
                       &error, true);
    ASSERT_TRUE(whole) << error;
    EXPECT_FALSE(whole->segments[0].cut);
}
