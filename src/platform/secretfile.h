// Credentials the game keeps between runs (the server identity's token, the social login's token):
// one small JSON file readable by the player alone, replaced atomically, never logged.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

class SecretFile {
  public:
    // An empty path keeps the values for this run only.
    explicit SecretFile(std::string path) : path_(std::move(path)) {}
    std::string Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);  // "" removes the key
    // In one write, so that a run killed halfway cannot keep half of an identity.
    void Set(std::initializer_list<std::pair<std::string, std::string>> values);
    const std::string& path() const { return path_; }

  private:
    nlohmann::json Load() const;
    bool InMemory() const { return path_.empty() || unreadable_; }
    std::string path_;
    mutable std::string memory_;  // the document when there is no file, or one it cannot read
    // The file is there but cannot be read (another user's, a read error): it is never written over,
    // for the identity in it may come back; this run keeps its own in memory.
    mutable bool unreadable_ = false;
};
