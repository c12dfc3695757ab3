/*
 * Provides random and hashed hex strings, password hashes, login throttling, time-ordered keys and
 * rate limiting. HashPassword writes the scheme, iteration count and salt into its result, and
 * PasswordMatches reads them back to repeat the derivation. The classes take their clock from the
 * caller and guard their state with a mutex each, so threads can share one object. A login is
 * meant to call LoginGuard::Attempt before the password is checked and Succeeded once it matched.
 */
#include "util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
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

namespace {
std::string Hex(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

std::string Pbkdf2(const std::string& password, const std::string& salt, int iterations) {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof out, out) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return Hex(out, sizeof out);
}
}  // namespace

std::string HashPassword(const std::string& password, int iterations) {
    // The salt enters the derivation as its 32 hex characters, not as the 16 bytes behind them;
    // PasswordMatches has to pass the same text.
    std::string salt = RandomHex(16);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + salt + "$" +
           Pbkdf2(password, salt, iterations);
}

bool PasswordMatches(const std::string& password, const std::string& stored) {
    const std::string scheme = "pbkdf2-sha256$";
    if (stored.compare(0, scheme.size(), scheme) != 0) return false;
    // For "pbkdf2-sha256$600000$SALT$HASH" a is 14, b is 20 and c is the '$' after the salt. At
    // most 8 digits are taken, so the count stays below 100000000 and fits an int.
    size_t a = scheme.size(), b = stored.find('$', a),
           c = b == std::string::npos ? b : stored.find('$', b + 1);
    if (c == std::string::npos || b - a == 0 || b - a > 8) return false;
    int iterations = 0;
    for (size_t i = a; i < b; ++i) {
        if (stored[i] < '0' || stored[i] > '9') return false;
        iterations = iterations * 10 + (stored[i] - '0');
    }
    if (iterations < 1) return false;
    return SameSecret(Pbkdf2(password, stored.substr(b + 1, c - b - 1), iterations), stored.substr(c + 1));
}

std::chrono::seconds LoginGuard::WaitFor(Times& times, int limit, std::chrono::steady_clock::time_point now) {
    while (!times.empty() && now - times.front() >= limits_.window)
        times.pop_front();
    if (static_cast<int>(times.size()) < limit) return std::chrono::seconds(0);
    // The entry limit places from the end is the one whose expiry brings the count below limit:
    // with limit 5 and 5 entries, the oldest. Rounding up keeps a remaining 200 ms from turning
    // into 0, which would mean the login may go ahead.
    auto left = times[times.size() - limit] + limits_.window - now;
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(left));
}

std::chrono::seconds LoginGuard::Attempt(const std::string& account, const std::string& address) {
    auto now = now_();
    std::lock_guard lock(mutex_);
    // Has to run before the references below are taken, since it can erase entries from both maps.
    Forget(now);
    Times& byAccount = accounts_[account];
    Times& byAddress = addresses_[address];
    auto wait =
        std::max(WaitFor(byAccount, limits_.perAccount, now), WaitFor(byAddress, limits_.perAddress, now));
    if (wait.count() > 0) return wait;
    for (Times* times : {&byAccount, &byAddress}) {
        times->push_back(now);
        // Only the newest count: an attacker's flood cannot grow one list for ever.
        while (times->size() > static_cast<size_t>(std::max(limits_.perAccount, limits_.perAddress)))
            times->pop_front();
    }
    return wait;
}

void LoginGuard::Succeeded(const std::string& account, const std::string& address) {
    std::lock_guard lock(mutex_);
    accounts_.erase(account);
    // The address keeps its earlier failures, so getting into one account does not clear the
    // attempts made on others from there.
    if (auto it = addresses_.find(address); it != addresses_.end() && !it->second.empty())
        it->second.pop_back();
}

void LoginGuard::Forget(std::chrono::steady_clock::time_point now) {
    // Many short-lived names or addresses cannot grow the maps for ever: drop what has expired.
    for (auto* map : {&accounts_, &addresses_})
        if (map->size() > 100000)
            std::erase_if(*map, [&](const auto& e) {
                // The newest time is at the back; once that one has expired, the entry no longer
                // affects a limit.
                return e.second.empty() || now - e.second.back() >= limits_.window;
            });
}

std::string PushKeys::Next() {
    // The alphabet is in ASCII order, so keys compare as plain strings.
    static const char* alphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    std::lock_guard lock(mutex_);
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count();
    if (ms < lastMs_) ms = lastMs_;  // a clock stepped back keeps the order
    // Within one millisecond last_ counts up as a 12-digit number in base 64, carrying from the
    // right: digits ending in 5, 63 become 6, 0.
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
    // Six bits per character, lowest last: ms = 65 is 1 * 64 + 1 and gives "------00", since index
    // 1 of the alphabet is '0'. The loop shifts ms away, so lastMs_ has to be saved before it.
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
    // A new key starts with a full bucket, which is why dropping refilled ones above changes
    // nothing. At a rate of 2, two calls pass at once and a third is refused until half a second
    // has refilled one token.
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{rate_, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(rate_, b.tokens + rate_ * std::chrono::duration<double>(now - b.at).count());
        // Moved on even when the call is refused, or the same elapsed time would be credited
        // twice.
        b.at = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace Server
