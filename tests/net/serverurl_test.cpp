// --server: which addresses the game accepts and how it keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/cli.h"
#include "platform/net/serverurl.h"

namespace {

// Only the final slash is dropped: a path such as /tumbloo stays, and so do the brackets around an
// IPv6 host.
TEST(ServerUrl, AcceptedAddressesLoseTheirTrailingSlash) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
             {"http://127.0.0.1:8787/", "http://127.0.0.1:8787"},
             {"https://scores.example.org/tumbloo/", "https://scores.example.org/tumbloo"},
             {"http://[::1]:8787", "http://[::1]:8787"},
         }) {
        std::string error;
        auto base = Net::ParseServerUrl(c.in, &error);
        ASSERT_TRUE(base) << c.in << ": " << error;
        EXPECT_EQ(*base, c.out);
    }
}

TEST(ServerUrl, UnusableAddressesAreRefusedWithAReason) {
    // In order: no scheme, a wrong scheme, no host, a port without a host, port 0, a port above
    // 65535, a port that is not a number, user and password, a space, and a query.
    for (const char* bad :
         {"127.0.0.1:8787", "ftp://host", "http://", "http://:80", "http://host:0", "http://host:99999",
          "http://host:8a", "http://user:pw@host", "http://host/a b", "http://host?x=1"}) {
        std::string error;
        EXPECT_FALSE(Net::ParseServerUrl(bad, &error)) << bad;
        EXPECT_NE(error.find("--server"), std::string::npos) << bad;
    }
}

// Sets TUMBLOO_SERVER (or clears it, for null) for one scope; CTest sets it for every test.
class ServerEnv {
  public:
    explicit ServerEnv(const char* value) {
        // Copied into a string at once, because the pointer from getenv() may become invalid when
        // setenv() changes the variable.
        if (const char* was = std::getenv("TUMBLOO_SERVER")) saved_ = was;
        if (value)
            setenv("TUMBLOO_SERVER", value, 1);
        else
            unsetenv("TUMBLOO_SERVER");
    }
    // Scopes may nest: the inner one is destroyed first and puts back the outer one's value, then
    // the outer one restores what the process started with.
    ~ServerEnv() {
        if (saved_)
            setenv("TUMBLOO_SERVER", saved_->c_str(), 1);
        else
            unsetenv("TUMBLOO_SERVER");
    }

  private:
    // Empty means the variable was not set, which differs from being set to an empty text.
    std::optional<std::string> saved_;
};

TEST(ServerUrl, TheEnvironmentGivesTheDefaultAndTheOptionWins) {
    std::string error;
    ServerEnv env("http://127.0.0.1:9/");
    auto fromEnv = ParseCommandLine({}, &error);
    ASSERT_TRUE(fromEnv) << error;
    EXPECT_EQ(fromEnv->server, "http://127.0.0.1:9");
    auto given = ParseCommandLine({"--server", "http://10.1.2.3:9000"}, &error);
    ASSERT_TRUE(given) << error;
    EXPECT_EQ(given->server, "http://10.1.2.3:9000");
    // Hides the value of env until the end of the test. The same address check applies to the
    // variable, but the error must name the variable and not the option.
    ServerEnv bad("ftp://x");
    EXPECT_FALSE(ParseCommandLine({}, &error));
    EXPECT_NE(error.find("TUMBLOO_SERVER"), std::string::npos) << error;
}

TEST(ServerUrl, TheCommandLineTakesItWithALocalDefault) {
    std::string error;
    // Cleared for this test, since a value from the surroundings would take the place of the
    // built-in default.
    ServerEnv none(nullptr);
    auto plain = ParseCommandLine({}, &error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->server, Net::kDefaultServer);
    auto given = ParseCommandLine({"--server", "http://10.1.2.3:9000/"}, &error);
    ASSERT_TRUE(given) << error;
    EXPECT_EQ(given->server, "http://10.1.2.3:9000");
    EXPECT_FALSE(ParseCommandLine({"--server", "nope"}, &error));
    // The option as the last word, without its value, is an error too.
    EXPECT_FALSE(ParseCommandLine({"--server"}, &error));
}

}  // namespace
