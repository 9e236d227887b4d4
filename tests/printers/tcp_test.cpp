// Network printing against real sockets on loopback and in a private network namespace.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "listener.hpp"
#include "printers.hpp"
#include "tcp.hpp"

namespace kelo::test {
namespace {

// Gives "" for success, so the tests can compare success and failure alike as text.
std::string error_of(const Outcome<std::monostate>& outcome) {
  if (const auto* e = std::get_if<ErrorText>(&outcome)) return e->text;
  return "";
}

std::string loopback(std::uint16_t port) {
  return "127.0.0.1:" + std::to_string(port);
}

TEST(NetworkPrint, EveryByteValueArrivesExactly) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  listener.serve();
  const auto data = every_byte_value();
  // Counted with the listener already open, so its descriptor is on both sides of the comparison
  // and a difference points to the print.
  const int before = open_descriptors();
  EXPECT_EQ(error_of(print_raw("network", loopback(listener.port()), data)), "");
  const auto got = listener.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], as_text(data));
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
}

TEST(NetworkPrint, LargeDataToASlowReaderIsResumedToTheEnd) {
  // A small receive buffer forces many partial sends.
  Listener listener;
  ASSERT_TRUE(listener.ok());
  // Set on the listening socket before serving starts, because accepted sockets take over its
  // buffer size.
  int small = 4096;
  ::setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  listener.serve();
  std::vector<std::uint8_t> data(8 << 20);
  // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, while
  // index 256 gives 1792 + 1, which is 1 as a byte. A lost or doubled block therefore shows up
  // even when its size is a multiple of 256.
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  EXPECT_EQ(error_of(print_raw("network", loopback(listener.port()), data)), "");
  const auto got = listener.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  // Compared inside EXPECT_TRUE so that a failure reports a size and not two texts of 8 MiB.
  EXPECT_TRUE(got[0] == as_text(data)) << "received " << got[0].size() << " bytes";
}

TEST(NetworkPrint, EmptyDataConnectsSendsNothingAndCloses) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  listener.serve();
  EXPECT_EQ(error_of(print_raw("network", loopback(listener.port()), {})), "");
  const auto got = listener.wait_for(1);
  // Has to stop here on a mismatch, since got[0] would not exist without a connection.
  ASSERT_EQ(got.size(), 1u) << "a connection was made and closed";
  EXPECT_EQ(got[0], "");
}

TEST(NetworkPrint, FailuresLeaveNoDescriptorOpen) {
  std::uint16_t closed_port;
  {
    // The block ends the listener before the first print, while its port number is kept for the
    // refused case.
    Listener gone;  // a port nobody listens on any more
    closed_port = gone.port();
  }
  struct Case {
    std::string kind, address, error;
  };
  const std::vector<Case> cases{
      {"network", loopback(closed_port), "اتصال به چاپگر: Connection refused (os error 111)"},
      {"network", "printer.local", "آدرس نامعتبر: invalid socket address syntax"},
      {"network", "127.0.0.1:", "آدرس نامعتبر: invalid socket address syntax"},
      {"Network", loopback(closed_port), "نوع چاپگر نامعتبر است"},
      {"USB", "P", "نوع چاپگر نامعتبر است"},
      {"", "P", "نوع چاپگر نامعتبر است"},
  };
  const int before = open_descriptors();
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(print_raw(c.kind, c.address, every_byte_value())), c.error)
        << c.kind << " " << c.address;
  }
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
}

TEST(NetworkPrint, UnansweredConnectionTimesOut) {
  // A listener whose accept queue is full drops further handshakes, so connect never ends.
  Listener listener(0, 0);
  ASSERT_TRUE(listener.ok());
  std::vector<int> fillers;
  // Nobody accepts, so each completed connection keeps its place in the queue. The sockets are
  // non-blocking: connect returns at once, and poll tells whether the handshake finished within
  // 500 ms.
  for (int i = 0; i < 8; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(listener.port());
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(s);
    pollfd p{s, POLLOUT, 0};
    if (::poll(&p, 1, 500) == 0) break;  // this one hangs: the queue is full
  }
  // Taken after the fillers are open; they stay open until the end, both to keep the queue full
  // and to keep the two counts comparable.
  const int before = open_descriptors();
  EXPECT_EQ(error_of(print_raw("network", loopback(listener.port()), every_byte_value())),
            "اتصال به چاپگر: connection timed out");
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
  for (int s : fillers) ::close(s);
}

TEST(TcpSend, APeerThatStopsReadingEndsInTheTimedOutText) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  int small = 4096;
  ::setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::atomic<int> accepted{-1};
  // Accepts but never reads, so the 64 MiB below fill the socket buffers and the send stalls.
  std::thread holder([&] { accepted = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC); });
  os::IpEndpoint to{false, {127, 0, 0, 1}, listener.port()};
  std::vector<std::uint8_t> data(64 << 20, 0x55);
  const int before = open_descriptors();
  const auto failure =
      os::tcp_send(to, data, {std::chrono::milliseconds(4000), std::chrono::milliseconds(300)});
  // Joined before counting, so that the accepted descriptor is certain to exist when one is
  // subtracted for it.
  holder.join();
  const int after = open_descriptors() - 1;  // the accepted socket, still held
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->stage, os::TcpStage::send);
  EXPECT_EQ(failure->text, "Connection timed out (os error 110)");
  EXPECT_EQ(after, before);
  ::close(accepted);
}

TEST(NetworkPrint, AResetDuringSendIsTheSocketTextAloneWithoutSigpipe) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  std::thread resetter([&] {
    const int c = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    char first[1024];
    ::recv(c, first, sizeof first, 0);  // the sender is past connecting now
    // Lingering for zero seconds makes close send a reset instead of an orderly end.
    linger hard{1, 0};
    ::setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(c);
  });
  // Far more than the socket buffers hold, so the sender is still busy when the reset arrives.
  std::vector<std::uint8_t> data(64 << 20, 0x1b);
  const std::string error = error_of(print_raw("network", loopback(listener.port()), data));
  resetter.join();
  // Which text appears depends on timing: a send that meets the reset gets the first, one made on
  // the already broken connection the second. A SIGPIPE would have ended the whole test process
  // before this check.
  EXPECT_TRUE(error == "Connection reset by peer (os error 104)" ||
              error == "Broken pipe (os error 32)")
      << error;
}

TEST(NetworkPrint, Ipv6Loopback) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  // A machine without IPv6 loopback fails at one of these calls, which skips the test instead of
  // failing it.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd, 4) != 0) {
    if (fd >= 0) ::close(fd);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  // The port was left at 0, so the kernel chose one at bind and it has to be read back.
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const auto data = every_byte_value();
  // The data fits the socket buffers, so the print completes before we accept.
  EXPECT_EQ(error_of(print_raw("network", "[::1]:" + std::to_string(ntohs(a.sin6_port)), data)),
            "");
  const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  std::string got;
  char buf[4096];
  // Ends when recv returns 0, which needs the print to have closed its socket; otherwise it would
  // block.
  for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) got.append(buf, std::size_t(n));
  EXPECT_EQ(got, as_text(data));
  ::close(c);
  ::close(fd);
}

// Brings loopback up in a network namespace of our own, where port 9100 is ours alone.
bool enter_private_network() {
  // Root may create a network namespace directly; other users need a user namespace with it, which
  // gives them the required rights inside.
  const int flags = ::geteuid() == 0 ? CLONE_NEWNET : (CLONE_NEWUSER | CLONE_NEWNET);
  if (::unshare(flags) != 0) return false;
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  // Adds IFF_UP to the flags just read, so the others are kept. Loopback starts out down in a new
  // namespace.
  ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
  up = up && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  ::close(s);
  return up;
}

// Exit status: 0 delivered, 77 port 9100 not to be had, 3 print failed, 4 wrong bytes.
int print_to_default_port() {
  // Without a namespace, the machine's loopback serves when nobody holds 9100 there.
  enter_private_network();
  Listener listener(9100);
  // Also reached when the namespace failed and another program holds the port; the parent turns 77
  // into a skip.
  if (!listener.ok()) return 77;
  const auto data = every_byte_value();
  // Small enough for the socket buffers: the print completes before anyone accepts.
  if (!error_of(print_raw("network", "127.0.0.1", data)).empty()) return 3;
  const int c = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) got.append(buf, std::size_t(n));
  ::close(c);
  return got == as_text(data) ? 0 : 4;
}

TEST(NetworkPrint, AddressWithoutPortGoesToPort9100) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child takes the namespace change, so the other tests keep their network. _exit skips the
  // exit handlers and buffered output inherited from the parent, and the result travels as the
  // exit status because a failed check in the child would not reach the parent.
  if (child == 0) ::_exit(print_to_default_port());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "port 9100 of loopback is busy";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: print failed, 4: wrong bytes";
}

}  // namespace
}  // namespace kelo::test
