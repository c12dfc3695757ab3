// Remote configuration: a settings document fetched by key (tumbloo-server's GET /config/KEY).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/deferred.h"
#include "platform/net/http.h"

struct ConfigResult {
    enum class Status { Ok, Missing, Failed };
    Status status = Status::Failed;
    std::string value;  // the document, when Ok
    std::string error;  // why not, for the log
    bool ok() const { return status == Status::Ok; }
};

class RemoteConfig {
  public:
    using Done = std::function<void(const ConfigResult&)>;
    virtual ~RemoteConfig() = default;
    // `done` runs later, on the frame thread, exactly once.
    virtual void Fetch(const std::string& key, Done done) = 0;
};

// Over the HTTP client: GET base/config/KEY; 200 is the document, 404 means none is set.
class ServerRemoteConfig : public RemoteConfig {
  public:
    ServerRemoteConfig(Net::Client& http, std::string baseUrl) : http_(http), base_(std::move(baseUrl)) {}
    void Fetch(const std::string& key, Done done) override;

  private:
    Net::Client& http_;
    std::string base_;
};

// For tests: answers from `values` on the next Poll (a key not there is Missing; offline, Failed).
class ScriptedRemoteConfig : public RemoteConfig, public Deferred {
  public:
    std::map<std::string, std::string> values;
    std::vector<std::string> fetched;  // every key asked for
    void Fetch(const std::string& key, Done done) override;
};
