#include "platform/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr size_t kRecentLines = 512;

spdlog::level::level_enum ToSpd(Log::Level level) {
    switch (level) {
        case Log::Level::Info:
            return spdlog::level::info;
        case Log::Level::Warning:
            return spdlog::level::warn;
        case Log::Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

// TUMBLOO_LOG_LEVEL lets test runs and scripts quiet the console without touching the code.
std::optional<spdlog::level::level_enum> EnvConsoleLevel() {
    const char* env = std::getenv("TUMBLOO_LOG_LEVEL");
    if (!env) return std::nullopt;
    std::string v(env);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    if (v == "info") return spdlog::level::info;
    if (v == "warning" || v == "warn") return spdlog::level::warn;
    if (v == "error" || v == "err") return spdlog::level::err;
    if (v == "off" || v == "none") return spdlog::level::off;
    return std::nullopt;
}

struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::sink> console;
    std::deque<Log::Line> recent;
};

LogState& State() {
    static LogState state;
    return state;
}

// Builds the logger; called with the state mutex held.
void Build(LogState& s, const std::string& filePath, Log::Level consoleLevel) {
    if (s.logger) s.logger->flush();
    s.console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    s.console->set_pattern("[%l] %v");
    s.console->set_level(EnvConsoleLevel().value_or(ToSpd(consoleLevel)));
    std::vector<spdlog::sink_ptr> sinks{s.console};
    std::string fileError;
    if (!filePath.empty()) {
        try {
            // The file never grows without bound: past 1 MiB it becomes "<name>.1.<ext>" (the one
            // before that goes), so at most two files of at most 1 MiB are kept.
            auto file =
                std::make_shared<spdlog::sinks::rotating_file_sink_mt>(filePath, Log::kMaxFileBytes, 1);
            file->set_pattern("%v");
            file->set_level(spdlog::level::info);
            sinks.push_back(file);
        } catch (const std::exception& e) {
            fileError = "Cannot open the log file " + filePath + ": " + e.what();
        }
    }
    s.logger = std::make_shared<spdlog::logger>("tumbloo", sinks.begin(), sinks.end());
    s.logger->set_level(spdlog::level::info);
    // Lines are few; flushing each one keeps the file complete if the game is killed.
    s.logger->flush_on(spdlog::level::info);
    if (!fileError.empty()) {
        s.logger->log(spdlog::level::err, "{}", fileError);
        s.recent.push_back({Log::Level::Error, fileError});
    }
}

void Write(Log::Level level, const std::string& line) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.logger) Build(s, "", Log::Level::Info);
    // Passed as an argument, never as the format string: game text may hold braces.
    s.logger->log(ToSpd(level), "{}", line);
    s.recent.push_back({level, line});
    while (s.recent.size() > kRecentLines)
        s.recent.pop_front();
}

}  // namespace

void LogInfo(const std::string& line) {
    Write(Log::Level::Info, line);
}
void LogWarning(const std::string& line) {
    Write(Log::Level::Warning, line);
}
void LogError(const std::string& line) {
    Write(Log::Level::Error, line);
}

namespace Log {

void Init(const std::string& filePath, Level consoleLevel) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    Build(s, filePath, consoleLevel);
}

void SetConsoleLevel(Level level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.logger) Build(s, "", level);
    s.console->set_level(EnvConsoleLevel().value_or(ToSpd(level)));
}

void Shutdown() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.logger) s.logger->flush();
    // Dropping the logger closes the file; later lines go to a fresh console-only logger.
    s.logger.reset();
    s.console.reset();
}

std::vector<Line> Recent() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return {s.recent.begin(), s.recent.end()};
}

void ClearRecent() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.recent.clear();
}

bool Contains(const std::string& text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return std::any_of(s.recent.begin(), s.recent.end(),
                       [&](const Line& l) { return l.text.find(text) != std::string::npos; });
}

}  // namespace Log
