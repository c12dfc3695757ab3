// Analytics and install attribution (reached through the services seam, platform/services.h). The
// local implementation appends one JSON line per event (name, parameters, local time) to a file in
// the data folder; tests use the recording one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Appends {"name":..., "parameters":{...}, "time":"yyyy-MM-dd HH:mm:ss"} lines to `path`, the time
// from the running game's clock (an empty path drops every event).
class JsonLinesAnalytics : public AnalyticsSink {
  public:
    explicit JsonLinesAnalytics(std::string path) : path_(std::move(path)) {}
    void LogEvent(const std::string& name,
                  const std::map<std::string, std::string>& parameters = {}) override;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

class RecordingAnalytics : public AnalyticsSink {
  public:
    void LogEvent(const std::string& name,
                  const std::map<std::string, std::string>& parameters = {}) override {
        events.push_back({name, parameters});
    }
    std::vector<Event> events;
};
