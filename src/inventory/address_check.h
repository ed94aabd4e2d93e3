// The check of a host's address as it is written (host add, host set, the
// import of a fleet): an address is free text and is stored as given, but a
// typo such as "999.1.1.1" would only show when a tool fails to reach the
// host, so it gets a warning. Pure functions; thread-safe.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvane::inventory {

// The columns that hold a host's addresses.
bool IsAddressField(std::string_view field);

// Why value is not an address, or nullopt when it is one (an IPv4 or IPv6
// address, an IPv6 address with a zone, or a host name of labels of letters,
// digits and inner hyphens). Digits and dots only that are no IPv4 address:
// "ist keine IPv4-Adresse"; anything else: "ist weder IP-Adresse noch Hostname".
std::optional<std::string_view> AddressFault(std::string_view value);

// Whether value is an address of a private range, reached over a VPN or a
// local network rather than the internet: IPv4 10/8, 172.16/12,
// 192.168/16, the shared 100.64/10 (which overlay VPNs use) and link-local
// 169.254/16; IPv6 unique local fc00::/7 and link-local fe80::/10. A host
// name is none.
bool IsPrivateAddress(std::string_view value);

// The warning line for a faulty address of field, or nullopt:
// `warnung: [<context>: ]<field> "<value>" <fault>, trotzdem gespeichert`.
std::optional<std::string> AddressWarning(std::string_view field, std::string_view value,
                                          std::string_view context = {});

}  // namespace korvane::inventory
