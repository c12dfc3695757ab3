// The log: plain text lines at three levels, to standard error and to tumbloo.log in the data
// folder (with tumbloo.1.log, the one before it). The game's own quoted lines are passed here byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

void LogInfo(const std::string& line);
void LogWarning(const std::string& line);
void LogError(const std::string& line);

namespace Log {
enum class Level { Info, Warning, Error };
struct Line {
    Level level;
    std::string text;
};
constexpr size_t kMaxFileBytes = 1 << 20;
// Console at `consoleLevel` and above; a file sink when `filePath` is not empty, rotated at
// kMaxFileBytes into one older file.
void Init(const std::string& filePath, Level consoleLevel = Level::Info);
void SetConsoleLevel(Level level);
void Shutdown();
// The most recent lines (all levels), kept for tests and diagnostics.
std::vector<Line> Recent();
void ClearRecent();
bool Contains(const std::string& text);
}  // namespace Log
