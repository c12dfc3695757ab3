/*
 * Turns an event into one line of JSON and appends it to the file, which is opened and closed per
 * event, so nothing stays buffered between calls.
 */
#include "platform/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/runtime.h"

void JsonLinesAnalytics::LogEvent(const std::string& name,
                                  const std::map<std::string, std::string>& parameters) {
    if (path_.empty()) return;
    nlohmann::ordered_json line;
    line["name"] = name;
    line["parameters"] = parameters;
    // Gives events logged while no game is running a time as well.
    static const SystemClock system;
    const Clock& clock = HasRuntime() ? RT().clock() : static_cast<const Clock&>(system);
    line["time"] = clock.Format(clock.Now());
    std::string text = line.dump() + "\n";
    // One append of the whole line: readers never see half an event.
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        LogWarning("analytics: cannot open " + path_);
        return;
    }
    ssize_t n = ::write(fd, text.data(), text.size());
    // A failed write returns -1 and ends up here too; the event is not retried.
    if (n != static_cast<ssize_t>(text.size())) LogWarning("analytics: short write to " + path_);
    ::close(fd);
}
