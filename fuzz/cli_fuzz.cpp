// The command line: any arguments (NUL-separated in the input) give options or a message, never
// an abort.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    std::string error;
    auto cl = ParseCommandLine(args, &error);
    if (!cl && error.empty()) std::abort();
    return 0;
}
