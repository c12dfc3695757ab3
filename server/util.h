// Small pieces the routes share: random ids and tokens, token hashes, push keys, rate limits.
#pragma once

#include <chrono>
#include <cstdint>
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
