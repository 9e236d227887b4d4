// "print_raw" of kind "network" through Winsock against listeners on loopback.

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "printers.hpp"
#include "system_error.hpp"

namespace {

// Winsock counts start-ups per process, and each successful one needs its own clean-up. Declare
// this before any socket in a test, so that it is destroyed after they are closed.
struct Wsa {
  Wsa() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Wsa() { WSACleanup(); }
};

// A socket bound to a free loopback port; listening or not.
class Loopback {
 public:
  // The port is left at 0 in the address, so bind picks a free one and getsockname has to follow
  // to learn which. Without listen the port is taken but accepts no connection.
  explicit Loopback(bool listen, int backlog = 4)
      : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int size = sizeof a;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    if (listen) ::listen(socket_, backlog);
  }
  // The destructor closes the socket, so a copy would close the same handle a second time.
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;
  ~Loopback() { closesocket(socket_); }

  // The part before the port is ten characters long; UnansweredConnectionTimesOut relies on that
  // to cut the port out.
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Every byte of one connection, until the sender closes it.
  std::vector<std::uint8_t> receive_one() const {
    // Blocks in accept until someone connects. After that recv gives 0 once the sender has closed
    // and a negative number on an error; both end the loop, and what came so far is returned.
    std::vector<std::uint8_t> got;
    const SOCKET peer = accept(socket_, nullptr, nullptr);
    if (peer == INVALID_SOCKET) return got;
    char buffer[65536];
    for (int n; (n = recv(peer, buffer, sizeof buffer, 0)) > 0;)
      got.insert(got.end(), buffer, buffer + n);
    closesocket(peer);
    return got;
  }

 private:
  SOCKET socket_;
  std::uint16_t port_ = 0;
};

std::vector<std::uint8_t> every_byte_value() {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 256; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
// is 1792 + 1 = 1793, stored as 1. A block lost or sent twice therefore shifts the values after
// it.
std::vector<std::uint8_t> large() {
  std::vector<std::uint8_t> out(8 << 20);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return out;
}

struct SendCase {
  std::string name;
  std::vector<std::uint8_t> data;
};

void PrintTo(const SendCase& c, std::ostream* os) {
  *os << c.name;
}

// As a fixture member, Winsock is started before the test body and cleaned up after the body's
// sockets are gone.
class NetworkPrintTest : public testing::TestWithParam<SendCase> {
 protected:
  Wsa wsa_;
};

TEST_P(NetworkPrintTest, DeliversExactlyTheBytes) {
  const Loopback printer(true);
  std::vector<std::uint8_t> received;
  // Reading needs its own thread: a large job fills the socket buffers, and the sender can then go
  // on only while the other side reads.
  std::thread reader([&] { received = printer.receive_one(); });
  const auto result = kelo::print_raw("network", printer.address(), GetParam().data);
  // The join has to come before `received` is looked at, since the reader thread writes it. It
  // also waits until the connection has been closed.
  reader.join();
  ASSERT_TRUE(std::holds_alternative<std::monostate>(result))
      << std::get<kelo::ErrorText>(result).text;
  EXPECT_EQ(received, GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Data, NetworkPrintTest,
                         testing::Values(SendCase{"every_byte_value", every_byte_value()},
                                         // Connects, sends nothing, closes.
                                         SendCase{"empty", {}},
                                         // More than one send takes.
                                         SendCase{"eight_mebibytes", large()}),
                         [](const auto& row) { return row.param.name; });

TEST(NetworkPrint, RefusedConnectionGivesTheSystemTextAndWinsockNumber) {
  Wsa wsa;
  // Kept outside the block because the socket is closed at the block's end; print_raw then meets a
  // port on which nothing listens.
  std::string address;
  {
    const Loopback closed(false);  // bound, never listening: the port refuses
    address = closed.address();
  }
  const auto result = kelo::print_raw("network", address, every_byte_value());
  ASSERT_TRUE(std::holds_alternative<kelo::ErrorText>(result));
  const std::string& text = std::get<kelo::ErrorText>(result).text;
  const std::string prefix = "اتصال به چاپگر: ";
  const std::string suffix = " (os error 10061)";
  // Makes sure that some system text stands between prefix and suffix, and that the length
  // computed for it below cannot wrap around.
  ASSERT_GT(text.size(), prefix.size() + suffix.size()) << text;
  EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
  const std::string system =
      text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  // The wording depends on the system that supplies it, so either sentence is accepted, but
  // nothing around it.
  EXPECT_TRUE(system == "Connection refused." ||
              system ==
                  "No connection could be made because the target machine actively refused it.")
      << system;
}

// A listener that accepts nothing and whose queue is full: the system drops further
// connection attempts, which then never complete.
TEST(NetworkPrint, UnansweredConnectionTimesOut) {
  Wsa wsa;
  const Loopback busy(true, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<u_short>(std::stoi(busy.address().substr(10))));
  std::vector<SOCKET> fillers;
  // Non-blocking sockets let connect return at once with the attempt still pending, so its result
  // is not checked. The sockets stay open until print_raw has returned; closing them earlier could
  // free places in the queue.
  for (int i = 0; i < 8; ++i) {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long non_blocking = 1;
    ioctlsocket(s, FIONBIO, &non_blocking);
    connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    fillers.push_back(s);
  }
  const auto result = kelo::print_raw("network", busy.address(), every_byte_value());
  for (const SOCKET s : fillers) closesocket(s);
  ASSERT_TRUE(std::holds_alternative<kelo::ErrorText>(result));
  // Unlike a refused connection, a time-out carries no "(os error ...)" number.
  EXPECT_EQ(std::get<kelo::ErrorText>(result).text, "اتصال به چاپگر: connection timed out");
}

struct OsTextCase {
  std::string name;
  int code;
  std::string text;
};

void PrintTo(const OsTextCase& c, std::ostream* os) {
  *os << c.name;
}

class OsErrorTextTest : public testing::TestWithParam<OsTextCase> {};

// Codes for which some systems have no message still read as Windows writes them.
TEST_P(OsErrorTextTest, SystemOrWindowsText) {
  EXPECT_EQ(kelo::os::os_error_text(GetParam().code), GetParam().text);
}

// Each expected text ends with the code in brackets, which os_error_text adds to the sentence.
INSTANTIATE_TEST_SUITE_P(
    Codes, OsErrorTextTest,
    testing::Values(
        OsTextCase{"timed_out", 10060,
                   "A connection attempt failed because the connected party did not properly "
                   "respond after a period of time, or established connection failed because "
                   "connected host has failed to respond. (os error 10060)"},
        OsTextCase{"would_block", 10035,
                   "A non-blocking socket operation could not be completed immediately. (os "
                   "error 10035)"},
        OsTextCase{"host_down", 10064,
                   "A socket operation failed because the destination host was down. (os error "
                   "10064)"}),
    [](const auto& row) { return row.param.name; });

}  // namespace
