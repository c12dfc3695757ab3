// libFuzzer target for the request handlers. An input is "METHOD PATH", header lines, a blank line
// and the body; "$TOKEN" in a header stands for a signed-in player's token, "$UID" in the body for its
// identity. Beyond not crashing, every
// answer must be a real status with a JSON body, and a refused request must leave the list as it was.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app.h"

namespace {

struct Harness {
    std::filesystem::path dir;
    std::unique_ptr<Server::App> app;
    std::string token, uid;

    Harness() {
        dir = std::filesystem::temp_directory_path() / ("tumbloo-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "files");
        FILE* f = std::fopen((dir / "files" / "promo.mp4").c_str(), "w");
        std::fputs("0123456789", f);
        std::fclose(f);
        Server::Options options;
        options.dataDir = dir.string();
        options.requestsPerSecond = 1e12;
        auto now = [] { return std::chrono::steady_clock::time_point(); };
        app = std::make_unique<Server::App>(options, Server::OpenSqlite(dir.string()),
                                            Server::OpenGeoIp("/nonexistent"), now,
                                            [] { return std::chrono::system_clock::now(); });
        Server::RegisterAllRoutes(*app);
        Server::HttpRequest signIn;
        signIn.method = "POST";
        signIn.path = "/auth/anonymous";
        auto who = nlohmann::json::parse(app->Handle(signIn).body);
        token = who["token"];
        uid = who["uid"];
        app->store().AddSocialAccount("Ann", "");
    }
    ~Harness() { std::filesystem::remove_all(dir); }
};

Server::HttpRequest Parse(const std::string& input, const std::string& token, const std::string& uid) {
    Server::HttpRequest r;
    r.remoteAddr = "127.0.0.1";
    size_t end = input.find('\n');
    std::string first = input.substr(0, end);
    size_t space = first.find(' ');
    r.method = first.substr(0, space);
    r.path = space == std::string::npos ? "/" : first.substr(space + 1);
    size_t at = end == std::string::npos ? input.size() : end + 1;
    while (at < input.size()) {
        size_t lineEnd = input.find('\n', at);
        std::string line = input.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
        at = lineEnd == std::string::npos ? input.size() : lineEnd + 1;
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        if (auto t = value.find("$TOKEN"); t != std::string::npos) value.replace(t, 6, token);
        std::string name = line.substr(0, colon);
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = value;
    }
    r.body = input.substr(std::min(at, input.size()));
    if (auto u = r.body.find("$UID"); u != std::string::npos) r.body.replace(u, 4, uid);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    auto request = Parse(std::string(reinterpret_cast<const char*>(data), size), harness.token, harness.uid);
    auto before = harness.app->store().Get("LeaderBoard");
    auto answer = harness.app->Handle(request);
    if (answer.status < 200 || answer.status > 599) std::abort();
    if (answer.contentType == "application/json" && !answer.file &&
        nlohmann::json::parse(answer.body, nullptr, false).is_discarded())
        std::abort();
    if (answer.status >= 400) {
        auto after = harness.app->store().Get("LeaderBoard");
        if (after.version != before.version || after.value != before.value) std::abort();
    }
    if (answer.status == 500) std::abort();  // an unexpected exception: a bug, even if caught
    return 0;
}
