/*
 * Decides whether the machine has a usable connection, by two routes over getifaddrs. List copies
 * the entries into InterfaceInfo values with address texts, and FirstUsable applies the rule to
 * such a list. AnyUsable applies the rule to the raw entries and stops at the first match. Both
 * end in the same checks on binary addresses, so a change to those reaches both routes, while the
 * flag checks are written out separately and must be kept in step.
 */
#include "host/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/core/Log.h"

namespace host {

namespace {

// The rule on binary addresses, shared by the listed interfaces and the in-place walk.
bool ReachesBeyondTheLink(const in_addr& address) {
    const uint32_t host = ntohl(address.s_addr);
    const uint32_t top = host >> 24;
    return host != 0 && (host >> 16) != 0xa9feu && top != 127u;
}

bool ReachesBeyondTheLink(const in6_addr& address) {
    // The prefix is ten bits long, so only the top two bits of the second byte count: fe80 to febf
    // match, fec0 does not.
    const bool linkLocal = address.s6_addr[0] == 0xfe && (address.s6_addr[1] & 0xc0) == 0x80;
    return !linkLocal && !IN6_IS_ADDR_LOOPBACK(&address) && !IN6_IS_ADDR_UNSPECIFIED(&address);
}

bool ReachesBeyondTheLink(const InterfaceInfo& info) {
    if (info.address.empty()) return false;
    if (info.family == InterfaceInfo::Family::IPv4) {
        in_addr address{};
        // Text that does not parse as an address makes inet_pton return something other than 1,
        // and the interface counts as unusable.
        return inet_pton(AF_INET, info.address.c_str(), &address) == 1 && ReachesBeyondTheLink(address);
    }
    if (info.family == InterfaceInfo::Family::IPv6) {
        in6_addr address{};
        return inet_pton(AF_INET6, info.address.c_str(), &address) == 1 && ReachesBeyondTheLink(address);
    }
    return false;
}

bool Usable(const ifaddrs& entry) {
    const bool up = (entry.ifa_flags & IFF_UP) != 0 && (entry.ifa_flags & IFF_RUNNING) != 0;
    // The address can be null for an interface without one, so this test must come before the
    // family is read.
    if (!up || (entry.ifa_flags & IFF_LOOPBACK) != 0 || entry.ifa_addr == nullptr) return false;
    if (entry.ifa_addr->sa_family == AF_INET)
        return ReachesBeyondTheLink(reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr);
    if (entry.ifa_addr->sa_family == AF_INET6)
        return ReachesBeyondTheLink(reinterpret_cast<const sockaddr_in6*>(entry.ifa_addr)->sin6_addr);
    return false;
}

void WarnQueryFailed() {
    // Reads errno, so it has to be called straight after the failed query.
    engine::Log::Warning(std::string("[Host] cannot list network interfaces: ") + std::strerror(errno));
}

}  // namespace

std::vector<InterfaceInfo> NetworkInterfaces::List() {
    std::vector<InterfaceInfo> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        WarnQueryFailed();
        return found;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        InterfaceInfo info;
        info.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        info.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        info.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        char text[INET6_ADDRSTRLEN] = {};
        // Entries of other families, or without an address, stay in the list with Family::None and
        // an empty address; FirstUsable then passes over them.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            info.family = InterfaceInfo::Family::IPv4;
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) info.address = text;
        } else if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET6) {
            info.family = InterfaceInfo::Family::IPv6;
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) != nullptr) info.address = text;
        }
        found.push_back(std::move(info));
    }
    // The entries own their names and addresses, but `found` holds copies and outlives them.
    freeifaddrs(list);
    return found;
}

std::optional<InterfaceInfo> NetworkInterfaces::FirstUsable(const std::vector<InterfaceInfo>& interfaces) {
    for (const InterfaceInfo& info : interfaces)
        if (info.up && !info.loopback && ReachesBeyondTheLink(info)) return info;
    return std::nullopt;
}

bool NetworkInterfaces::AnyUsable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        WarnQueryFailed();
        return false;
    }
    bool usable = false;
    // A match ends the loop instead of returning, so the list is freed on both outcomes.
    for (const ifaddrs* entry = list; entry != nullptr && !usable; entry = entry->ifa_next)
        usable = Usable(*entry);
    freeifaddrs(list);
    return usable;
}

}  // namespace host
