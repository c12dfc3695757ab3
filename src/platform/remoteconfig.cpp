#include "platform/remoteconfig.h"

#include "platform/net/url.h"

void ServerRemoteConfig::Fetch(const std::string& key, Done done) {
    Net::Request r;
    r.url = base_ + "/config/" + Net::EscapePathSegment(key);
    http_.Send(std::move(r), [done = std::move(done), key](const Net::Response& a) {
        ConfigResult out;
        if (a.ok()) {
            out.status = ConfigResult::Status::Ok;
            out.value = a.body;
        } else if (a.status == 404) {
            out.status = ConfigResult::Status::Missing;
            out.error = "no settings under " + key;
        } else {
            out.error = a.status          ? "HTTP " + std::to_string(a.status)
                        : a.error.empty() ? "no answer"
                                          : a.error;
        }
        done(out);
    });
}

void ScriptedRemoteConfig::Fetch(const std::string& key, Done done) {
    fetched.push_back(key);
    ConfigResult out;
    if (!Online()) {
        out.error = "offline";
    } else if (auto it = values.find(key); it != values.end()) {
        out.status = ConfigResult::Status::Ok;
        out.value = it->second;
    } else {
        out.status = ConfigResult::Status::Missing;
        out.error = "no settings under " + key;
    }
    Later([done = std::move(done), out] { done(out); });
}
