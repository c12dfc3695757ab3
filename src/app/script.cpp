/*
 * Reads a text of one-command lines into checked records, then plays them against a live session.
 * Parsing stores the converted numbers and times in the record, so execution uses them without
 * testing again; what depends on the running game or its surroundings, such as whether a named
 * control exists, can still fail later. Input commands queue events and then run a frame, while
 * others act directly on the store, files, clock or services. The first error stops the parse or
 * the run and carries the script's line number.
 */
#include "app/script.h"

#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "app/dump.h"
#include "app/session.h"
#include "platform/files.h"
#include "platform/services.h"

namespace {
constexpr double kLongestWait = 24 * 60 * 60;  // a day of game time; longer is a mistake

// The whole word is a finite decimal number (no "inf", "nan", "1e999", hex, trailing text).
bool ParseFinite(const std::string& s, double* v) {
    // Parsed into a local, so `*v` keeps its value when the word is refused. from_chars ignores
    // the locale and reports 1e999 as out of range; the pointer test refuses "1.5s", where parsing
    // stops at the s.
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(d)) return false;
    *v = d;
    return true;
}
// Overflow is refused, not wrapped: 2147483648 gives an error code. A leading plus sign is refused
// too, since from_chars accepts only a minus.
bool ParseInt(const std::string& s, int* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// A safe file name: one path component, no way out of the data folder.
bool SafeFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}
// "2027-03-01T09:30:00", local time.
bool ParseNow(const std::string& s, std::chrono::system_clock::time_point* t) {
    // The length and the T rule out a missing part or a zone suffix; Clock::Parse then judges the
    // rest in its own form, with a space.
    if (s.size() != 19 || s[10] != 'T') return false;
    std::string spaced = s;
    spaced[10] = ' ';
    return Clock::Parse(spaced, t);
}
// The text after the first `skip` words of `raw` (one separating space removed), or "".
std::string After(const std::string& raw, size_t skip) {
    // `i` moves from word start to word end and finishes on the separator after the last skipped
    // word. Only that one character is dropped: `type box  hi` with skip 2 ends on index 8 and
    // gives " hi", its second space kept. A separator at the very end gives "".
    size_t i = raw.find_first_not_of(" \t");
    for (size_t w = 0; w < skip && i != std::string::npos; ++w) {
        i = raw.find_first_of(" \t", i);
        if (i == std::string::npos) return "";
        if (w + 1 < skip) i = raw.find_first_not_of(" \t", i);
    }
    return i == std::string::npos || i + 1 > raw.size() ? "" : raw.substr(i + 1);
}

// Checks one line's arguments; the message when it is bad, "" when it is good.
std::string Check(ScriptLine& line, const std::string& raw) {
    const std::string& c = line.command;
    const auto& a = line.args;
    size_t n = a.size();
    // An alias into the line: a number parsed through `d` is what Execute later reads as `amount`.
    double& d = line.amount;
    Key k;
    // Each branch tests the count before it reads an argument, so a short line gives a message and
    // not a read past the end.
    if (c == "wait") {
        if (n != 1 || !ParseFinite(a[0], &d) || d < 0 || d > kLongestWait)
            return "wait needs one number of seconds from 0 to 86400 (one day)";
    } else if (c == "tap") {
        if (n != 1) return "tap needs one control name";
    } else if (c == "key") {
        // The key is looked up only to check its name. The record has no field for it, so Execute
        // looks it up again.
        if (n != 1 || !KeyFromName(a[0], &k))
            return "key needs one of keypad-enter, a, escape, space, f1, return, backspace";
    } else if (c == "pause" || c == "resume" || c == "dump" || c == "sync") {
        if (n != 0) return c + " takes no argument";
    } else if (c == "set") {
        // Two arguments are enough at this point because `set KEY string` with no value stores an
        // empty string; int and float ask for exactly three below.
        if (n < 2) return "set needs KEY int|float|string VALUE";
        const std::string& type = a[1];
        // The value: everything after the type word (a string may hold spaces, or be empty).
        line.rest = After(raw, 3);
        int iv;
        if (type == "int") {
            if (n != 3 || !ParseInt(a[2], &iv)) return "set int needs a 32-bit integer value";
        } else if (type == "float") {
            // A finite double can still be too big for a float: 1e39 passes ParseFinite but
            // exceeds FLT_MAX, about 3.4e38, and the cast in Execute would then be undefined.
            if (n != 3 || !ParseFinite(a[2], &d) || std::abs(d) > FLT_MAX)
                return "set float needs a number a float can hold";
        } else if (type != "string") {
            return "set type must be int, float or string";
        }
    } else if (c == "file") {
        // A name alone passes and gives the file an empty text.
        if (n < 1 || !SafeFileName(a[0])) return "file needs a plain file name and its text";
        line.rest = After(raw, 2);
    } else if (c == "screenshot") {
        // The name is handed to the renderer as written, so it may be a path, unlike the name in
        // `file`.
        if (n != 1) return "screenshot needs one file name";
    } else if (c == "now") {
        if (n != 1 || !ParseNow(a[0], &line.when))
            return "now needs a date and time like 2027-03-01T09:30:00 (years 1678 to 2261)";
    } else if (c == "net") {
        if (n != 1 || (a[0] != "off" && a[0] != "on")) return "net needs off or on";
    } else if (c == "slide") {
        if (n != 2 || !ParseFinite(a[1], &d) || d < 0 || d > 1)
            return "slide needs a control name and a value from 0 to 1";
    } else if (c == "type") {
        if (n < 1) return "type needs a control name and the text";
        line.rest = After(raw, 2);
    } else if (c == "drag") {
        if (n != 2 || !ParseFinite(a[1], &d) || std::abs(d) > 10000)
            return "drag needs a control name and pixels from -10000 to 10000";
    } else {
        return "unknown command '" + c + "'";
    }
    return "";
}
}  // namespace

// Lines are appended to `out` without clearing it; after a failure it holds the good lines before
// the bad one. Blank and comment lines are counted as well, so an error's number matches the text
// as an editor shows it.
bool ParseScript(const std::string& text, std::vector<ScriptLine>* out, ScriptError* error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Windows line ends leave a carriage return here, which would otherwise end up in `rest`.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        // A # starts a comment only as the first visible character; later in a line it belongs to
        // an argument or the text.
        if (first == std::string::npos || raw[first] == '#') continue;
        ScriptLine line;
        line.number = number;
        std::istringstream words(raw.substr(first));
        words >> line.command;
        for (std::string w; words >> w;)
            line.args.push_back(w);
        // Cut from the raw line, not joined from the words, because `>>` loses the runs of spaces
        // between them. Check cuts it again for `set`, whose text begins one word later.
        line.rest = After(raw, 2);
        if (std::string why = Check(line, raw); !why.empty()) {
            *error = {number, why};
            return false;
        }
        out->push_back(std::move(line));
    }
    return true;
}

// The default clock is the steady one, so a change of the system time during a `sync` neither
// shortens nor stretches its limit.
ScriptRunner::ScriptRunner(Session& session, std::ostream& out, Renderer* renderer)
    : wallSeconds([] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }),
      idle([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }),
      session_(session),
      out_(out),
      renderer_(renderer) {}

// Stops at the first line of another kind and reports its index, the place for Run to start from.
// Later `set` and `file` lines are left for Run to execute in their turn. `consumed` is written
// only on success.
bool ScriptRunner::ApplyLeading(const std::vector<ScriptLine>& lines, size_t* consumed, ScriptError* error) {
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        const ScriptLine& l = lines[i];
        if (l.command != "set" && l.command != "file") break;
        if (!Execute(l, error)) return false;
    }
    *consumed = i;
    return true;
}

bool ScriptRunner::Run(const std::vector<ScriptLine>& lines, size_t from, ScriptError* error) {
    for (size_t i = from; i < lines.size(); ++i)
        if (!Execute(lines[i], error)) return false;
    return true;
}

bool TapNamed(Session& session, const std::string& name) {
    Runtime& rt = session.rt();
    Object* o = rt.scene.Find(name);
    if (!o) return false;
    // Pointer events carry pixels, so the world centre is converted first. Press and release are
    // queued at the same point, ahead of the single frame.
    Vec2 px = rt.view().ToPixels(o->WorldRect().center);
    rt.Queue({InputEvent::Type::PointerDown, px});
    rt.Queue({InputEvent::Type::PointerUp, px});
    session.Frame();
    return true;
}

bool ScriptRunner::Sync(const ScriptLine& l, ScriptError* error) {
    // Game time stands still: only the answers are let in, on the frame thread, as a frame would.
    Services& services = Services::Current();
    const double start = wallSeconds();
    for (;;) {
        // Poll comes before both tests, so answers already waiting count even with a limit of 0. A
        // replaced clock has to move on between looks, by itself or through `idle`, or the limit
        // is never reached.
        services.Poll();
        if (services.InFlight() == 0) return true;
        if (wallSeconds() - start >= syncLimitSeconds) {
            *error = {l.number, "sync: " + std::to_string(services.InFlight()) +
                                    " requests unanswered after " +
                                    std::to_string(static_cast<int>(syncLimitSeconds)) + " s"};
            return false;
        }
        idle();
    }
}

// Expects a line that passed Check: arguments are indexed without looking at their count, and an
// unknown command does nothing and returns true.
bool ScriptRunner::Execute(const ScriptLine& l, ScriptError* error) {
    Runtime& rt = session_.rt();
    auto bad = [&](const std::string& msg) {
        *error = {l.number, msg};
        return false;
    };
    const std::string& c = l.command;
    auto named = [&]() { return rt.scene.Find(l.args[0]); };
    if (c == "wait") {
        session_.Advance(l.amount);
    } else if (c == "tap") {
        if (!TapNamed(session_, l.args[0])) return bad("no control named '" + l.args[0] + "'");
    } else if (c == "key") {
        Key k = Key::Other;
        KeyFromName(l.args[0], &k);
        InputEvent e{InputEvent::Type::Key, {}};
        e.key = k;
        rt.Queue(e);
        session_.Frame();
    } else if (c == "pause" || c == "resume") {
        rt.Queue({c == "pause" ? InputEvent::Type::Pause : InputEvent::Type::Resume, {}});
        session_.Frame();
    } else if (c == "dump") {
        // Flushed at once, so a program reading the output through a pipe gets this state before
        // the next line is played.
        out_ << Dump::State().dump() << "\n" << std::flush;
    } else if (c == "set") {
        const std::string& key = l.args[0];
        const std::string& type = l.args[1];
        if (type == "int")
            rt.store().SetInt(key, std::stoi(l.args[2]));  // checked when read
        else if (type == "float")
            rt.store().SetFloat(key, static_cast<float>(l.amount));
        else
            rt.store().SetString(key, l.rest);
    } else if (c == "file") {
        std::string err;
        if (!Files::WriteAtomic(Paths::DataFile(l.args[0]), l.rest, &err))
            return bad("cannot write file: " + err);
    } else if (c == "screenshot") {
        // The renderer is optional in the constructor, so this can only be found out when the line
        // is played.
        if (!renderer_) return bad("screenshots need the drawing back end");
        std::string err;
        if (!renderer_->SavePng(rt.BuildFrame(), l.args[0], &err)) return bad("screenshot failed: " + err);
    } else if (c == "now") {
        // Refused when the session was given a clock from outside, since it then has no frame
        // clock of its own to move.
        if (!session_.SetWallClock(l.when)) return bad("now needs the headless wall clock");
    } else if (c == "net") {
        Services::Current().SetOnline(l.args[0] == "on");
    } else if (c == "sync") {
        return Sync(l, error);
    } else if (c == "slide") {
        Object* o = named();
        Slider* s = o ? o->GetComponentInChildren<Slider>() : nullptr;
        if (!s) return bad("no slider named '" + l.args[0] + "'");
        // A control that exists but is disabled or hidden gets its own message, so a script's
        // author can tell it from a wrong name.
        if (!s->interactable || !s->IsActiveAndEnabled())
            return bad("slider '" + l.args[0] + "' is not usable now");
        InputEvent e{InputEvent::Type::Slide, {}};
        // The event names its control, where `tap` and `drag` send a pixel position.
        e.control = l.args[0];
        e.value = static_cast<float>(l.amount);
        rt.Queue(e);
        session_.Frame();
    } else if (c == "type") {
        Object* o = named();
        InputField* f = o ? o->GetComponentInChildren<InputField>() : nullptr;
        if (!f) return bad("no text field named '" + l.args[0] + "'");
        if (!f->interactable || !f->IsActiveAndEnabled())
            return bad("text field '" + l.args[0] + "' is not usable now");
        InputEvent e{InputEvent::Type::TypeInto, {}};
        e.control = l.args[0];
        // Taken from `rest`, so `type box a  b` keeps both spaces.
        e.text = l.rest;
        rt.Queue(e);
        session_.Frame();
    } else if (c == "drag") {
        Object* o = named();
        if (!o) return bad("no control named '" + l.args[0] + "'");
        // Pressed at its centre, moved over a few frames, released: as a finger would.
        Vec2 from = rt.view().ToPixels(o->WorldRect().center);
        // Every position is worked out from the start, not added to the last one, so rounding does
        // not build up: a drag of 60 moves to 10, 20 and so on up to 60 pixels from the centre.
        // Press, six moves and release each get a frame, eight in all.
        constexpr int kSteps = 6;
        rt.Queue({InputEvent::Type::PointerDown, from});
        session_.Frame();
        for (int i = 1; i <= kSteps; ++i) {
            rt.Queue({InputEvent::Type::PointerMove,
                      {from.x + static_cast<float>(l.amount) * i / kSteps, from.y}});
            session_.Frame();
        }
        rt.Queue({InputEvent::Type::PointerUp, {from.x + static_cast<float>(l.amount), from.y}});
        session_.Frame();
    }
    return true;
}
