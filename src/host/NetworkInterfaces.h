// NetworkInterfaces: the machine's network interfaces as the host stand-in sees them, and the rule for
// a usable connection. Split from the query so the rule can be checked on made-up interfaces.
// Not a reachability probe: nothing is sent anywhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct InterfaceInfo {
    enum class Family { None = 0, IPv4 = 1, IPv6 = 2 };

    std::string name;
    bool up = false;  // administratively up and running
    bool loopback = false;
    Family family = Family::None;
    std::string address;  // numeric text; empty without one
};

class NetworkInterfaces {
  public:
    // One entry per (interface, address) from getifaddrs; empty when the query fails (logged).
    static std::vector<InterfaceInfo> List();
    // The first interface that is up, not loopback and holds an address that can reach beyond the
    // link (IPv4 other than 0.0.0.0 and 169.254.x.x, IPv6 other than fe80::/10 and ::1).
    static std::optional<InterfaceInfo> FirstUsable(const std::vector<InterfaceInfo>& interfaces);
    // The same rule on the machine's interfaces, read in place: no list, no address texts (the game
    // asks every few seconds, battles included). False when the query fails (logged).
    static bool AnyUsable();
};

}  // namespace host
