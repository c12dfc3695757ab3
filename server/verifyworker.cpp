// `tumbloo-server verify-worker`: the game's core plays one replay log, headless and silent.
#include <iostream>
#include <iterator>

#include "app/replayplayer.h"
#include "tumbloo_types/replaylog.h"
#include "verify.h"

namespace Server {

// Returns 0 for a played log as well as for a refused one, so the outcome travels in the printed
// line and not in the exit code.
int RunVerifyWorker() {
    std::string text;
    char buf[64 * 1024];
    // The last block is usually short: read() then reports failure, and gcount() still tells how
    // many bytes of it to keep.
    while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
        text.append(buf, static_cast<size_t>(std::cin.gcount()));
        // Bounds memory, since reading stops at most one buffer past the limit.
        if (text.size() > ReplayLog::kMaxBytes) break;
    }
    Verification v;
    std::string error;
    auto log = Replay::Player::Open(text, false, &error);
    // A log that does not open leaves frame at 0.
    if (!log) {
        v.outcome = Verification::Outcome::Impossible;
        v.reason = error;
    } else {
        Replay::Player player(std::move(*log));
        player.Run();
        if (player.failed()) {
            v.outcome = Verification::Outcome::Impossible;
            v.frame = player.failFrame();
            v.reason = player.failure();
        } else {
            v.outcome = Verification::Outcome::Verified;
            v.score = player.figures().score;
            v.level = player.figures().level;
            v.maxBallID = player.figures().maxBallID;
        }
    }
    std::cout << VerificationLine(v) << std::flush;
    return 0;
}

}  // namespace Server
