// The command line of the game.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool help = false;
    bool headless = false;
    std::string dataDir;
    uint32_t seed = 0;
    bool seedGiven = false;
    std::string script;
    std::string screenshot;
    bool fpsOverlay = false;
    int windowW = 540, windowH = 960;
    bool exitAfterFirstFrame = false;
    bool debugKeys = false;
    bool adsOff = false;  // --ads off|local
    int autoplay = 0;     // games for the bot to play; 0: a person plays
    std::string strategy = "greedy";
    std::string style;                             // stored under "style" before the play screen is made
    std::string server = "http://127.0.0.1:8787";  // tumbloo-server, without a trailing '/'
    std::string replay;                            // a replay log to play instead of a game
    int replaySpeed = 1;                           // 1, 4, or 0 for as fast as the machine goes
};

// Parses argv (without the program name). On a bad option returns nothing and sets `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
std::string Usage();
