// The settings store opening whatever bytes are in its file: a damaged file is moved aside, the
// store always works, and a value written reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/store.h"

// Runs once before the first input and keeps messages below Error off the console, since damaged
// files are the normal case here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetConsoleLevel(Log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once per process and named by its id, so fuzzers running in parallel do not touch each
    // other's files.
    static const std::string dir = [] {
        std::string d =
            (std::filesystem::temp_directory_path() / ("tumbloo-store-fuzz-" + std::to_string(getpid())))
                .string();
        std::filesystem::create_directories(d);
        return d;
    }();
    // Clears out everything the previous input left, including files moved aside, so a result
    // depends on this input alone. Errors are ignored.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
    const std::string path = Files::Join(dir, "settings.db");
    // Failing to write the input says nothing about the store, so it is not reported as a finding.
    if (!Files::WriteAtomic(path, std::string(reinterpret_cast<const char*>(data), size), nullptr, false))
        return 0;
    auto store = SettingsStore::Open(path);
    if (!store) std::abort();
    for (const auto& entry : store->All())
        if (!store->HasKey(entry.key)) std::abort();
    store->SetInt("fuzz", 7);
    store->SetString("fuzz.s", "x");
    if (store->GetInt("fuzz") != 7 || store->GetString("fuzz.s") != "x") std::abort();
    store.reset();
    Log::ClearRecent();
    return 0;
}
