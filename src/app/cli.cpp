#include "app/cli.h"

#include <charconv>

#include "platform/net/serverurl.h"
#include "themes/stylecontroll.h"

std::string Usage() {
    return "usage: tumbloo [options]\n"
           "  --headless             run with no window and no sound device\n"
           "  --script FILE          play a script (with --headless), then exit\n"
           "  --screenshot FILE      write a PNG of the frame after the script (or after 3 s), then exit\n"
           "  --data-dir DIR         keep the settings and the saved board in DIR\n"
           "  --seed N               seed of the game's random generator (0..4294967295)\n"
           "  --window WxH           window size in pixels (default 540x960)\n"
           "  --fps-overlay          show the frame-time overlay\n"
           "  --exit-after-first-frame  print the start-up time to the first play frame and exit\n"
           "  --style KEY            ball style: cho, meo, among, ballnumber or water\n"
           "  --autoplay N           the bot plays N games (headless: as fast as possible, then one JSON "
           "line)\n"
           "  --strategy S           the bot's strategy: greedy (default) or random\n"
           "  --ads off|local        advertisements: none ever ready, or the built-in test advertiser "
           "(default)\n"
           "  --server URL           tumbloo-server for the online parts (default http://127.0.0.1:8787)\n"
           "  --debug-keys           keypad Enter clears every stored value (testing only)\n"
           "  --help                 this text\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
    CommandLine cl;
    auto value = [&](size_t& i, const std::string& opt, std::string* out) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            *error = opt + " needs a value";
            return false;
        }
        *out = args[++i];
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--fps-overlay") {
            cl.fpsOverlay = true;
        } else if (a == "--autoplay") {
            if (!value(i, a, &v)) return std::nullopt;
            int n = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 1000000) {
                *error = "--autoplay needs a number of games from 1 to 1000000, not '" + v + "'";
                return std::nullopt;
            }
            cl.autoplay = n;
        } else if (a == "--strategy") {
            if (!value(i, a, &v)) return std::nullopt;
            if (v != "greedy" && v != "random") {
                *error = "--strategy is greedy or random, not '" + v + "'";
                return std::nullopt;
            }
            cl.strategy = v;
        } else if (a == "--debug-keys") {
            cl.debugKeys = true;
        } else if (a == "--exit-after-first-frame") {
            cl.exitAfterFirstFrame = true;
        } else if (a == "--data-dir") {
            if (!value(i, a, &cl.dataDir)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(i, a, &cl.script)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(i, a, &cl.screenshot)) return std::nullopt;
        } else if (a == "--style") {
            if (!value(i, a, &cl.style)) return std::nullopt;
            if (!Stylecontroll::IsKey(cl.style)) {
                *error = "--style needs cho, meo, among, ballnumber or water, not '" + cl.style + "'";
                return std::nullopt;
            }
        } else if (a == "--ads") {
            if (!value(i, a, &v)) return std::nullopt;
            if (v != "off" && v != "local") {
                *error = "--ads needs off or local, not '" + v + "'";
                return std::nullopt;
            }
            cl.adsOff = v == "off";
        } else if (a == "--server") {
            if (!value(i, a, &v)) return std::nullopt;
            auto base = Net::ParseServerUrl(v, error);
            if (!base) return std::nullopt;
            cl.server = *base;
        } else if (a == "--seed") {
            if (!value(i, a, &v)) return std::nullopt;
            unsigned long long s = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), s);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || s > 0xffffffffULL) {
                *error = "--seed needs a whole number from 0 to 4294967295, not '" + v + "'";
                return std::nullopt;
            }
            cl.seed = static_cast<uint32_t>(s);
            cl.seedGiven = true;
        } else if (a == "--window") {
            if (!value(i, a, &v)) return std::nullopt;
            int w = 0, h = 0;
            size_t x = v.find('x');
            bool ok = x != std::string::npos;
            if (ok) {
                auto r1 = std::from_chars(v.data(), v.data() + x, w);
                auto r2 = std::from_chars(v.data() + x + 1, v.data() + v.size(), h);
                ok = r1.ec == std::errc() && r1.ptr == v.data() + x && r2.ec == std::errc() &&
                     r2.ptr == v.data() + v.size() && w >= 100 && h >= 100 && w <= 8192 && h <= 8192;
            }
            if (!ok) {
                *error = "--window needs WIDTHxHEIGHT between 100 and 8192, not '" + v + "'";
                return std::nullopt;
            }
            cl.windowW = w;
            cl.windowH = h;
        } else {
            *error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    if (cl.autoplay && !cl.script.empty()) {
        *error = "--autoplay and --script cannot be combined";
        return std::nullopt;
    }
    if (!cl.script.empty() && !cl.headless) {
        *error = "--script needs --headless";
        return std::nullopt;
    }
    return cl;
}
