// Analytics and install attribution. The local implementation appends one JSON line per event
// (name, parameters, local time) to a file in the data folder; tests use the recording one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class Clock;

class AnalyticsSink {
  public:
    struct Event {
        std::string name;
        std::map<std::string, std::string> parameters;
    };
    virtual ~AnalyticsSink() = default;
    virtual void LogEvent(const std::string& name,
                          const std::map<std::string, std::string>& parameters = {}) = 0;
};

// Appends {"name":..., "parameters":{...}, "time":"yyyy-MM-dd HH:mm:ss"} lines to `path`.
class JsonLinesAnalytics : public AnalyticsSink {
  public:
    JsonLinesAnalytics(std::string path, const Clock& clock) : path_(std::move(path)), clock_(clock) {}
    void LogEvent(const std::string& name,
                  const std::map<std::string, std::string>& parameters = {}) override;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    const Clock& clock_;
};

class RecordingAnalytics : public AnalyticsSink {
  public:
    void LogEvent(const std::string& name,
                  const std::map<std::string, std::string>& parameters = {}) override {
        events.push_back({name, parameters});
    }
    std::vector<Event> events;
};

// The running game's two sinks: analytics ("analytics.jsonl") and attribution ("attribution.jsonl").
namespace Analytics {
AnalyticsSink& Events();
AnalyticsSink& Attribution();
// Replaces the sinks (tests); null restores the files of the current data folder.
void SetSinks(std::shared_ptr<AnalyticsSink> events, std::shared_ptr<AnalyticsSink> attribution);
}  // namespace Analytics
