// `tumbloo --replay FILE`: plays a replay log headless (one dump line of the final state) or in the
// window at 1x, 4x or as fast as the machine goes (space steps through them), with the frame, the
// score and the speed in a line at the top.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/runtime.h"

namespace Replay {

// Exit codes: 0 played to its end, 2 not a log this version can play, 3 it stops being possible
// (the frame and the reason on `err`). With a `renderer` and a `screenshot` path the last frame is
// written as a PNG too.
int PlayHeadless(const std::string& path, std::ostream& out, std::ostream& err, Renderer* renderer = nullptr,
                 const std::string& screenshot = "");

struct Window {
    Renderer* renderer = nullptr;
    std::string screenshot;  // when set: the last frame is written here and the window closes
    std::function<void(std::vector<InputEvent>&)> poll;  // the window's events
    std::function<double()> seconds;                     // a steady clock
    std::function<void(double)> sleep;
};
// `speed` 1, 4 or 0 (as fast as possible). Returns as PlayHeadless, once the window is closed.
int PlayInWindow(const std::string& path, int speed, const Window& window, std::ostream& err);

}  // namespace Replay
