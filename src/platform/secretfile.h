// Credentials the game keeps between runs (the server identity's token, the social login's token):
// one small JSON file readable by the player alone, replaced atomically, never logged.
#pragma once

#include <string>

class SecretFile {
  public:
    // An empty path keeps the values for this run only.
    explicit SecretFile(std::string path) : path_(std::move(path)) {}
    std::string Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);  // "" removes the key
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    mutable std::string memory_;  // the document when there is no file
};
