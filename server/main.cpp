// tumbloo-server: serves the game's online parts; `config set` and `users add` administer a data
// folder (or a PostgreSQL database) without a running server.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app.h"
#include "httpserver.h"
#include "verify.h"

// Parses the command line, then does one job: replay a log as a worker, store a settings document,
// add or change an account, or, with no subcommand, serve until stopped. The two administrative
// jobs open the store directly and exit. Exceptions thrown while doing a job, other than the
// worker's, end as one line on standard error and exit code 1.
int main(int argc, char** argv) {
    // Threads inherit the signal mask of the thread that starts them, so this has to precede
    // anything that might start one.
    Server::BlockStopSignals();
    Server::Options options;
    // Options defaults this to the current folder; clearing it lets the check before serving tell
    // whether --data-dir was given.
    options.dataDir.clear();
    CLI::App cli{"tumbloo-server: leaderboard, remote settings, country lookup, social login and files"};
    cli.set_version_flag("--version", "tumbloo-server 0.1.0");
    cli.require_subcommand(0, 1);
    // Binds the same two fields for the server and for each administrative subcommand, so later
    // code need not know where the option stood. The returned --data-dir option lets a subcommand
    // mark it as required.
    auto dataDirs = [&](CLI::App* app) {
        auto* option = app->add_option("--data-dir", options.dataDir, "folder of the database and files/");
        app->add_option("--database", options.database, "postgresql://... to keep everything in PostgreSQL");
        return option;
    };
    dataDirs(&cli);  // checked below: the subcommands require their own
    cli.add_option("--listen", options.listen, "HOST:PORT to serve on; port 0 picks a free one")
        ->capture_default_str();
    cli.add_option("--default-country", options.defaultCountry, "country for local addresses, CODE-Name")
        ->capture_default_str();
    cli.add_option("--admin-token-file", options.adminTokenFile, "file whose first line is the admin token")
        ->check(CLI::ExistingFile);
    cli.add_option("--geoip-dir", options.geoipDir, "folder of GeoIP.dat and GeoIPv6.dat")
        ->capture_default_str();
    cli.add_option("--requests-per-second", options.requestsPerSecond, "limit per token; more answer 429")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    cli.add_option("--threads", options.threads, "connections served at once")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();

    // The parser fills this text, and it becomes the boolean option only after parsing.
    std::string verify = "on";
    cli.add_option("--verify", verify,
                   "on: a leaderboard score needs its game verified at /verify; off: the rules alone")
        ->check(CLI::IsMember({"on", "off"}))
        ->capture_default_str();
    cli.add_option("--verify-workers", options.verifyWorkers, "games replayed at once; more answer 503")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();

    auto* config = cli.add_subcommand("config", "remote settings documents");
    config->require_subcommand(1);
    auto* configSet = config->add_subcommand("set", "store FILE (a JSON object) under KEY");
    std::string key, file;
    configSet->add_option("KEY", key, "settings key, such as mobile_ads_android")->required();
    configSet->add_option("FILE", file, "the JSON document")->required()->check(CLI::ExistingFile);
    dataDirs(configSet)->required();

    auto* users = cli.add_subcommand("users", "accounts of the local social network");
    users->require_subcommand(1);
    auto* usersAdd = users->add_subcommand("add", "add an account, or change its picture or password");
    std::string name, picture, passwordFile;
    usersAdd->add_option("NAME", name, "the account's name")->required();
    usersAdd->add_option("PICTURE", picture, "a PNG picture")->check(CLI::ExistingFile);
    // From a file, not the command line, where every user of the machine could read it.
    usersAdd->add_option("--password-file", passwordFile, "file whose first line is the account's password")
        ->check(CLI::ExistingFile);
    dataDirs(usersAdd)->required();

    // Started by the server for each log it verifies; not for people.
    auto* worker = cli.add_subcommand("verify-worker", "");
    // An empty group name keeps the subcommand out of the help text.
    worker->group("");

    // This macro returns from main on a parse error, and also for --help and --version, so what
    // follows sees only arguments that passed their checks.
    CLI11_PARSE(cli, argc, argv);
    // Comes before the data folder check and any opening of a store, so a worker needs neither.
    if (worker->parsed()) return Server::RunVerifyWorker();
    options.verify = verify == "on";
    // Workers are this same program.
    char self[4096];
    // readlink does not terminate the string, so its length is taken from n. On failure n is -1
    // and the name the program was started with is used.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    options.verifyWorker = n > 0 ? std::string(self, static_cast<size_t>(n)) : argv[0];

    try {
        if (configSet->parsed()) {
            // Key and document are both checked before the store is opened, so bad input changes
            // nothing.
            if (auto problem = Server::SettingsKeyProblem(key)) throw std::invalid_argument(*problem);
            std::string error;
            auto document = Server::ReadConfigDocument(file, &error);
            if (!document) throw std::invalid_argument(error);
            Server::OpenStore(options.database, options.dataDir)->SetConfig(key, *document);
            std::printf("stored %s\n", key.c_str());
            return 0;
        }
        if (usersAdd->parsed()) {
            if (auto problem = Server::SocialNameProblem(name)) throw std::invalid_argument(*problem);
            std::string png;
            // Without a picture png stays empty. Picture and password are both read and checked
            // before the store is opened, so a bad file cannot leave an account half updated.
            if (!picture.empty()) {
                std::ifstream in(picture, std::ios::binary);
                std::stringstream bytes;
                bytes << in.rdbuf();
                png = bytes.str();
                // Compares the first 8 bytes with the PNG signature; a shorter file compares
                // unequal and is refused as well.
                if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
                    throw std::invalid_argument(picture + " is not a PNG");
                // A picture of exactly kMaxBody bytes still passes.
                if (png.size() > Server::kMaxBody)
                    throw std::invalid_argument(picture + " is larger than 1 MiB");
            }
            std::string hash;
            if (!passwordFile.empty()) {
                std::ifstream in(passwordFile);
                std::string password;
                std::getline(in, password);
                // getline removes only the newline, so a file with CRLF line ends would otherwise
                // add a carriage return to the password.
                if (!password.empty() && password.back() == '\r') password.pop_back();
                if (auto problem = Server::SocialPasswordProblem(password))
                    throw std::invalid_argument(passwordFile + ": " + *problem);
                hash = Server::HashPassword(password);
            }
            auto store = Server::OpenStore(options.database, options.dataDir);
            std::string id = store->AddSocialAccount(name, png);
            // The hash is empty when no password file was given, and then the stored password is
            // not touched.
            if (!hash.empty()) store->SetSocialPassword(id, hash);
            // Read back from the store, because an account that existed before may already have a
            // password even when this run set none.
            bool canLogIn = !store->SocialById(id)->passwordHash.empty();
            std::printf("%s %s%s\n", id.c_str(), name.c_str(),
                        canLogIn ? "" : " (no password yet: it cannot log in; add --password-file)");
            return 0;
        }
        // The top-level option cannot be marked required, since the subcommands would then fail
        // without it. 106 is the code CLI11 itself uses for a missing required option.
        if (options.dataDir.empty()) {
            std::fprintf(stderr, "tumbloo-server: --data-dir is required\n%s", cli.help().c_str());
            return 106;
        }
        // The steady clock does not jump when the system time is changed, which suits measuring
        // intervals; the system clock supplies the actual date and time.
        Server::App app(
            options, Server::OpenStore(options.database, options.dataDir),
            Server::OpenGeoIp(options.geoipDir), [] { return std::chrono::steady_clock::now(); },
            [] { return std::chrono::system_clock::now(); });
        // Routes must be in place before Serve, which answers requests from several threads and
        // returns only once serving has ended or could not begin.
        Server::RegisterAllRoutes(app);
        return Server::Serve(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumbloo-server: %s\n", e.what());
        return 1;
    }
}
