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
    std::string style;  // stored under "style" before the play screen is made
};

// Parses argv (without the program name). On a bad option returns nothing and sets `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
std::string Usage();
