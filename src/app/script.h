// The headless script: one command per line, played at 60 frames per second of game time.
//
//   wait S | tap NAME | key NAME | pause | resume | set KEY int|float|string VALUE
//   file NAME TEXT | dump | screenshot FILE
//
// `set` and `file` lines before every other line are applied before the game starts.
#pragma once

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
    std::string rest;               // everything after the first argument (for `file` and `set` strings)
};

struct ScriptError {
    int line = 0;
    std::string message;
    std::string Text() const { return "script:" + std::to_string(line) + ": " + message; }
};

// Parses and checks the syntax of every line; false with the first bad line.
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

  private:
    Session& session_;
    std::ostream& out_;
    Renderer* renderer_;
};

// Presses and releases at the centre of the object named `name` (whatever is on top there gets
// the press) and runs one frame. False when no object bears the name.
bool TapNamed(Session& session, const std::string& name);
