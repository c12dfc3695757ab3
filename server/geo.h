// Country of an address, from the GeoIP country databases on this machine.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Server {

struct Country {
    std::string code, name;
};

// "FR-France" -> {FR, France}; nothing when there is no "-" or a side is empty.
std::optional<Country> ParseCountry(const std::string& codeDashName);

// Loopback, private, link-local and shared addresses, which no database can place (IPv4 and IPv6,
// IPv4-mapped included).
bool IsLocalAddress(const std::string& address);

class GeoLookup {
  public:
    virtual ~GeoLookup() = default;
    virtual std::optional<Country> Find(const std::string& address) = 0;
};

// libgeoip over GeoIP.dat and GeoIPv6.dat in `folder`; a missing file only means no answers.
std::unique_ptr<GeoLookup> OpenGeoIp(const std::string& folder);

}  // namespace Server
