// Score verification: a game's replay log is played again by the game's own core, in a worker
// process (`tumbloo-server verify-worker`: the log on its standard input, one JSON line on its
// standard output). A process per log keeps one game's state, a crash or a runaway replay away from
// the server and from the other replays; at most `workers` run at once.
#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace Server {

struct Verification {
    enum class Outcome { Verified, Impossible, Failed };
    Outcome outcome = Outcome::Failed;
    int64_t score = 0;
    int level = 0, maxBallID = 0;
    int64_t frame = 0;      // Impossible: where the log stops being possible
    std::string reason;     // Impossible: why; Failed: what went wrong (for the log line)
    bool timedOut = false;  // Failed: it ran out of time (the server is busy, or the log is long)
};

// Frames of game time a log may hold for the server to play it (three hours).
inline constexpr int64_t kMaxVerifiedFrames = 3LL * 3600 * 60;

class VerifyPool {
  public:
    VerifyPool(std::string program, int workers, double timeoutSeconds);
    // Plays `log` in a worker; nothing, at once, when every worker is busy.
    std::optional<Verification> Run(const std::string& log);
    int busy() const { return busy_.load(); }

  private:
    Verification RunWorker(const std::string& log);
    std::string program_;
    int workers_;
    double timeoutSeconds_;
    std::atomic<int> busy_{0};
};

// What `tumbloo-server verify-worker` prints for a replay's outcome, and reads back.
std::string VerificationLine(const Verification& v);
Verification ParseVerificationLine(const std::string& line);

// `tumbloo-server verify-worker`: reads a log on standard input, plays it, prints one line.
int RunVerifyWorker();

}  // namespace Server
