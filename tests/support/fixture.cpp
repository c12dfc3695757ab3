/*
 * Runs the game for tests in two ways: in-process through a session, and as a child process whose
 * output is read back from files. The fixture makes a session on demand over its own temporary
 * folder and scripted services, which outlive any one session, so a restart meets the same folder.
 * Helpers press controls by name through the session or reach the board through
 * Gamecontroll::instance, which needs a started game. Board tests begin with a dealt game that is
 * then emptied.
 */
#include "support/fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/script.h"
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "services/bridgecontroller.h"

TempDir::TempDir() {
    // mkdtemp overwrites the six X in place, so it gets a writable copy with its own terminating
    // null.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tumbloo-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* p = mkdtemp(buf.data());
    path_ = p ? p : tmpl;
}

TempDir::~TempDir() {
    // With an error code a failed removal is dropped instead of throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void GameFixture::TearDown() {
    session_.reset();
}

Session& GameFixture::Make(uint32_t seed) {
    // The old session goes first; assigning over it would keep it alive on the same folder until
    // the new one was built.
    session_.reset();
    SessionOptions o;
    o.services = &services_;
    o.dataDir = dir_.path();
    o.seed = seed;
    session_ = std::make_unique<Session>(std::move(o));
    return *session_;
}

Session& GameFixture::StartGame(double settle) {
    if (!session_) Make();
    session_->StartGamePlay();
    session_->Frame();
    if (settle > 0) Wait(settle);
    return *session_;
}

void GameFixture::MarkTutorialDone() {
    if (!session_) Make();
    rt().store().SetString("tut", "tut");
}

void GameFixture::Tap(const std::string& name) {
    ASSERT_TRUE(TapNamed(*session_, name)) << "no control named " << name;
}

std::vector<std::vector<int>> GameFixture::Columns() {
    std::vector<std::vector<int>> out;
    if (!Gamecontroll::instance) return out;
    for (Object* c : Gamecontroll::instance->Colum) {
        // Null slots are skipped, so a column with gaps reads shorter than its Balllist.
        std::vector<int> col;
        for (auto& b : c->GetComponent<Columcontroll>()->Balllist)
            if (b) col.push_back(b->GetComponent<Ball>()->IDBall);
        out.push_back(col);
    }
    return out;
}

Session& GameFixture::Restart(uint32_t seed) {
    session_.reset();
    return Make(seed);
}

Object* GameFixture::PlaceBall(int col, int value) {
    Ball* b = G().PlaceBall(G().ColumAt(col), value);
    return b ? &b->gameObject() : nullptr;
}

std::vector<std::string> GameFixture::Sounds() {
    auto* rec = dynamic_cast<RecordingAudio*>(&rt().audio());
    return rec ? rec->TakeStarted() : std::vector<std::string>{};
}

void GameFixture::ClearBoard() {
    for (Object* c : Gamecontroll::instance->Colum) {
        auto& list = c->GetComponent<Columcontroll>()->Balllist;
        for (auto& b : list)
            if (b) PoolBall::poolball->DeActiveBall(*b);
        list.clear();
    }
    Gamecontroll::instance->Score = 0;
    Gamecontroll::instance->StopCombo();
    session_->Frame();
}

void BoardFixture::SetUp() {
    // The session must exist before its store can be written, and both settings are stored before
    // the game starts.
    Make();
    MarkTutorialDone();
    rt().store().SetString("soundvalue", "true");
    StartGame(3.5);  // the fresh game's three rows are dealt and fallen
    ClearBoard();
    // Takes and drops the clips started so far, so a test's first call reports its own sounds.
    Sounds();
}

void BoardFixture::Stack(int col, std::vector<int> values) {
    for (int v : values) {
        PlaceBall(col, v);
        Wait(0.6);
    }
}

void BoardFixture::Move(int from, int to, double settle) {
    Tap("column-" + std::to_string(from));
    Wait(0.2);
    Tap("column-" + std::to_string(to));
    Wait(settle);
}

ExeResult RunExe(const std::vector<std::string>& args, const std::string& workDir) {
    const char* bin = std::getenv("TUMBLOO_TEST_BIN");
    if (!bin) return {-1, "", "TUMBLOO_TEST_BIN not set"};
    std::string out = workDir + "/stdout", err = workDir + "/stderr";
    pid_t pid = fork();
    // The child leaves by _exit, which neither flushes the stdio buffers copied from the test
    // process nor runs its exit handlers. 126 means the folder or the output files failed, 127
    // that execv did.
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(126);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> argv{const_cast<char*>(bin)};
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin, argv.data());
        _exit(127);
    }
    int status = 0;
    // Waiting for the child to end comes before reading, so the files are complete.
    waitpid(pid, &status, 0);
    auto slurp = [](const std::string& path) {
        std::ifstream f(path);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

std::vector<nlohmann::json> DumpLines(const std::string& out) {
    std::vector<nlohmann::json> d;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') d.push_back(nlohmann::json::parse(line));
    return d;
}
