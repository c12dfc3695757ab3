#include "util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace Server {

std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("no random bytes");
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Fetched once: looking the algorithm up by name on every call costs more than hashing a token.
    static EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_Digest(text.data(), text.size(), digest, &length, sha256, nullptr);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string PushKeys::Next() {
    // The alphabet is in ASCII order, so keys compare as plain strings.
    static const char* alphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    std::lock_guard lock(mutex_);
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count();
    if (ms < lastMs_) ms = lastMs_;  // a clock stepped back keeps the order
    if (ms == lastMs_) {
        int i = 11;
        while (i >= 0 && last_[i] == 63)
            last_[i--] = 0;
        if (i >= 0) ++last_[i];
    } else {
        RAND_bytes(last_, sizeof last_);
        for (auto& b : last_)
            b &= 63;
        lastMs_ = ms;
    }
    std::string key(20, '-');
    for (int i = 7; i >= 0; --i, ms >>= 6)
        key[i] = alphabet[ms & 63];
    for (int i = 0; i < 12; ++i)
        key[8 + i] = alphabet[last_[i]];
    return key;
}

bool RateLimiter::Allow(const std::string& key) {
    auto now = now_();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 100000) {
        // Forget buckets that have refilled, so many short-lived keys cannot grow the map for ever.
        std::erase_if(buckets_, [&](const auto& b) {
            return b.second.tokens + rate_ * std::chrono::duration<double>(now - b.second.at).count() >=
                   rate_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{rate_, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(rate_, b.tokens + rate_ * std::chrono::duration<double>(now - b.at).count());
        b.at = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace Server
