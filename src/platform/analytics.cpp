#include "platform/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/runtime.h"

void JsonLinesAnalytics::LogEvent(const std::string& name,
                                  const std::map<std::string, std::string>& parameters) {
    nlohmann::ordered_json line;
    line["name"] = name;
    line["parameters"] = parameters;
    line["time"] = clock_.Format(clock_.Now());
    std::string text = line.dump() + "\n";
    // One append of the whole line: readers never see half an event.
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        LogWarning("analytics: cannot open " + path_);
        return;
    }
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n != static_cast<ssize_t>(text.size())) LogWarning("analytics: short write to " + path_);
    ::close(fd);
}

namespace Analytics {
namespace {
struct Sinks {
    std::shared_ptr<AnalyticsSink> events, attribution;
    bool injected = false;
    std::string dir;
    const Runtime* rt = nullptr;
};
Sinks& S() {
    static Sinks s;
    return s;
}
void Ensure() {
    Sinks& s = S();
    if (s.injected) return;
    const Runtime* rt = HasRuntime() ? &RT() : nullptr;
    std::string dir = rt ? Paths::DataDir() : "";
    if (s.rt == rt && s.dir == dir && s.events) return;
    s = Sinks{};
    if (!rt || dir.empty()) return;  // no data folder: events go nowhere
    s.rt = rt;
    s.dir = dir;
    s.events = std::make_shared<JsonLinesAnalytics>(Files::Join(dir, "analytics.jsonl"), RT().clock());
    s.attribution = std::make_shared<JsonLinesAnalytics>(Files::Join(dir, "attribution.jsonl"), RT().clock());
}
}  // namespace
namespace {
RecordingAnalytics& Null() {
    static RecordingAnalytics none;
    none.events.clear();
    return none;
}
}  // namespace

AnalyticsSink& Events() {
    Ensure();
    return S().events ? *S().events : Null();
}
AnalyticsSink& Attribution() {
    Ensure();
    return S().attribution ? *S().attribution : Null();
}
void SetSinks(std::shared_ptr<AnalyticsSink> events, std::shared_ptr<AnalyticsSink> attribution) {
    Sinks& s = S();
    s = Sinks{};
    if (events && attribution) {
        s.events = std::move(events);
        s.attribution = std::move(attribution);
        s.injected = true;  // injected sinks stay until replaced
    }
}
}  // namespace Analytics
