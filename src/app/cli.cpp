/*
 * Turns the program's arguments into a CommandLine, or into one message saying what is wrong with
 * them. CLI11 only splits the words: flags are written straight into a CommandLine, while options
 * with a value are kept as text by name. Conversion then works on a copy of those flags, checking
 * each text, and afterwards refuses options that do not go together. The first problem found ends
 * the work, so a caller gets either a complete result or a single reason.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <map>

#include "layout/styletable.h"
#include "platform/net/serverurl.h"

namespace {
// "cho, meo, among, ballnumber or water"
std::string StyleKeys() {
    // The separator goes in front of each key: nothing before the first, " or " before the last, a
    // comma before those between.
    std::string out;
    for (size_t i = 0; i < Art::kStyles.size(); ++i)
        out += (i == 0                         ? ""
                : i + 1 == Art::kStyles.size() ? " or "
                                               : ", ") +
               std::string(Art::kStyles[i].key);
    return out;
}

// Every option is declared once here: the parser and the help text both come from it. Values are
// taken as text and checked below, so each bad value gets the game's own message.
struct Declared {
    // The parser holds pointers and callbacks into this object's own members, so the object has to
    // stay in place from construction until parsing is over.
    CLI::App app{"Tumbloo: merge the numbers.", "tumbloo"};
    std::map<std::string, std::string> values;  // by option name, for the options that were given
    // Filled by the parser with the plain flags only; the options with a value reach a copy of it
    // in Convert.
    CommandLine flags;

    Declared() {
        // Removes CLI11's built-in help flag, which would end the parse with an exception.
        // Declared again below, --help is an ordinary flag that the caller finds in the result.
        app.set_help_flag();
        app.add_flag("-h,--help", flags.help, "this text");
        app.add_flag("--headless", flags.headless, "run with no window and no sound device");
        Value("--script", "FILE", "play a script (with --headless), then exit");
        Value("--screenshot", "FILE", "write a PNG of the frame after the script (or after 3 s), then exit");
        Value("--data-dir", "DIR", "keep the settings and the saved board in DIR");
        Value("--seed", "N", "seed of the game's random generator (0..4294967295)");
        Value("--window", "WxH", "window size in pixels (default 540x960)");
        app.add_flag("--fps-overlay", flags.fpsOverlay, "show the frame-time overlay");
        app.add_flag("--exit-after-first-frame", flags.exitAfterFirstFrame,
                     "print the start-up time to the first frame shown (window) and to the first play frame, "
                     "then exit");
        Value("--style", "KEY", "ball style: " + StyleKeys());
        Value("--autoplay", "N", "the bot plays N games (headless: as fast as possible, then one JSON line)");
        Value("--strategy", "S", "the bot's strategy: greedy (default) or random");
        Value("--ads", "off|local",
              "advertisements: none ever ready, or the built-in test advertiser (default)");
        Value("--server", "URL", "tumbloo-server for the online parts (default http://127.0.0.1:8787)");
        Value("--replay", "FILE",
              "play a replay log (from replays/ in the data folder); with --headless, print the final dump");
        Value("--replay-speed", "1|4|max", "how fast the window plays a replay (space changes it)");
        app.add_flag("--debug-keys", flags.debugKeys,
                     "keypad Enter clears every stored value (testing only)");
        // Unknown words are reported with the game's own message, below.
        app.allow_extras();
    }
    // Declares an option whose text is stored unchecked while parsing. When it is given twice the
    // last one counts: "--seed 1 --seed 2" stores "2".
    void Value(const std::string& name, const std::string& type, const std::string& help) {
        app.add_option_function<std::string>(
               name, [this, name](const std::string& v) { values[name] = v; }, help)
            ->type_name(type)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    // Null when the option was not given, which differs from given but empty. The pointer leads
    // into `values` and lasts as long as that entry.
    const std::string* Given(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
};

// True only if the whole text is one number that fits T. "12x" fails because parsing stops before
// its end; an empty text, a leading space or plus sign, and an overflow fail too.
template <class T>
bool Whole(const std::string& v, T* out) {
    auto r = std::from_chars(v.data(), v.data() + v.size(), *out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2" is
// not a whole number. The outputs may already be written when it returns false.
bool Window(const std::string& v, int* w, int* h) {
    size_t x = v.find('x');
    return x != std::string::npos && Whole(v.substr(0, x), w) && Whole(v.substr(x + 1), h) && *w >= 100 &&
           *h >= 100 && *w <= 8192 && *h <= 8192;
}

// Checks and converts the values given; false with the reason in `error`.
bool Convert(const Declared& d, CommandLine& cl, std::string* error) {
    // Sets the message and returns false, so that each check below can be a single return.
    auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    // Must come first: further down, an empty script, screenshot or replay stands for an option
    // that was not given.
    for (const auto& [name, v] : d.values)
        if (v.empty()) return fail(name + " needs a value");
    if (auto v = d.Given("--script")) cl.script = *v;
    if (auto v = d.Given("--screenshot")) cl.screenshot = *v;
    if (auto v = d.Given("--data-dir")) cl.dataDir = *v;
    if (auto v = d.Given("--seed")) {
        unsigned long long s = 0;
        // Parsed in a wider type than the seed's, so that 4294967296 is caught by the comparison
        // and not cut down to 0 by the cast.
        if (!Whole(*v, &s) || s > 0xffffffffULL)
            return fail("--seed needs a whole number from 0 to 4294967295, not '" + *v + "'");
        cl.seed = static_cast<uint32_t>(s);
        // Tells a seed that was asked for from the default, whatever its value.
        cl.seedGiven = true;
    }
    if (auto v = d.Given("--window"); v && !Window(*v, &cl.windowW, &cl.windowH))
        return fail("--window needs WIDTHxHEIGHT between 100 and 8192, not '" + *v + "'");
    if (auto v = d.Given("--style")) {
        if (!Art::FindStyle(*v)) return fail("--style needs " + StyleKeys() + ", not '" + *v + "'");
        cl.style = *v;
    }
    if (auto v = d.Given("--autoplay")) {
        // At least 1 once accepted, which lets the checks below use the count as a yes or no.
        if (!Whole(*v, &cl.autoplay) || cl.autoplay < 1 || cl.autoplay > 1000000)
            return fail("--autoplay needs a number of games from 1 to 1000000, not '" + *v + "'");
    }
    if (auto v = d.Given("--strategy")) {
        if (*v != "greedy" && *v != "random") return fail("--strategy is greedy or random, not '" + *v + "'");
        cl.strategy = *v;
    }
    if (auto v = d.Given("--ads")) {
        if (*v != "off" && *v != "local") return fail("--ads needs off or local, not '" + *v + "'");
        cl.adsOff = *v == "off";
    }
    // The environment gives the default, so a test run can keep every game off a real server.
    if (const char* env = std::getenv("TUMBLOO_SERVER"); env && *env) {
        // Read before --server, which overwrites it. An empty variable counts as unset, but a
        // malformed one ends the run even when --server is given.
        std::string why;
        auto base = Net::ParseServerUrl(env, &why);
        if (!base) return fail("TUMBLOO_SERVER: " + why);
        cl.server = *base;
    }
    if (auto v = d.Given("--server")) {
        // The parser's own reason goes straight into `error`, without a prefix.
        auto base = Net::ParseServerUrl(*v, error);
        if (!base) return false;
        cl.server = *base;
    }
    if (auto v = d.Given("--replay")) cl.replay = *v;
    if (auto v = d.Given("--replay-speed")) {
        if (*v != "1" && *v != "4" && *v != "max")
            return fail("--replay-speed needs 1, 4 or max, not '" + *v + "'");
        // 0 stands for max. Only "1" and "4" can reach stoi here, so it cannot throw.
        cl.replaySpeed = *v == "max" ? 0 : std::stoi(*v);
    }
    // From here on the combinations are checked, which needs every value above to be converted
    // already.
    if (!cl.replay.empty() && (cl.autoplay || !cl.script.empty()))
        return fail("--replay cannot be combined with --script or --autoplay");
    if (cl.autoplay && !cl.script.empty()) return fail("--autoplay and --script cannot be combined");
    if (!cl.script.empty() && !cl.headless) return fail("--script needs --headless");
    // Runs that end before the script is played or the picture is taken would exit 0 without them.
    if (cl.exitAfterFirstFrame &&
        (!cl.script.empty() || !cl.screenshot.empty() || cl.autoplay || !cl.replay.empty()))
        return fail(
            "--exit-after-first-frame cannot be combined with --script, --screenshot, --autoplay or "
            "--replay");
    // Only the headless bot is refused; a bot playing in a window may be combined with a
    // screenshot.
    if (cl.headless && cl.autoplay && !cl.screenshot.empty())
        return fail("--screenshot cannot be combined with --headless --autoplay");
    // Options for a run of another kind would be taken and do nothing.
    if (d.Given("--strategy") && !cl.autoplay) return fail("--strategy needs --autoplay");
    // Asks whether the option was typed, because the converted value alone does not show a default
    // from the same value given by hand.
    if (d.Given("--replay-speed") && cl.replay.empty()) return fail("--replay-speed needs --replay");
    return true;
}
}  // namespace

// Nothing is parsed here: declaring the options is enough for CLI11 to write the help text.
std::string Usage() {
    Declared d;
    return d.app.help();
}

// On failure returns nothing and sets `error`, which must not be null. `args` must leave out the
// program's name, as any stray word is reported as an unknown option.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
    Declared d;
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        // ArgumentMismatch is derived from ParseError, so its handler has to stand first to be
        // reached.
        d.app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // "--seed: 1 required TEXT missing": an option with no value after it.
        std::string what = e.what();
        *error = what.substr(0, what.find(':')) + " needs a value";
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        *error = e.what();
        return std::nullopt;
    }
    // Only the first leftover word is named, even if there are several.
    if (!d.app.remaining().empty()) {
        *error = "unknown option '" + d.app.remaining().front() + "'";
        return std::nullopt;
    }
    // Convert works on this copy, so `d` keeps the parsed input unchanged while it is being read.
    CommandLine cl = d.flags;
    if (!Convert(d, cl, error)) return std::nullopt;
    return cl;
}
