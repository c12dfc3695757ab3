/*
 * Gives the server tests two ways to reach the server: an App built inside the test and called
 * through Handle, and the real binary run as a child process. In-process tests hand MakeApp a
 * store, a data folder and a clock, then pass the App requests built by Req, with the token from
 * SignIn where one is needed. Child processes start through SpawnProgram and are awaited and
 * reaped here by WaitExit. LoadClient speaks HTTP to a running server and has to sign in before it
 * submits, because the uid and token it receives go into the later requests.
 */
#include "server_support.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include <pqxx/pqxx>

namespace ServerTest {

Server::HttpRequest Req(std::string method, std::string path, std::string body, std::string token) {
    Server::HttpRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.body = std::move(body);
    r.remoteAddr = "127.0.0.1";
    // An empty token leaves the header out altogether, which is how a test sends a request as
    // nobody.
    if (!token.empty()) r.headers["authorization"] = "Bearer " + token;
    return r;
}

TempDir::TempDir() {
    std::random_device rd;
    // The random suffix keeps tests that run at the same time out of each other's folders.
    path = std::filesystem::temp_directory_path() / ("tumbloo-server-test-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec, where the plain one would throw
    // out of a destructor.
    std::filesystem::remove_all(path, ec);
}

// The file's first line holds either the address or the reason the cluster did not start, so a
// line without the address prefix is passed on as the explanation. `why` must not be null and is
// written only when nothing is returned.
std::optional<std::string> PostgresUrl(std::string* why) {
    const char* file = std::getenv("TUMBLOO_TEST_POSTGRES_FILE");
    if (!file) {
        *why = "TUMBLOO_TEST_POSTGRES_FILE is not set (run through ctest, which starts the cluster)";
        return std::nullopt;
    }
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) {
        *why = std::string("no cluster address in ") + file;
        return std::nullopt;
    }
    if (line.rfind("postgresql://", 0) != 0) {
        *why = "PostgreSQL could not start: " + line;
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> FreshPostgres(const std::string& name, std::string* why) {
    auto url = PostgresUrl(why);
    if (!url) return std::nullopt;
    // The cluster's address names the database "postgres"; the test gets its own next to it.
    std::string db = "t_" + name;
    try {
        pqxx::connection admin(*url);
        // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, so
        // these statements run without one.
        pqxx::nontransaction w(admin);
        // FORCE ends sessions still connected to a database left by an earlier run; the drop would
        // otherwise fail.
        w.exec("DROP DATABASE IF EXISTS " + w.quote_name(db) + " WITH (FORCE)");
        w.exec("CREATE DATABASE " + w.quote_name(db));
    } catch (const std::exception& e) {
        *why = std::string("PostgreSQL refused a test database: ") + e.what();
        return std::nullopt;
    }
    auto slash = url->find("/postgres?");
    return url->substr(0, slash) + "/" + db + url->substr(slash + std::string("/postgres").size());
}

namespace {

class TableGeo : public Server::GeoLookup {
  public:
    std::optional<Server::Country> Find(const std::string& address) override {
        static const std::map<std::string, Server::Country> table = {
            {"81.2.69.142", {"GB", "United Kingdom"}}};
        auto it = table.find(address);
        if (it == table.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace

std::unique_ptr<Server::App> MakeApp(std::unique_ptr<Server::Store> store, const std::string& dataDir,
                                     FakeClock* clock, Server::Options options) {
    // Fn() captures the FakeClock by pointer, so the clock must outlive the App; moving `now`
    // afterwards is seen by the App at its next reading.
    return MakeApp(std::move(store), dataDir, clock->Fn(), std::move(options));
}

std::unique_ptr<Server::App> MakeApp(std::unique_ptr<Server::Store> store, const std::string& dataDir,
                                     Server::Clock clock, Server::Options options) {
    // The dataDir argument wins over whatever the caller left in the options.
    options.dataDir = dataDir;
    if (options.verifyWorker.empty()) options.verifyWorker = TUMBLOO_SERVER_BIN;  // replays in real workers
    // Only the steady clock is the caller's to control; the last argument reads the real system
    // time.
    auto app =
        std::make_unique<Server::App>(options, std::move(store), std::make_unique<TableGeo>(),
                                      std::move(clock), [] { return std::chrono::system_clock::now(); });
    Server::RegisterAllRoutes(*app);
    return app;
}

// A reply that is not JSON, or lacks either string, makes the json library throw, so a failed
// sign-in stops the test here.
std::pair<std::string, std::string> SignIn(Server::App& app) {
    auto r = app.Handle(Req("POST", "/auth/anonymous"));
    auto body = nlohmann::json::parse(r.body);
    return {body["uid"], body["token"]};
}

}  // namespace ServerTest

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace ServerTest {
namespace {

// Waits for `pid` to end, at most `bound`, without sleeping: a pidfd becomes readable at the exit.
int WaitExit(pid_t pid, std::chrono::milliseconds bound) {
    // The pidfd is opened through the raw system call, so no libc wrapper is needed.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        // The result of poll is ignored: after an exit or a timeout alike, waitpid below decides
        // what happened.
        poll(&p, 1, static_cast<int>(bound.count()));
        close(fd);
    }
    int status = 0;
    // With WNOHANG a child that is still running yields 0, which becomes -1 here; a finished one
    // is reaped by the same call.
    if (waitpid(pid, &status, WNOHANG) != pid) return -1;
    // Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 137. Neither
    // is negative, so -1 can only mean that no exit was collected.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t Spawn(std::vector<std::string> args, int stdoutFd, int stderrFd) {
    args.insert(args.begin(), TUMBLOO_SERVER_BIN);
    return SpawnProgram(args, stdoutFd, stderrFd);
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TempName(const char* what) {
    std::random_device rd;
    return (std::filesystem::temp_directory_path() / ("tumbloo-" + std::string(what) + std::to_string(rd())))
        .string();
}

}  // namespace

bool ServerProcess::Start(std::vector<std::string> args, std::string* firstLine) {
    args.push_back("--listen");
    // Port 0 lets the system choose a free port, so the server's first line is the only place to
    // learn it.
    args.push_back("127.0.0.1:0");
    int out[2];
    if (pipe(out) != 0) return false;
    logFile_ = TempName("server-log");
    int err = open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_ = Spawn(args, out[1], err);
    // The parent must drop its copy of the write end, or a child that dies early would never
    // produce end of file and the loop below would sit out its timeout.
    close(out[1]);
    close(err);
    if (pid_ < 0) return false;
    // The first line, within a bound.
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // The 20 seconds bound the wait for each byte, not for the whole line. Timeout, end of file
    // and newline all end the loop.
    while (poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    // Handed over before the check, so on an unexpected line the caller can see what was printed
    // instead.
    if (firstLine) *firstLine = line;
    auto colon = line.rfind(':');
    if (line.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos) return false;
    port_ = std::stoi(line.substr(colon + 1));
    return true;
}

ServerProcess::~ServerProcess() {
    // pid_ is positive only while no exit has been collected, including after a Start that failed
    // on its first line.
    if (pid_ > 0 && Stop(SIGKILL, std::chrono::seconds(5)) < 0) kill(pid_, SIGKILL);
    if (!logFile_.empty()) std::filesystem::remove(logFile_);
}

int ServerProcess::Stop(int signal, std::chrono::seconds bound) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = WaitExit(pid_, bound);
    // Forgetting the pid once it is reaped keeps a later Stop from signalling an unrelated process
    // that was given the same number. After a timeout the pid stays, so Stop can be called again
    // with a stronger signal.
    if (status >= 0) pid_ = -1;
    return status;
}

std::string ServerProcess::Log() const {
    return ReadAll(logFile_);
}

int RunServerCommand(const std::vector<std::string>& args, std::string* output) {
    std::string file = TempName("command-output");
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both streams share one descriptor and thus one file offset, so their output lands in the
    // order it was written.
    pid_t pid = Spawn(args, fd, fd);
    close(fd);
    int status = pid < 0 ? -1 : WaitExit(pid, std::chrono::seconds(30));
    // The second wait only reaps the killed child; status stays -1 to report the timeout.
    if (status < 0 && pid > 0) kill(pid, SIGKILL), WaitExit(pid, std::chrono::seconds(5));
    *output = ReadAll(file);
    std::filesystem::remove(file);
    return status;
}

}  // namespace ServerTest

#include <httplib.h>

#include "tumbloo_types/leaderboard.h"

namespace ServerTest {

std::optional<nlohmann::json> AddScore(const nlohmann::json& current, const nlohmann::json& entry) {
    nlohmann::json list = current.is_array() ? current : nlohmann::json::array();
    int64_t score = entry["s"];
    // Making room comes before the player's old entry is looked for. In a full list of 50 where
    // that entry is not the lowest, both go and one is added, leaving 49.
    if (current.is_array() && list.size() >= Leaderboard::kMaxEntries) {
        auto lowest = list.end();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->is_object() && (lowest == list.end() || (*it)["s"] < (*lowest)["s"])) lowest = it;
        if (lowest != list.end()) {
            // A tie gets in: with a lowest score of 10, a new 10 replaces it and a 9 returns
            // nothing.
            if (score < (*lowest)["s"].get<int64_t>()) return std::nullopt;
            list.erase(lowest);
        }
    }
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)["ID"] == entry["ID"]) {
            list.erase(it);
            // erase invalidates the iterator, so the loop has to end here.
            break;
        }
    list.push_back(entry);
    return list;
}

std::string ListProblem(const nlohmann::json& list) {
    // Null stands for a leaderboard nobody has written yet, which is valid.
    if (list.is_null()) return "";
    if (!list.is_array()) return "not a list";
    if (list.size() > Leaderboard::kMaxEntries) return "more than 50 entries";
    std::set<std::string> ids;
    for (const auto& e : list) {
        if (auto p = Leaderboard::EntryProblem(e)) return *p;
        if (!ids.insert(e["ID"].get<std::string>()).second) return "two entries of one player";
    }
    return "";
}

LoadClient::LoadClient(int port, std::string name)
    : client_(std::make_unique<httplib::Client>("127.0.0.1", port)), name_(std::move(name)) {
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
    client_->set_connection_timeout(5, 0);
    client_->set_read_timeout(10, 0);
}

// Defined here because the header only forward-declares httplib::Client, and unique_ptr needs the
// complete type to delete it.
LoadClient::~LoadClient() = default;

bool LoadClient::SignIn() {
    auto r = client_->Post("/auth/anonymous", "", "application/json");
    if (!r || r->status != 200) return false;
    auto body = nlohmann::json::parse(r->body);
    uid_ = body["uid"];
    token_ = body["token"];
    return true;
}

// Optimistic locking: read the list with its ETag, compute the new list locally, and write it only
// if the ETag still matches. Success also covers a score too low for a full list.
bool LoadClient::Submit(int64_t score, int* retries) {
    nlohmann::json entry = {{"c", "FR-France"}, {"n", name_}, {"s", score}, {"ID", uid_}};
    httplib::Headers auth = {{"Authorization", "Bearer " + token_}};
    auto got = client_->Get("/db/LeaderBoard", auth);
    if (!got || got->status != 200) return false;
    nlohmann::json value = nlohmann::json::parse(got->body);
    std::string etag = got->get_header_value("ETag");
    for (int attempt = 0; attempt < 10000; ++attempt) {
        auto next = AddScore(value, entry);
        if (!next) return true;  // does not reach a full list: nothing to write
        httplib::Headers headers = auth;
        headers.emplace("If-Match", etag);
        auto put = client_->Put("/db/LeaderBoard", headers, next->dump(), "application/json");
        if (!put) return false;
        if (put->status == 200) return true;
        if (put->status != 412) return false;
        ++*retries;
        // A 412 answer carries the current list and its etag, so the next attempt recomputes from
        // those without another GET.
        auto body = nlohmann::json::parse(put->body);
        value = body["value"];
        etag = body["etag"];
    }
    return false;
}

// One request with no retry loop, since merging the entry into the list is left to the server.
bool LoadClient::SubmitBest(int64_t score) {
    nlohmann::json entry = {{"c", "FR-France"}, {"n", name_}, {"s", score}, {"ID", uid_}};
    auto r = client_->Post("/leaderboard/best", {{"Authorization", "Bearer " + token_}}, entry.dump(),
                           "application/json");
    return r && r->status == 200;
}

}  // namespace ServerTest

namespace ServerTest {

pid_t SpawnProgram(const std::vector<std::string>& argv, int stdoutFd, int stderrFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates are made in the child, so the caller's own standard output and error are
    // untouched.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer. The other pointers refer
    // into argv's strings, which outlive the call.
    args.push_back(nullptr);
    pid_t pid = -1;
    // The emptiness test must come first, as argv[0] is read next. The program is taken as a path,
    // without a PATH search.
    if (argv.empty() || posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& stdoutFile,
                   const std::string& stderrFile) {
    // O_CLOEXEC closes these originals in the child at exec; the duplicates on 1 and 2 do not
    // inherit the flag and stay open.
    int out = open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = out >= 0 && err >= 0 ? SpawnProgram(argv, out, err) : -1;
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    return pid;
}

}  // namespace ServerTest
