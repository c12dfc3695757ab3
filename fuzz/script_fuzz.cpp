// The headless script parser: any text is a list of lines or one "script:LINE: message" error,
// never an abort or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptLine> lines;
    ScriptError error;
    if (ParseScript(text, &lines, &error)) return 0;
    if (error.line < 1 || error.message.empty() || error.Text().rfind("script:", 0) != 0) std::abort();
    return 0;
}
