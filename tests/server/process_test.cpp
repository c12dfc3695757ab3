// tumbloo-server as a program: its first line, its log, its command lines, signals, and real sockets.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <fstream>

#include "server_support.h"

namespace {

using nlohmann::json;
using ServerTest::ServerProcess;

TEST(ServerProcess, ServesLogsEachRequestWithoutTokensAndStopsCleanlyOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        ServerTest::TempDir dir;
        ServerProcess server;
        std::string first;
        ASSERT_TRUE(server.Start({"--data-dir", dir.path.string(), "--verify", "off"}, &first)) << first;
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(10, 0);
        auto health = client.Get("/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(json::parse(health->body), json({{"ok", true}}));
        auto auth = client.Post("/auth/anonymous", "", "application/json");
        ASSERT_TRUE(auth);
        std::string token = json::parse(auth->body)["token"];
        std::string uid = json::parse(auth->body)["uid"];
        httplib::Headers headers = {{"Authorization", "Bearer " + token}};
        json entry = {{"ID", uid}, {"n", "Ann"}, {"c", "FR-France"}, {"s", 4}};
        auto put = client.Put("/db/LeaderBoard", headers, json::array({entry}).dump(), "application/json");
        ASSERT_TRUE(put);
        EXPECT_EQ(put->status, 200);
        auto got = client.Get("/db/LeaderBoard");
        ASSERT_TRUE(got);
        EXPECT_EQ(put->get_header_value("ETag"), got->get_header_value("ETag"));
        EXPECT_EQ(json::parse(got->body), json::array({entry}));
        auto bad = client.Put("/db/LeaderBoard", headers, "{nope", "application/json");
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 400);
        auto big = client.Put("/db/X", headers, std::string(2 << 20, ' '), "application/json");
        ASSERT_TRUE(big);
        EXPECT_EQ(big->status, 413);

        EXPECT_EQ(server.Stop(signal), 0) << "a stop signal is a clean exit";
        std::string log = server.Log();
        EXPECT_EQ(log.find(token), std::string::npos) << "a token reached the log";
        for (const char* line : {"GET /health 200", "POST /auth/anonymous 200", "PUT /db/LeaderBoard 200",
                                 "PUT /db/LeaderBoard 400", "PUT /db/X 413"})
            EXPECT_NE(log.find(line), std::string::npos) << line << " missing from\n" << log;
    }
}

TEST(ServerProcess, ARequestInFlightIsFinishedBeforeTheExit) {
    ServerTest::TempDir dir;
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--data-dir", dir.path.string()}));
    // Half a request: the server is reading its body when the signal comes.
    httplib::Client raw("127.0.0.1", server.port());
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string head =
        "POST /auth/anonymous HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nConnection: close\r\n\r\nab";
    ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    // The server has the request once its log shows nothing yet but the socket is accepted; wait
    // for the accept by asking for /health on another connection first.
    ASSERT_TRUE(raw.Get("/health"));
    kill(server.pid(), SIGTERM);
    ASSERT_EQ(write(fd, "cd", 2), 2);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// Peak resident memory of a process, in KiB.
long PeakMemoryKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The 1 MiB limit held only for a body with a Content-Length: a chunked one, or a small compressed
// one that expands, was read whole into memory before the 413, so a few requests could exhaust it.
TEST(ServerProcess, ABodyOverTheLimitIsNeverHeldWhole) {
    ServerTest::TempDir dir;
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--data-dir", dir.path.string()}));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(20, 0);
    ASSERT_TRUE(client.Get("/health"));
    const long before = PeakMemoryKiB(server.pid());
    ASSERT_GT(before, 0);
    const size_t total = 64u << 20;
    const std::string piece(1u << 20, ' ');
    auto chunked = client.Put(
        "/db/X",
        [&](size_t offset, httplib::DataSink& sink) {
            if (offset < total)
                sink.write(piece.data(), piece.size());
            else
                sink.done();
            return true;
        },
        "application/json");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);
    client.set_compress(true);  // 64 MiB of spaces travel as a few hundred KiB of gzip
    auto compressed = client.Put("/db/X", std::string(total, ' '), "application/json");
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->status, 413);
    client.set_compress(false);
    auto next = client.Get("/health");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200) << "the connection stays in step";
    EXPECT_LT(PeakMemoryKiB(server.pid()) - before, 16 * 1024) << "KiB more at the peak";
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(ServerProcess, FilesOverHttpHaveTheirLengthAndRanges) {
    ServerTest::TempDir dir;
    std::filesystem::create_directories(dir.path / "files");
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>('a' + i % 26);
    std::ofstream(dir.path / "files" / "promo.mp4", std::ios::binary) << content;
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--data-dir", dir.path.string()}));
    httplib::Client client("127.0.0.1", server.port());
    auto whole = client.Get("/files/promo.mp4");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(content.size()));
    EXPECT_EQ(whole->body, content);
    auto part = client.Get("/files/promo.mp4", {{"Range", "bytes=100000-100009"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, content.substr(100000, 10));
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100000-100009/300000");
    auto none = client.Get("/files/%2e%2e/tumbloo-server.db");
    ASSERT_TRUE(none);
    EXPECT_NE(none->status, 200);
}

TEST(ServerCommandLine, AdministrationAndBadOptions) {
    ServerTest::TempDir dir;
    std::string d = dir.path.string();
    std::ofstream(dir.path / "ads.json") << R"({"levelconditional": 15})";
    std::ofstream(dir.path / "broken.json") << "{";
    std::ofstream(dir.path / "me.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "px";
    std::ofstream(dir.path / "fake.png") << "GIF89a";
    std::ofstream(dir.path / "ann.pw") << "ann's secret\n";
    std::ofstream(dir.path / "short.pw") << "short\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* output;
    };
    for (const Case& c : std::vector<Case>{
             {{"config", "set", "mobile_ads_android", d + "/ads.json", "--data-dir", d}, 0, "stored"},
             {{"config", "set", "k", d + "/broken.json", "--data-dir", d}, 1, "not a JSON object"},
             {{"config", "set", "k", d + "/missing.json", "--data-dir", d}, 105, "missing.json"},
             {{"config", "set", "a b", d + "/ads.json", "--data-dir", d}, 1, "a settings key"},
             {{"users", "add", "Ann", d + "/me.png", "--password-file", d + "/ann.pw", "--data-dir", d},
              0,
              "Ann"},
             {{"users", "add", "Bob", "--data-dir", d}, 0, "no password yet"},
             {{"users", "add", "Bob", "--password-file", d + "/short.pw", "--data-dir", d}, 1, "8 to 256"},
             {{"users", "add", "Bob", "--password-file", d + "/none.pw", "--data-dir", d}, 105, "none.pw"},
             {{"users", "add", "Cid", d + "/fake.png", "--data-dir", d}, 1, "not a PNG"},
             {{"users", "add", "Ann"}, 106, "--data-dir"},
             {{"--data-dir", d, "--threads", "0"}, 105, "--threads"},
             {{"--data-dir", d, "--listen", "127.0.0.1:99999"}, 2, "--listen"},
             {{"--data-dir", d, "--default-country", "France", "--listen", "127.0.0.1:0"}, 1, "CODE-Name"},
             {{"--data-dir", d, "--database", "mysql://x", "--listen", "127.0.0.1:0"}, 1, "postgresql://"},
             {{"--bogus"}, 109, "--bogus"},
         }) {
        std::string output;
        int status = ServerTest::RunServerCommand(c.args, &output);
        EXPECT_EQ(status, c.status) << c.args[0] << " " << c.args.back() << ": " << output;
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
    // What the commands stored is what the server then serves.
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--data-dir", d}));
    httplib::Client client("127.0.0.1", server.port());
    auto config = client.Get("/config/mobile_ads_android");
    ASSERT_TRUE(config);
    EXPECT_EQ(json::parse(config->body)["levelconditional"], 15);
    auto wrong =
        client.Post("/social/login", R"({"name":"Ann","password":"ann's secreT"})", "application/json");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    auto login =
        client.Post("/social/login", R"({"name":"Ann","password":"ann's secret"})", "application/json");
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200) << login->body;
    std::string id = json::parse(login->body)["id"];
    auto picture = client.Get(("/social/" + id + "/picture").c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
}

// libpq quotes the part of an address it cannot read, which may be the password.
TEST(ServerCommandLine, ADatabaseAddressItCannotUseIsReportedWithoutItsPassword) {
    ServerTest::TempDir dir;
    for (const std::string url :
         {"postgresql://ann:secr%zzet@127.0.0.1:1/db", "postgresql://ann@127.0.0.1:1/db?password=secr%zzet",
          "postgresql://ann:secr%41et@127.0.0.1:1/db?sslmode=secr%41et"}) {
        std::string output;
        int status = ServerTest::RunServerCommand(
            {"--data-dir", dir.path.string(), "--database", url, "--listen", "127.0.0.1:0"}, &output);
        EXPECT_EQ(status, 1) << url << ": " << output;
        EXPECT_NE(output.find("cannot reach PostgreSQL"), std::string::npos) << output;
        EXPECT_EQ(output.find("secr"), std::string::npos) << output;
        EXPECT_NE(output.find("***"), std::string::npos) << output;
    }
}

}  // namespace
