// Addresses through inet_pton(3), as the tools that connect read them; host
// names by the label rule of RFC 1123.
#include "inventory/address_check.h"

#include <arpa/inet.h>

#include <algorithm>

#include "base/quote.h"

namespace korvane::inventory {

namespace {

// The copy supplies the terminating zero that inet_pton needs and a view may lack; 16 bytes hold
// the result of either family.
bool IsIp(std::string_view value, int family) {
  const std::string text(value);
  unsigned char buffer[16];
  return ::inet_pton(family, text.c_str(), buffer) == 1;
}

bool IsAsciiAlnum(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

bool IsHostName(std::string_view value) {
  // Only one dot goes, so "a.." still fails on its empty last label.
  if (value.ends_with('.')) value.remove_suffix(1);  // a fully qualified name
  if (value.empty() || value.size() > 253) return false;
  size_t start = 0;
  // With "<=" an empty label after a last dot is still seen: "a." left from "a.." has start 2 at
  // size 2. For "a.b" start ends at 4, past size 3.
  while (start <= value.size()) {
    size_t end = value.find('.', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view label = value.substr(start, end - start);
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    if (!std::ranges::all_of(label, [](char ch) { return IsAsciiAlnum(ch) || ch == '-'; }))
      return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool IsPrivateAddress(std::string_view value) {
  // "fe80::1%eth0" is tested as "fe80::1"; without a "%" the whole value is taken.
  const std::string text(value.substr(0, value.find('%')));
  unsigned char b[16];
  if (::inet_pton(AF_INET, text.c_str(), b) == 1) {
    // The masks keep the prefix bits of the second byte: 31 & 0xF0 is 16, so 172.31 is in, and 127
    // & 0xC0 is 64, so 100.127 is in.
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 100 && (b[1] & 0xC0) == 64) || (b[0] == 169 && b[1] == 254);
  }
  if (::inet_pton(AF_INET6, text.c_str(), b) == 1) {
    return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
  }
  return false;
}

bool IsAddressField(std::string_view field) { return field == "vpn_ip" || field == "public_ip"; }

std::optional<std::string_view> AddressFault(std::string_view value) {
  if (std::ranges::all_of(value, [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.'; })) {
    if (IsIp(value, AF_INET)) return std::nullopt;
    return "ist keine IPv4-Adresse";
  }
  if (IsIp(value, AF_INET6)) return std::nullopt;
  const size_t zone = value.find('%');
  // The zone must not be empty, but its text is not checked further.
  if (zone != std::string_view::npos && zone + 1 < value.size() &&
      IsIp(value.substr(0, zone), AF_INET6))
    return std::nullopt;
  if (IsHostName(value)) return std::nullopt;
  return "ist weder IP-Adresse noch Hostname";
}

std::optional<std::string> AddressWarning(std::string_view field, std::string_view value,
                                          std::string_view context) {
  auto fault = AddressFault(value);
  if (!fault) return std::nullopt;
  std::string line = "warnung: ";
  if (!context.empty()) {
    line += context;
    line += ": ";
  }
  line += field;
  line += ' ';
  line += Quote(value);
  line += ' ';
  line += *fault;
  line += ", trotzdem gespeichert\n";
  return line;
}

}  // namespace korvane::inventory
