// The replay log of one game: what a game started from and everything that reached it from outside,
// frame by frame, so that playing the same inputs at 60 frames per second gives the same game. The
// game writes it, `tumbloo --replay` plays it, and tumbloo-server verifies scores with it, so all
// three read it through this one definition.
//
// Text, one JSON value per line:
//
//   {"tumbloo-replay":1,"version":"0.1.0"}
//   {"segment":{...}}          one per run of the app the game was played in (a resumed game has more)
//   [frame,"kind",...]         the segment's records, in the order they happened
//   {"end":{...}}              where the segment stops and what the game stood at (the last one holds)
//
// Records (x, y in canvas units of the 1080 x 1920 reference canvas):
//
//   [f,"d",x,y,"handler"]  pointer pressed; the control that took it ("" for none)
//   [f,"u",x,y] [f,"m",x,y]  pointer released / dragged
//   [f,"k","escape"]  key     [f,"t","text"]  typed text     [f,"p"] [f,"r"]  app paused / back
//   [f,"z",w,h]  window resized     [f,"sl","name",v]  slider set     [f,"ty","name","text"]  text entered
//   [f,"ad","rewarded","rewarded"|"closed"|"none",holdOff,before,n]  an advertisement closed; the
//       action that ran is the one the n-th request of the run gave (0: none)
//   [f,"op","restart",before]  an operation the bot performs directly
//   [f,"clock",ns]  the wall clock the game reads was set (before the frame)
//   [f,"show","interstitial"|"rewarded",shown,held,"none"|"closed"|"rewarded"]  an advertisement asked for
//   [f,"ask","topic",n,value]  the n-th question on `topic` was answered `value` (only changes are written)
//   [f,"c","89abcdef"]  the game's state changed in this frame to this digest
//   [f,"sv",n]  by the end of this frame the saved board file held the n-th board this play screen
//       handed to it (it is written in the background, so it may lag)
//
// The input records run in the frame's input step in their order; "before" ones, and "clock", run
// just before their frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ReplayLog {

inline constexpr int kFormat = 1;
inline constexpr size_t kMaxBytes = 1u << 20;           // a longer log is refused
inline constexpr int64_t kMaxFrames = 6LL * 3600 * 60;  // six hours of one run of the app
inline constexpr size_t kMaxSegments = 64;
inline constexpr size_t kMaxText = 1024;       // names, typed text, topics
inline constexpr size_t kMaxBoard = 1u << 16;  // the saved board file a resumed run read
// The longest a server plays one log before it gives up: a game waits at least this long for the
// answer.
inline constexpr double kVerifySeconds = 60;

enum class Kind {
    Down,
    Up,
    Move,
    Key,
    Text,
    Pause,
    Resume,
    Resize,
    Slide,
    Type,
    Ad,
    Op,
    Clock,
    Show,
    Ask,
    Check,
    Saved,
};
const char* KindCode(Kind k);
// Input records go through the frame's input step (or just before the frame).
bool IsInput(Kind k);

enum class AdKind { Interstitial, Rewarded };
enum class Outcome { None, Closed, Rewarded };
const char* AdKindName(AdKind k);
const char* OutcomeName(Outcome o);

struct Record {
    int64_t frame = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;  // Down, Up, Move; Slide: x is the value
    int width = 0, height = 0;
    std::string name;  // Down: handler; Key; Text: the text; Slide, Type: the control; Op; Ask: topic
    std::string text;  // Type: the text
    AdKind ad = AdKind::Interstitial;
    Outcome outcome = Outcome::None;
    bool flag = false;    // Show: shown; Ad: the advertisement's hold on game time ended
    bool held = false;    // Show: game time was held by it
    bool before = false;  // Ad, Op: just before the frame rather than in its input step
    int64_t count = 0;    // Ask: the question's number; Ad: the request whose action ran
    int64_t value = 0;    // Ask: the answer; Clock: nanoseconds since 1970; Saved: the board's number
    uint32_t digest = 0;  // Check
};

// A stored setting as the game's settings store holds it.
struct Setting {
    std::string key;
    std::variant<std::string, int, float> value;
    bool operator==(const Setting&) const = default;
};

// Where a run of the app took up the game: the moment the play screen was built.
struct Start {
    uint32_t seed = 0;     // the run's random seed
    int loads = 0;         // screens built in the run so far, this one included
    int64_t frame = 0;     // frame counter before the frame that built it (or when it was built)
    bool inFrame = false;  // built at the start of frame `frame` + 1, not between two frames
    double time = 0;       // game seconds, unscaled seconds: as `frame` left them
    double unscaled = 0;
    unsigned holds = 0;       // why game time stood still
    int64_t clockBase = 0;    // the wall clock: set to this (ns since 1970) ...
    double clockSeconds = 0;  // ... and moved on by this many frame seconds since
    int utcOffset = 0;        // seconds east of UTC of the local time the calendar reads
    int screenW = 540, screenH = 960;
    bool storeDamaged = false;         // the settings could not be read and started empty
    bool resumed = false;              // the game was under way: it came back from the saved board
    std::vector<Setting> store;        // every stored setting, sorted by key
    std::optional<std::string> board;  // the saved board file as this run read it
};

struct Result {
    int64_t frame = 0;  // the last frame of the segment
    int score = 0;
    int level = 0;
    int maxBallID = 0;
    bool over = false;  // the game ended (game over)
    bool best = false;  // it beat the best score stored when it began
};

struct Segment {
    Start start;
    std::vector<Record> records;
    Result end;
    bool cut = false;  // read back after a kill: its records go past its last end line
};

struct Log {
    std::string version;  // the game's version
    std::vector<Segment> segments;
};

std::string Write(const Log& log);
// One line of the log (with its newline), for appending as the game goes on.
std::string Line(const Start& start);
std::string Line(const Record& record);
std::string Line(const Result& end);
// Reads a whole log; nothing, with the line and the reason in `error`, when it is not one. Every
// value is checked against the limits above, so a log that parses can be played without surprises.
// An end line may come again as the game goes on (the last one holds). `recover` also takes a log a
// kill cut short, as the game left it on disk: a torn last line is dropped and a segment runs to its
// last record.
std::optional<Log> Parse(const std::string& text, std::string* error, bool recover = false);
// Only the version from the first line (a log of another version is refused before it is read).
std::optional<std::string> PeekVersion(const std::string& text);

// The digest of the game state as eight lower-case hexadecimal digits, and back.
std::string DigestText(uint32_t digest);

}  // namespace ReplayLog
