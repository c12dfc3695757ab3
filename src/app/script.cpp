#include "app/script.h"

#include <charconv>
#include <sstream>

#include "app/dump.h"
#include "app/session.h"
#include "platform/files.h"

namespace {
bool ParseDouble(const std::string& s, double* v) {
    try {
        size_t used = 0;
        *v = std::stod(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}
bool ParseInt(const std::string& s, int* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool KeyByName(const std::string& name, Key* k) {
    static const std::pair<const char*, Key> kKeys[] = {{"keypad-enter", Key::KeypadEnter},
                                                        {"a", Key::A},
                                                        {"escape", Key::Escape},
                                                        {"space", Key::Space},
                                                        {"f1", Key::F1}};
    for (auto& [n, key] : kKeys)
        if (name == n) {
            *k = key;
            return true;
        }
    return false;
}
// A safe file name: one path component, no way out of the data folder.
bool SafeFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}
}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptLine>* out, ScriptError* error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto bad = [&](const std::string& msg) {
        *error = {number, msg};
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        ScriptLine line;
        line.number = number;
        std::istringstream words(raw.substr(first));
        words >> line.command;
        std::string w;
        while (words >> w)
            line.args.push_back(w);
        // `rest`: the text after the first argument, one separating space removed.
        size_t afterCmd = raw.find(line.command, first) + line.command.size();
        size_t argStart = raw.find_first_not_of(" \t", afterCmd);
        if (argStart != std::string::npos) {
            size_t argEnd = raw.find_first_of(" \t", argStart);
            if (argEnd != std::string::npos && argEnd + 1 <= raw.size()) line.rest = raw.substr(argEnd + 1);
        }
        const std::string& c = line.command;
        size_t n = line.args.size();
        double d;
        Key k;
        if (c == "wait") {
            if (n != 1 || !ParseDouble(line.args[0], &d) || d < 0)
                return bad("wait needs one number of seconds >= 0");
        } else if (c == "tap") {
            if (n != 1) return bad("tap needs one control name");
        } else if (c == "key") {
            if (n != 1 || !KeyByName(line.args[0], &k))
                return bad("key needs one of keypad-enter, a, escape, space, f1");
        } else if (c == "pause" || c == "resume" || c == "dump") {
            if (n != 0) return bad(c + " takes no argument");
        } else if (c == "set") {
            if (n < 2) return bad("set needs KEY int|float|string VALUE");
            const std::string& type = line.args[1];
            // The value: everything after the type word (a string may hold spaces, or be empty).
            size_t typePos = raw.find(type, raw.find(line.args[0], first) + line.args[0].size());
            std::string value =
                typePos + type.size() < raw.size() ? raw.substr(typePos + type.size() + 1) : "";
            line.rest = value;
            int iv;
            if (type == "int") {
                if (n != 3 || !ParseInt(line.args[2], &iv))
                    return bad("set int needs a 32-bit integer value");
            } else if (type == "float") {
                if (n != 3 || !ParseDouble(line.args[2], &d)) return bad("set float needs a number value");
            } else if (type != "string") {
                return bad("set type must be int, float or string");
            }
        } else if (c == "file") {
            if (n < 1 || !SafeFileName(line.args[0])) return bad("file needs a plain file name and its text");
        } else if (c == "screenshot") {
            if (n != 1) return bad("screenshot needs one file name");
        } else {
            return bad("unknown command '" + c + "'");
        }
        out->push_back(std::move(line));
    }
    return true;
}

ScriptRunner::ScriptRunner(Session& session, std::ostream& out, Renderer* renderer)
    : session_(session), out_(out), renderer_(renderer) {}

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
    Vec2 px = rt.view().ToPixels(o->WorldRect().center);
    rt.Queue({InputEvent::Type::PointerDown, px});
    rt.Queue({InputEvent::Type::PointerUp, px});
    session.Frame();
    return true;
}

bool ScriptRunner::Execute(const ScriptLine& l, ScriptError* error) {
    Runtime& rt = session_.rt();
    auto bad = [&](const std::string& msg) {
        *error = {l.number, msg};
        return false;
    };
    const std::string& c = l.command;
    if (c == "wait") {
        session_.Advance(std::stod(l.args[0]));
    } else if (c == "tap") {
        if (!TapNamed(session_, l.args[0])) return bad("no control named '" + l.args[0] + "'");
    } else if (c == "key") {
        Key k = Key::Other;
        KeyByName(l.args[0], &k);
        InputEvent e{InputEvent::Type::Key, {}};
        e.key = k;
        rt.Queue(e);
        session_.Frame();
    } else if (c == "pause" || c == "resume") {
        rt.Queue({c == "pause" ? InputEvent::Type::Pause : InputEvent::Type::Resume, {}});
        session_.Frame();
    } else if (c == "dump") {
        out_ << Dump::State().dump() << "\n" << std::flush;
    } else if (c == "set") {
        const std::string& key = l.args[0];
        const std::string& type = l.args[1];
        if (type == "int")
            rt.store().SetInt(key, std::stoi(l.args[2]));
        else if (type == "float")
            rt.store().SetFloat(key, std::stof(l.args[2]));
        else
            rt.store().SetString(key, l.rest);
    } else if (c == "file") {
        std::string err;
        if (!Files::WriteAtomic(Paths::DataFile(l.args[0]), l.rest, &err))
            return bad("cannot write file: " + err);
    } else if (c == "screenshot") {
        if (!renderer_) return bad("screenshots need the drawing back end");
        std::string err;
        if (!renderer_->SavePng(rt.BuildFrame(), l.args[0], &err)) return bad("screenshot failed: " + err);
    }
    return true;
}
