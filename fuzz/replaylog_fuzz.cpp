// The replay log reader (what the game reads back from replays/ and tumbloo-server reads from any
// client): any bytes give a log or a reason, never a crash; a log that reads, written again, reads
// back to the same text; and what reads strictly reads the same when a kill's leftovers are allowed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tumbloo_types/replaylog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)ReplayLog::PeekVersion(text);
    std::string error;
    auto strict = ReplayLog::Parse(text, &error);
    auto recovered = ReplayLog::Parse(text, &error, true);
    if (strict && !recovered) std::abort();
    for (const auto* log : {&strict, &recovered}) {
        if (!*log) continue;
        if ((*log)->segments.empty()) std::abort();
        std::string written = ReplayLog::Write(**log);
        auto again = ReplayLog::Parse(written, &error, true);
        if (!again || ReplayLog::Write(*again) != written) std::abort();
    }
    if (strict && ReplayLog::Write(*strict) != ReplayLog::Write(*recovered)) std::abort();
    return 0;
}
