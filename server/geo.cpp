/*
 * Answers where an address is from in two independent steps: a pure range test for addresses that
 * have no country, and a lookup in databases opened once at construction. The lookup picks the
 * IPv4 or IPv6 handle by how the text parses, and a handle that failed to open gives no answer
 * instead of an error. Lookups run one at a time under a mutex.
 */
#include "geo.h"

#include <GeoIP.h>
#include <arpa/inet.h>

#include <cstring>
#include <mutex>

namespace Server {

std::optional<Country> ParseCountry(const std::string& codeDashName) {
    auto dash = codeDashName.find('-');
    // The first dash splits, so later ones stay in the name. "FR-" fails because 2 + 1 reaches its
    // size, 3.
    if (dash == std::string::npos || dash == 0 || dash + 1 >= codeDashName.size()) return std::nullopt;
    return Country{codeDashName.substr(0, dash), codeDashName.substr(dash + 1)};
}

bool IsLocalAddress(const std::string& address) {
    in6_addr v6{};
    in_addr v4{};
    uint32_t ip = 0;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        ip = ntohl(v4.s_addr);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        const uint8_t* b = v6.s6_addr;
        static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        static const uint8_t zero[16] = {};
        if (std::memcmp(b, mapped, 12) == 0) {
            ip = uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | b[15];
        } else {
            bool loopback = std::memcmp(b, zero, 15) == 0 && b[15] == 1;
            bool unspecified = std::memcmp(b, zero, 16) == 0;
            bool uniqueLocal = (b[0] & 0xfe) == 0xfc;
            bool linkLocal = b[0] == 0xfe && (b[1] & 0xc0) == 0x80;
            return loopback || unspecified || uniqueLocal || linkLocal;
        }
    } else {
        return true;  // not an address at all: nothing to look up
    }
    auto in = [&](uint32_t net, int bits) { return (ip >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x7f000000, 8) || in(0x0a000000, 8) || in(0xac100000, 12) || in(0xc0a80000, 16) ||
           in(0xa9fe0000, 16) || in(0x64400000, 10) || in(0x00000000, 8);
}

namespace {

class GeoIpLookup : public GeoLookup {
  public:
    explicit GeoIpLookup(const std::string& folder) {
        v4_ = GeoIP_open((folder + "/GeoIP.dat").c_str(), GEOIP_MEMORY_CACHE | GEOIP_SILENCE);
        v6_ = GeoIP_open((folder + "/GeoIPv6.dat").c_str(), GEOIP_MEMORY_CACHE | GEOIP_SILENCE);
    }
    ~GeoIpLookup() override {
        if (v4_) GeoIP_delete(v4_);
        if (v6_) GeoIP_delete(v6_);
    }
    std::optional<Country> Find(const std::string& address) override {
        std::lock_guard lock(mutex_);  // libgeoip keeps per-handle state
        int id = 0;
        in_addr v4{};
        if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
            if (!v4_) return std::nullopt;
            id = GeoIP_id_by_ipnum(v4_, ntohl(v4.s_addr));
        } else {
            if (!v6_) return std::nullopt;
            id = GeoIP_id_by_addr_v6(v6_, address.c_str());
        }
        const char* code = GeoIP_code_by_id(id);
        const char* name = GeoIP_name_by_id(id);
        // Id 0 is libgeoip's unknown country. The null checks must come before the strings are
        // built from these pointers.
        if (id <= 0 || !code || !name || std::strcmp(code, "--") == 0) return std::nullopt;
        return Country{code, name};
    }

  private:
    GeoIP* v4_ = nullptr;
    GeoIP* v6_ = nullptr;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<GeoLookup> OpenGeoIp(const std::string& folder) {
    return std::make_unique<GeoIpLookup>(folder);
}

}  // namespace Server
