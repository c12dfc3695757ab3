// The headless script: one command per line, played at 60 frames per second of game time.
//
//   wait S | tap NAME | key NAME | pause | resume | set KEY int|float|string VALUE
//   file NAME TEXT | dump | screenshot FILE | now YYYY-MM-DDTHH:MM:SS | net off|on | sync
//   slide NAME V | type NAME TEXT | drag NAME DX
//
// `set` and `file` lines before every other line are applied before the game starts. Every
// argument is checked when the script is read, so a bad line stops the run before it starts.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class Session;
class Renderer;

struct ScriptLine {
    int number = 0;
    std::string command;
    std::vector<std::string> args;  // split on spaces
    std::string rest;               // the text after the first argument (file, set string, type)
    double amount = 0;              // its number, checked: wait S, slide V, drag DX, set float
    std::chrono::system_clock::time_point when{};  // now
};

struct ScriptError {
    int line = 0;
    std::string message;
    std::string Text() const { return "script:" + std::to_string(line) + ": " + message; }
};

// Parses and checks every line; false with the first bad line. Never throws.
bool ParseScript(const std::string& text, std::vector<ScriptLine>* out, ScriptError* error);

class ScriptRunner {
  public:
    ScriptRunner(Session& session, std::ostream& out, Renderer* renderer = nullptr);
    // Applies the leading `set` and `file` lines; returns how many lines it took.
    bool ApplyLeading(const std::vector<ScriptLine>& lines, size_t* consumed, ScriptError* error);
    // Plays lines [from, end).
    bool Run(const std::vector<ScriptLine>& lines, size_t from, ScriptError* error);
    // One line; exposed for tests.
    bool Execute(const ScriptLine& line, ScriptError* error);

    // `sync` waits at most this long on the wall clock; the clock and the pause between looks are
    // replaceable so tests need not wait.
    double syncLimitSeconds = 30;
    std::function<double()> wallSeconds;
    std::function<void()> idle;

  private:
    bool Sync(const ScriptLine& l, ScriptError* error);
    Session& session_;
    std::ostream& out_;
    Renderer* renderer_;
};

// Presses and releases at the centre of the object named `name` (whatever is on top there gets
// the press) and runs one frame. False when no object bears the name.
bool TapNamed(Session& session, const std::string& name);
