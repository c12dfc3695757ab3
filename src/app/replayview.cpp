/*
 * Loads a replay log into a Player and drives it in one of two ways: straight to its end, with the
 * final state dumped as one line, or in a loop that shares its time between stepping and drawing.
 * Both use the same loader and the same verdict, so an unreadable log gives 2 and an impossible
 * one gives 3 either way. The session to dump or draw comes from the player and can be null, so it
 * is tested before use.
 */
#include "app/replayview.h"

#include <algorithm>
#include <ostream>

#include "app/dump.h"
#include "app/replayplayer.h"
#include "platform/files.h"

namespace Replay {

namespace {
std::unique_ptr<Player> Load(const std::string& path, std::ostream& err) {
    auto text = Files::ReadAll(path);
    if (!text) {
        err << "tumbloo: cannot read the replay '" << path << "'\n";
        return nullptr;
    }
    std::string error;
    // A file the game left when it was killed plays as far as it goes.
    auto log = Player::Open(*text, true, &error);
    if (!log) {
        err << "tumbloo: " << path << ": " << error << "\n";
        return nullptr;
    }
    return std::make_unique<Player>(std::move(*log));
}

// Not failed is enough for 0, finished or not: closing the window halfway through a good log still
// counts as success.
int Verdict(const Player& player, std::ostream& err) {
    if (!player.failed()) return 0;
    err << "tumbloo: the replay stops being possible at frame " << player.failFrame() << ": "
        << player.failure() << "\n";
    return 3;
}

std::string SpeedText(int speed) {
    return speed == 0 ? "max" : std::to_string(speed) + "x";
}

bool Screenshot(Session& s, Renderer& renderer, const std::string& path, std::ostream& err) {
    std::string error;
    if (renderer.SavePng(s.rt().BuildFrame(), path, &error)) return true;
    err << "tumbloo: screenshot failed: " << error << "\n";
    return false;
}
}  // namespace

int PlayHeadless(const std::string& path, std::ostream& out, std::ostream& err, Renderer* renderer,
                 const std::string& screenshot) {
    auto player = Load(path, err);
    if (!player) return 2;
    player->Run();
    Session* s = player->session();
    // The dump comes before the verdict, so a log that fails midway still shows the state it
    // reached. A screenshot that cannot be written returns 1 in place of the verdict's code, whose
    // message is on `err` by then.
    if (s) out << Dump::State().dump() << "\n" << std::flush;
    int code = Verdict(*player, err);
    if (s && renderer && !screenshot.empty() && !Screenshot(*s, *renderer, screenshot, err)) return 1;
    return code;
}

int PlayInWindow(const std::string& path, int speed, const Window& window, std::ostream& err) {
    auto player = Load(path, err);
    if (!player) return 2;
    constexpr double kFrame = 1.0 / 60.0;
    constexpr double kBudget = 0.012;  // seconds of stepping per drawn frame at full speed
    double last = window.seconds(), owed = 0;
    bool reported = false;
    for (;;) {
        std::vector<InputEvent> events;
        window.poll(events);
        for (const InputEvent& e : events) {
            if (e.type == InputEvent::Type::Quit) return Verdict(*player, err);
            // The window's own input steers the replay; the game hears only the log.
            if (e.type == InputEvent::Type::Key && e.key == Key::Space)
                speed = speed == 1 ? 4 : speed == 4 ? 0 : 1;
        }
        double now = window.seconds();
        // Owed time is counted in frames: at 4x, 0.05 s since the last pass adds 0.05 * 4 * 60 =
        // 12. The cap of 240 keeps a long stall from being caught up in one burst. Full speed adds
        // nothing, so no new backlog builds up for the switch back to 1x.
        owed = std::min(owed + (now - last) * (speed == 0 ? 0 : speed) / kFrame, 240.0);
        last = now;
        if (speed == 0) {
            double until = now + kBudget;
            while (window.seconds() < until && player->Step()) {
            }
        } else {
            // A frame is paid for only after Step succeeds, and a fraction below 1 stays owed for
            // the next pass.
            for (; owed >= 1 && player->Step(); owed -= 1) {
            }
        }
        Session* s = player->session();
        if (!s || !window.renderer) continue;
        DrawList list = s->rt().BuildFrame();
        std::string line =
            "replay " + SpeedText(speed) + "   frame " + std::to_string(player->playedFrames()) + "/" +
            std::to_string(player->totalFrames()) + "   score " + std::to_string(player->figures().score);
        if (player->finished()) line += "   the end";
        if (player->failed()) line += "   stops at frame " + std::to_string(player->failFrame());
        const float w = static_cast<float>(s->rt().screenW), h = static_cast<float>(s->rt().screenH);
        list.labels.push_back({w * 0.02f, h * 0.005f, w * 0.96f, h * 0.03f, line,
                               static_cast<int>(h * 0.022f), Color::White()});
        window.renderer->Present(list);
        // Entered once, on the first drawn pass after the end or failure. Without a screenshot
        // path the loop goes on drawing until the window is closed; with one, the PNG is made from
        // the list just presented, status line included.
        if ((player->finished() || player->failed()) && !reported) {
            reported = true;
            int code = Verdict(*player, err);
            if (!window.screenshot.empty()) {
                std::string error;
                if (window.renderer->SavePng(list, window.screenshot, &error)) return code;
                err << "tumbloo: screenshot failed: " << error << "\n";
                return 1;
            }
        }
        // Full speed is already paced by its budget. Once nothing is left to step, the pause keeps
        // the loop from spinning.
        if (speed != 0 || player->finished() || player->failed()) window.sleep(0.004);
    }
}

}  // namespace Replay
