/*
 * Checks uploaded replay logs by handing each to a separate worker process and turning its
 * one-line JSON answer into an HTTP reply. The route makes the cheap checks first; then
 * VerifyPool::Run claims a worker slot, and RunWorker spawns the program, writes the log to its
 * stdin and reads the answer from its stdout under a deadline. ParseVerificationLine sorts the
 * answer into outcomes, and a verified score goes to the store. Because the replay runs in its own
 * process, a crash there becomes a failed result and does not bring down the server.
 */
#include "verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app.h"
#include "tumbloo_types/replaylog.h"

extern char** environ;

namespace Server {

// ---- the worker's answer ----

std::string VerificationLine(const Verification& v) {
    nlohmann::json j;
    if (v.outcome == Verification::Outcome::Verified) {
        j = {{"verified", true}, {"score", v.score}, {"level", v.level}, {"MaxBallID", v.maxBallID}};
    } else {
        j = {{"verified", false}, {"frame", v.frame}, {"error", v.reason}};
        // Tells a breakdown of the checking apart from a log found impossible; both carry verified
        // = false.
        if (v.outcome == Verification::Outcome::Failed) j["failed"] = true;
    }
    return j.dump() + "\n";
}

Verification ParseVerificationLine(const std::string& line) {
    Verification v;
    auto j = nlohmann::json::parse(line, nullptr, false);
    auto whole = [&](const char* key) { return j.contains(key) && j[key].is_number_integer(); };
    if (!j.is_object() || !j.contains("verified") || !j["verified"].is_boolean()) {
        v.reason = "the verifier's answer is not one";
        return v;
    }
    if (j["verified"].get<bool>()) {
        if (!whole("score") || !whole("level") || !whole("MaxBallID")) {
            v.reason = "the verifier's answer lacks the figures";
            return v;
        }
        v.outcome = Verification::Outcome::Verified;
        v.score = j["score"].get<int64_t>();
        v.level = j["level"].get<int>();
        v.maxBallID = j["MaxBallID"].get<int>();
        return v;
    }
    v.reason = j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "no reason";
    // Without a whole frame number the answer cannot say where the game became impossible, so it
    // keeps the default outcome with only the reason filled in.
    if (j.value("failed", false) || !whole("frame")) return v;
    v.outcome = Verification::Outcome::Impossible;
    v.frame = j["frame"].get<int64_t>();
    return v;
}

// ---- the pool ----

VerifyPool::VerifyPool(std::string program, int workers, double timeoutSeconds)
    : program_(std::move(program)), workers_(std::max(1, workers)), timeoutSeconds_(timeoutSeconds) {
    // A worker that dies before it has read its log must not take the server with it.
    signal(SIGPIPE, SIG_IGN);
}

std::optional<Verification> VerifyPool::Run(const std::string& log) {
    int now = busy_.load();
    // compare_exchange_weak reloads now when another thread got in first, so the limit is checked
    // again before each try and busy_ never passes workers_. A full pool answers at once with
    // nullopt instead of queueing.
    do {
        if (now >= workers_) return std::nullopt;
    } while (!busy_.compare_exchange_weak(now, now + 1));
    Verification v = RunWorker(log);
    --busy_;
    return v;
}

namespace {
// Owns both ends of a pipe. -1 marks a closed end, so no descriptor is closed twice; by then its
// number may belong to something another thread opened.
struct Fds {
    int fd[2] = {-1, -1};
    ~Fds() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    void Close(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
};
}  // namespace

Verification VerifyPool::RunWorker(const std::string& log) {
    Verification failed;
    Fds in, out;
    // O_CLOEXEC keeps these ends out of workers that other threads start at the same moment; a
    // stray copy of a write end would hold back the end of file. The copies dup2 makes as 0 and 1
    // do not carry the flag and stay open in the worker.
    if (pipe2(in.fd, O_CLOEXEC) != 0 || pipe2(out.fd, O_CLOEXEC) != 0) {
        failed.reason = std::string("no pipe for the verifier: ") + std::strerror(errno);
        return failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The server blocks its stop signals in every thread; the worker must not inherit that.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    std::string arg = "verify-worker";
    char* argv[] = {program_.data(), arg.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program_.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number instead of reporting it through errno.
    if (rc != 0) {
        failed.reason = "cannot start the verifier " + program_ + ": " + std::strerror(rc);
        return failed;
    }
    // The worker has its own copies. Were the write end of out left open here, read would never
    // report the end of the answer.
    in.Close(0);
    out.Close(1);
    // A blocking write of a long log could stall while the worker stalls on its own output, and
    // the deadline would go unchecked meanwhile.
    fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + std::chrono::duration<double>(timeoutSeconds_);
    size_t sent = 0;
    std::string answer;
    bool timedOut = false;
    if (log.empty()) in.Close(1);
    while (out.fd[0] >= 0) {
        pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
        int n = in.fd[1] >= 0 ? 2 : 1;
        // Worked out anew each round, so the deadline covers the whole run and not each wait. A
        // poll that times out comes back here and finds no time left.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count());
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (poll(fds, static_cast<nfds_t>(n), left) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(in.fd[1], log.data() + sent, log.size() - sent);
            if (w > 0) sent += static_cast<size_t>(w);
            // A worker that stops reading early may still have answered, so only the sending ends
            // and the loop goes on to read.
            if (w < 0 && errno != EAGAIN && errno != EINTR) sent = log.size();  // it stopped reading
            if (sent >= log.size()) in.Close(1);                                // the end of the log
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            ssize_t r = read(out.fd[0], buf, sizeof buf);
            // Past 64 KiB the output is still read but thrown away, so the worker does not block
            // on a full pipe.
            if (r > 0 && answer.size() < 64 * 1024)
                answer.append(buf, static_cast<size_t>(r));
            else if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN))
                out.Close(0);
        }
    }
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        failed.reason =
            "the replay took longer than " + std::to_string(static_cast<int>(timeoutSeconds_)) + " s";
        failed.timedOut = true;
        return failed;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed.reason = WIFSIGNALED(status)
                            ? "the verifier died of signal " + std::to_string(WTERMSIG(status))
                            : "the verifier exited with " + std::to_string(WEXITSTATUS(status));
        return failed;
    }
    return ParseVerificationLine(answer);
}

// ---- the route ----

void RegisterVerifyRoutes(App& app) {
    const Options& o = app.options();
    // The handler shares ownership of this one pool, so the pool lives as long as the route and
    // its worker limit spans all requests to it.
    auto pool = std::make_shared<VerifyPool>(o.verifyWorker, o.verifyWorkers, o.verifyTimeoutSeconds);
    app.AddRoute("POST", "/verify", [pool](App& app, const HttpRequest& request, const std::string&) {
        auto uid = app.Player(request);
        if (!uid) return Error(401, "verifying needs \"Authorization: Bearer TOKEN\" from /auth/anonymous");
        // Asked before the full parse, so a log from another version is answered with the mismatch
        // and not as malformed.
        if (auto version = ReplayLog::PeekVersion(request.body); version && *version != TUMBLOO_VERSION)
            return Error(400, "the log was recorded by Tumbloo " + *version +
                                  "; this server verifies Tumbloo " + TUMBLOO_VERSION);
        std::string error;
        auto log = ReplayLog::Parse(request.body, &error);
        if (!log) return Error(400, "not a replay log: " + error);
        const ReplayLog::Start& first = log->segments.front().start;
        // A game's log begins with its first frame; one taken up in the middle cannot be followed.
        if (first.resumed || first.storeDamaged)
            return Json(422,
                        {{"error", "the log begins in the middle of a game"}, {"frame", first.frame + 1}});
        // The cap applies to the frames of all segments together: 100 to 400 and 400 to 1000 make
        // 300 + 600 = 900.
        int64_t frames = 0;
        for (const auto& s : log->segments)
            frames += s.end.frame - s.start.frame;
        if (frames > kMaxVerifiedFrames)
            return Error(400, "the log holds more than three hours of play, longer than the server verifies");
        auto result = pool->Run(request.body);
        if (!result) {
            HttpResponse r = Error(503, "every verifier is busy; try again in a moment");
            r.headers["Retry-After"] = "1";
            r.uid = *uid;
            return r;
        }
        HttpResponse r;
        switch (result->outcome) {
            case Verification::Outcome::Verified:
                // Stored before the reply is built, so a StoreError here prevents the 200. The
                // reply carries this log's score even when a higher one is kept.
                app.store().RaiseVerifiedScore(*uid, result->score);
                r = Json(200, {{"score", result->score},
                               {"level", result->level},
                               {"MaxBallID", result->maxBallID},
                               {"verified", true}});
                break;
            case Verification::Outcome::Impossible:
                r = Json(422, {{"error", result->reason}, {"frame", result->frame}});
                break;
            case Verification::Outcome::Failed:
                // The body stays general, and the actual reason goes into the X-Log header.
                r = result->timedOut ? Error(503, "the log could not be verified now; try again later")
                                     : Error(500, "internal error");
                r.headers["X-Log"] = result->reason;
                break;
        }
        r.uid = *uid;
        return r;
    });
}

}  // namespace Server
