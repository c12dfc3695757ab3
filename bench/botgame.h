// The replay log of one whole game the bot plays, recorded by the game itself in a throwaway folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/autoplay.h"
#include "app/session.h"
#include "platform/files.h"

inline std::string RecordBotGame(uint32_t seed) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tumbloo-bench-botgame-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        SessionOptions o;
        o.dataDir = dir.string();
        o.seed = seed;
        o.recordReplays = true;
        Session s(std::move(o));
        s.rt().store().SetString("tut", "tut");
        s.StartGamePlay();
        AutoPlayer bot(s, AutoPlayer::Strategy::Greedy, seed);
        while (!bot.finished(1))
            bot.Step();
    }
    // The first game beat the best of 0, so its file is the one marked as a best.
    std::string log;
    for (auto& e : fs::directory_iterator(dir / "replays"))
        if (e.path().filename().string().find("-best.replay") != std::string::npos)
            log = Files::ReadAll(e.path().string()).value_or("");
    fs::remove_all(dir);
    return log;
}
