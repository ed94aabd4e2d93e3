// Addresses as they are written: which texts get a warning, and that host
// add and host set store the address all the same and say so on standard
// error only.
#include "inventory/address_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

// Checks the verdict on single addresses first and then its effect on the command line. The table
// calls inventory::AddressFault directly and compares the reason, if there is one. The second test
// runs host add and host set on a fresh store and reads exit status, both output streams and the
// stored columns, so it shows that a fault leads to a warning and never to a refusal in the
// commands it runs.
struct AddressCase {
  const char* what;
  std::string value;
  std::optional<std::string> fault;
};

class AddressFaultTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressFaultTest, Fault) {
  auto fault = inventory::AddressFault(GetParam().value);
  // Builds an optional string from the result so that both sides of the comparison have the same
  // type.
  EXPECT_EQ(fault ? std::optional<std::string>(*fault) : std::nullopt, GetParam().fault);
}

const std::string kNotIpv4 = "ist keine IPv4-Adresse";
const std::string kNeither = "ist weder IP-Adresse noch Hostname";

// The label of 64 characters is one over the 63 that DNS allows.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressFaultTest,
    ::testing::Values(AddressCase{"IPv4", "10.8.0.1", std::nullopt},
                      AddressCase{"IPv6", "2001:db8::1", std::nullopt},
                      AddressCase{"IPv6 with zone", "fe80::1%eth0", std::nullopt},
                      AddressCase{"host name", "web-01.example.org", std::nullopt},
                      AddressCase{"fully qualified", "web-01.example.org.", std::nullopt},
                      AddressCase{"octet too large", "999.1.1.1", kNotIpv4},
                      AddressCase{"three octets", "10.8.0", kNotIpv4},
                      AddressCase{"five octets", "1.2.3.4.5", kNotIpv4},
                      AddressCase{"blank inside", "foo bar", kNeither},
                      AddressCase{"underscore", "web_01", kNeither},
                      AddressCase{"leading hyphen", "-web", kNeither},
                      AddressCase{"empty label", "web..example", kNeither},
                      AddressCase{"label of 64", std::string(64, 'a'), kNeither},
                      AddressCase{"with a port", "10.8.0.1:22", kNeither},
                      AddressCase{"empty zone", "fe80::1%", kNeither}),
    NameFromWhat());

class AddressWarningTest : public CliTest {};

TEST_F(AddressWarningTest, WrittenAndStoredWithAWarning) {
  InitStore();
  CliResult r =
      Run({"host", "add", "web-01", "amd64", "Debian", "web", "999.1.1.1", "web.example"});
  EXPECT_EQ(r.status, 0);
  // Only the start is compared; what follows the bracket is left open.
  EXPECT_TRUE(r.out.starts_with("Host angelegt: web-01 (")) << r.out;
  EXPECT_EQ(r.err, "warnung: vpn_ip \"999.1.1.1\" ist keine IPv4-Adresse, trotzdem gespeichert\n");

  // The same command that replaces a good address must warn and still write the new value.
  r = Run({"host", "set", "web-01", "public_ip", "a b"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.err,
      "warnung: public_ip \"a b\" ist weder IP-Adresse noch Hostname, trotzdem gespeichert\n");
  EXPECT_EQ(SqlText(db(), "SELECT vpn_ip, public_ip FROM host"), "999.1.1.1|a b|\n");

  // Commands that must stay silent: a valid address, the text "a b" in a field that holds no
  // address, an empty address, and an IPv6 address given to host add.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"host", "set", "web-01", "vpn_ip", "10.8.0.1"},
        {"host", "set", "web-01", "kommentar", "a b"},
        {"host", "set", "web-01", "public_ip", ""},
        {"host", "add", "db-01", "amd64", "Debian", "", "", "2001:db8::1"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace korvane::test
