// Small pieces the routes share: random ids and tokens, token hashes, push keys, rate limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

using Clock = std::function<std::chrono::steady_clock::time_point()>;
using WallClock = std::function<std::chrono::system_clock::time_point()>;

std::string RandomHex(size_t bytes);
std::string Sha256Hex(const std::string& text);               // tokens are kept only as this
bool SameSecret(const std::string& a, const std::string& b);  // constant time

// Passwords are kept only as "pbkdf2-sha256$ITERATIONS$SALT$HASH" (hex): salted, and slow to try.
inline constexpr int kPasswordIterations = 600000;
std::string HashPassword(const std::string& password, int iterations = kPasswordIterations);
// False as well for a `stored` that is not such a hash (an account without a password).
bool PasswordMatches(const std::string& password, const std::string& stored);

// Failed logins: at most `perAccount` per account and `perAddress` per client address within
// `window`; beyond, logins are refused (without trying the password) until the oldest is that old.
// An attempt counts as failed from its start, so attempts made at once cannot pass the limit.
class LoginGuard {
  public:
    struct Limits {
        int perAccount = 5, perAddress = 20;
        std::chrono::seconds window{15 * 60};
    };
    LoginGuard(Limits limits, Clock now) : limits_(limits), now_(std::move(now)) {}
    // Zero, counting the attempt, when a login for `account` from `address` may be tried; else how
    // long until one may, counting nothing.
    std::chrono::seconds Attempt(const std::string& account, const std::string& address);
    // The attempt got in: the account's count starts again, the address's loses this attempt.
    void Succeeded(const std::string& account, const std::string& address);

  private:
    using Times = std::deque<std::chrono::steady_clock::time_point>;
    std::chrono::seconds WaitFor(Times& times, int limit, std::chrono::steady_clock::time_point now);
    void Forget(std::chrono::steady_clock::time_point now);
    Limits limits_;
    Clock now_;
    std::mutex mutex_;
    std::unordered_map<std::string, Times> accounts_, addresses_;
};

// Keys that sort by creation time: 8 characters of milliseconds, then 12 that are random for a new
// millisecond and counted up within one, so keys made in the same millisecond still sort in order.
class PushKeys {
  public:
    explicit PushKeys(WallClock now) : now_(std::move(now)) {}
    std::string Next();

  private:
    WallClock now_;
    std::mutex mutex_;
    int64_t lastMs_ = -1;
    uint8_t last_[12] = {};
};

// At most `perSecond` requests per key in any second, as a token bucket refilled continuously.
class RateLimiter {
  public:
    RateLimiter(double perSecond, Clock now) : rate_(perSecond), now_(std::move(now)) {}
    bool Allow(const std::string& key);

  private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double rate_;
    Clock now_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace Server
