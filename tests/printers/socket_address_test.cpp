/*
 * Runs a table of address texts through network_target and then parse_socket_address, and compares
 * acceptance, address family, bytes and port with the row. Because the default port is added
 * first, the parser sees the completed text: "printer.local" reaches it as "printer.local:9100"
 * and has to be rejected in that form. A separate test checks what network_target returns by
 * itself.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "socket_address.hpp"

namespace kelo {
namespace {

struct AddressRow {
  const char* what;
  std::string address;  // as the page sends it
  // When false, the test ends after comparing has_value, so v6, bytes and port of such a row are
  // not compared.
  bool valid;
  bool v6;
  // The length has to agree with v6, because comparing vectors compares their sizes too.
  std::vector<std::uint8_t> bytes;  // 4 or 16
  std::uint16_t port;
};

// GoogleTest finds this through the argument's namespace and prints the short text for a failing
// row instead of a dump of the struct's bytes.
void PrintTo(const AddressRow& row, std::ostream* os) {
  *os << row.what;
}

using B = std::vector<std::uint8_t>;
// Has to stand above kAddresses, which copies it: both are initialized at run time, in order of
// definition.
const B kLoop6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

const std::vector<AddressRow> kAddresses = {
    {"four numbers take port 9100", "192.168.1.50", true, false, {192, 168, 1, 50}, 9100},
    {"four numbers with a port", "10.0.0.7:9200", true, false, {10, 0, 0, 7}, 9200},
    {"port 0", "1.2.3.4:0", true, false, {1, 2, 3, 4}, 0},
    {"port 65535", "1.2.3.4:65535", true, false, {1, 2, 3, 4}, 65535},
    {"port 65536", "1.2.3.4:65536", false, false, {}, 0},
    {"trailing colon", "1.2.3.4:", false, false, {}, 0},
    {"leading blank", " 1.2.3.4:9100", false, false, {}, 0},
    {"trailing blank", "1.2.3.4:9100 ", false, false, {}, 0},
    {"blank before the port", "1.2.3.4: 9100", false, false, {}, 0},
    {"blank without a port", "1.2.3.4 ", false, false, {}, 0},
    {"host name", "printer.local", false, false, {}, 0},
    {"host name with a port", "printer.local:9100", false, false, {}, 0},
    {"localhost", "localhost:9100", false, false, {}, 0},
    {"three numbers", "1.2.3:9100", false, false, {}, 0},
    {"five numbers", "1.2.3.4.5:9100", false, false, {}, 0},
    {"number above 255", "1.2.3.256:9100", false, false, {}, 0},
    {"leading zero", "1.2.3.04:9100", false, false, {}, 0},
    {"empty number", "1..3.4:9100", false, false, {}, 0},
    {"signed port", "1.2.3.4:+80", false, false, {}, 0},
    {"hex port", "1.2.3.4:0x50", false, false, {}, 0},
    {"two ports", "1.2.3.4:80:81", false, false, {}, 0},
    {"empty", "", false, false, {}, 0},
    {"IPv6 in brackets", "[::1]:9100", true, true, kLoop6, 9100},
    {"IPv6 full form", "[2001:db8:0:0:0:0:2:1]:80", true, true,
     B{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0x01}, 80},
    {"IPv6 any", "[::]:1", true, true, B(16, 0), 1},
    {"IPv6 with IPv4 tail", "[::ffff:1.2.3.4]:9100", true, true,
     B{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 1, 2, 3, 4}, 9100},
    {"IPv6 gap at the end", "[fe80::]:9", true, true,
     B{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9},
    {"IPv6 without brackets", "::1", false, false, {}, 0},
    {"IPv6 without brackets with port", "::1:9100", false, false, {}, 0},
    {"IPv6 brackets without port", "[::1]", false, false, {}, 0},
    {"IPv6 trailing colon", "[::1]:", false, false, {}, 0},
    {"IPv6 two gaps", "[1::2::3]:80", false, false, {}, 0},
    {"IPv6 nine groups", "[1:2:3:4:5:6:7:8:9]:80", false, false, {}, 0},
    {"IPv6 seven groups no gap", "[1:2:3:4:5:6:7]:80", false, false, {}, 0},
    {"IPv6 group of five digits", "[12345::1]:80", false, false, {}, 0},
    {"IPv6 scope id", "[fe80::1%eth0]:80", false, false, {}, 0},
    {"IPv6 blank inside", "[ ::1]:80", false, false, {}, 0},
    {"IPv6 single leading colon", "[:1::2]:80", false, false, {}, 0},
    {"IPv4 in brackets", "[1.2.3.4]:80", false, false, {}, 0},
};

class AddressRules : public ::testing::TestWithParam<AddressRow> {};

TEST_P(AddressRules, ParseStrictly) {
  const AddressRow& row = GetParam();
  const auto endpoint = parse_socket_address(network_target(row.address));
  // Has to be an ASSERT: going on after a mismatch would dereference an empty optional below.
  ASSERT_EQ(endpoint.has_value(), row.valid);
  if (!row.valid) return;
  EXPECT_EQ(endpoint->v6, row.v6);
  // For IPv4 just the first 4 bytes of the address are compared; the test says nothing about the
  // rest.
  EXPECT_EQ(B(endpoint->address.begin(), endpoint->address.begin() + (row.v6 ? 16 : 4)), row.bytes);
  EXPECT_EQ(endpoint->port, row.port);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressRules, ::testing::ValuesIn(kAddresses),
                         [](const auto& i) {
                           std::string name = i.param.what;
                           for (char& c : name) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "port 0" becomes "port_0". Two rows must not become equal this way,
                             // since test names have to be unique. The cast is needed because
                             // isalnum is undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(NetworkTarget, AddsTheDefaultPortOnlyWithoutAnyColon) {
  EXPECT_EQ(network_target("1.2.3.4"), "1.2.3.4:9100");
  EXPECT_EQ(network_target("1.2.3.4:80"), "1.2.3.4:80");
  EXPECT_EQ(network_target("::1"), "::1");
  // An empty text has no colon either, so it gets the port; the "empty" row above shows that the
  // parser then rejects it.
  EXPECT_EQ(network_target(""), ":9100");
}

}  // namespace
}  // namespace kelo
