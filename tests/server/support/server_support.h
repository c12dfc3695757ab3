// Helpers of the server tests: requests in one line, a fresh data folder, the PostgreSQL cluster that
// CTest starts, and a real server process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.h"

namespace httplib {
class Client;
}

namespace ServerTest {

Server::HttpRequest Req(std::string method, std::string path, std::string body = {}, std::string token = {});

// A temporary folder removed at the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

// The address of the throwaway cluster, or nothing with the reason it is missing.
std::optional<std::string> PostgresUrl(std::string* why);
// An empty database on that cluster (dropped and made anew), for one test.
std::optional<std::string> FreshPostgres(const std::string& name, std::string* why);

// A simulated steady clock that tests move by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    Server::Clock Fn() {
        return [this] { return now; };
    }
};

// An App over `store` with every route, a fixed geolocation table and a simulated clock.
std::unique_ptr<Server::App> MakeApp(std::unique_ptr<Server::Store> store, const std::string& dataDir,
                                     FakeClock* clock, Server::Options options = {});
std::unique_ptr<Server::App> MakeApp(std::unique_ptr<Server::Store> store, const std::string& dataDir,
                                     Server::Clock clock, Server::Options options = {});

// POST /auth/anonymous: {uid, token}.
std::pair<std::string, std::string> SignIn(Server::App& app);

}  // namespace ServerTest

namespace ServerTest {

// tumbloo-server as a child process on a loopback port picked by the system; its standard error goes
// to a file. Killed at the end of the test if still running.
class ServerProcess {
  public:
    // Starts `tumbloo-server ARGS --listen 127.0.0.1:0` and reads the first line; false if it fails.
    bool Start(std::vector<std::string> args, std::string* firstLine = nullptr);
    ~ServerProcess();
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Sends `signal` and waits (bounded) for the exit; returns the exit status, or -1.
    int Stop(int signal, std::chrono::seconds bound = std::chrono::seconds(20));
    std::string Log() const;  // standard error so far

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string logFile_;
};

// Starts `argv` (the program first) with its standard output and error on the given descriptors or
// files (made anew); -1 when it cannot start.
pid_t SpawnProgram(const std::vector<std::string>& argv, int stdoutFd, int stderrFd);
pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& stdoutFile,
                   const std::string& stderrFile);

// Runs tumbloo-server with `args` to the end (bounded); returns the exit status and fills `output`
// with standard output and standard error.
int RunServerCommand(const std::vector<std::string>& args, std::string* output);

}  // namespace ServerTest

namespace ServerTest {

// The game's leaderboard transaction on `list` for one player's new score: a full list drops its
// lowest entry when the score reaches it (else nothing changes: nothing is returned), the player's
// old entry goes, the new one is appended.
std::optional<nlohmann::json> AddScore(const nlohmann::json& list, const nlohmann::json& entry);

// Checks a stored list against the rules as a whole: a list of at most 50 well-formed entries, one per
// player. Empty when it is fine, else why not.
std::string ListProblem(const nlohmann::json& list);

// One player running transactions against a real server over HTTP: compare-and-set with retries, or
// the server applying the step.
class LoadClient {
  public:
    LoadClient(int port, std::string name);
    ~LoadClient();
    bool SignIn();
    // Runs one transaction; false when the server could not be reached or refused it. `retries`
    // counts the 412 answers.
    bool Submit(int64_t score, int* retries);
    // The same best, applied by the server (POST /leaderboard/best), as the game sends it.
    bool SubmitBest(int64_t score);
    const std::string& uid() const { return uid_; }

  private:
    std::unique_ptr<httplib::Client> client_;
    std::string name_, uid_, token_;
};

}  // namespace ServerTest
