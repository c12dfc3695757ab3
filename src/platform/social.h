// The social network the player may log in to for a name and a picture, and share a link on. The
// local one is tumbloo-server's own small network (/social/...); its login is by account name and
// password.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/deferred.h"
#include "platform/net/http.h"

class SecretFile;

struct SocialUser {
    std::string id, name;
};

struct SocialResult {
    bool ok = false;
    std::string error;    // why not, for the log
    bool denied = false;  // Login: the network refused the password (or too many tries of one)
    SocialUser user;      // Login, Me
    std::string bytes;    // Picture: the PNG
    std::string postId;   // ShareLink
};

class SocialLogin {
  public:
    using Done = std::function<void(const SocialResult&)>;
    virtual ~SocialLogin() = default;
    // Logged in from an earlier run too (the login is kept).
    virtual bool LoggedIn() const = 0;
    virtual void Login(const std::string& account, const std::string& password, Done done) = 0;
    virtual void Logout() = 0;
    virtual void Me(Done done) = 0;
    // The picture of `userId`, or the player's own when it is empty.
    virtual void Picture(const std::string& userId, Done done) = 0;
    virtual void ShareLink(const std::string& link, Done done) = 0;
};

class ServerSocialLogin : public SocialLogin {
  public:
    ServerSocialLogin(Net::Client& http, std::string baseUrl, SecretFile& secrets);
    bool LoggedIn() const override;
    void Login(const std::string& account, const std::string& password, Done done) override;
    void Logout() override;
    void Me(Done done) override;
    void Picture(const std::string& userId, Done done) override;
    void ShareLink(const std::string& link, Done done) override;

  private:
    void Call(Net::Request r, bool authorised, std::function<void(const Net::Response&, SocialResult&)> read,
              Done done);
    Net::Client& http_;
    std::string base_;
    SecretFile& secrets_;
};

// For tests: accounts by name, answered on the next Poll.
class ScriptedSocialLogin : public SocialLogin, public Deferred {
  public:
    struct Account {
        SocialUser user;
        std::string picture;
    };
    std::map<std::string, Account> accounts;       // by account name
    std::map<std::string, std::string> passwords;  // by account name; an empty one when absent
    std::vector<std::string> shared;               // links shared
    bool LoggedIn() const override { return !me_.empty(); }
    void Login(const std::string& account, const std::string& password, Done done) override;
    void Logout() override { me_.clear(); }
    void Me(Done done) override;
    void Picture(const std::string& userId, Done done) override;
    void ShareLink(const std::string& link, Done done) override;

  private:
    void Answer(SocialResult r, Done done);
    std::string me_;  // account name
};
