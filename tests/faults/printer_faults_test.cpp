// Network printers that misbehave mid-job: one that stops reading, one that resets.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "case_name.hpp"
#include "listener.hpp"
#include "printers.hpp"

namespace kelo::test {
namespace {

std::string loopback(std::uint16_t port) {
  return "127.0.0.1:" + std::to_string(port);
}

// Bytes that differ along the job, so a lost or repeated stretch would show.
std::vector<std::uint8_t> job_bytes(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + i / 509);
  return data;
}

struct Printed {
  bool ended = false;
  std::string error;  // empty when the print succeeded
};

// Prints on a worker so that a print that never ends fails the test instead of stalling the
// run. `release` must make a stuck print end (it resets the printer side) so the worker joins.
Printed print_on_worker(const std::string& address, const std::vector<std::uint8_t>& data,
                        const std::function<void()>& release) {
  std::promise<std::string> answer;
  auto future = answer.get_future();
  std::thread worker([&] {
    const auto outcome = print_raw("network", address, data);
    const auto* error = std::get_if<ErrorText>(&outcome);
    answer.set_value(error != nullptr ? error->text : "");
  });
  // Far beyond the send bound: only a print that never ends gets here.
  const bool ended = future.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  if (!ended) release();
  worker.join();
  return {ended, future.get()};
}

// Closes with SO_LINGER 0, which sends RST instead of FIN.
void reset_connection(int fd) {
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

// Counts SIGPIPE instead of letting it end the process, for the length of a test.
std::atomic<int> sigpipes{0};
class SigpipeCounter {
 public:
  SigpipeCounter() {
    sigpipes = 0;
    struct sigaction count {};
    count.sa_handler = [](int) { ++sigpipes; };
    ::sigemptyset(&count.sa_mask);
    ::sigaction(SIGPIPE, &count, &previous_);
  }
  SigpipeCounter(const SigpipeCounter&) = delete;
  SigpipeCounter& operator=(const SigpipeCounter&) = delete;
  ~SigpipeCounter() { ::sigaction(SIGPIPE, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

TEST(PrinterFault, APrinterThatStopsReadingEndsInTheTimedOutText) {
  Listener printer;
  ASSERT_TRUE(printer.ok());
  int small = 4096;
  ::setsockopt(printer.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::atomic<int> accepted{-1};
  // Accepts, then never reads: the windows fill and the sender makes no progress.
  std::thread holder([&] { accepted = ::accept4(printer.fd(), nullptr, nullptr, SOCK_CLOEXEC); });
  const auto data = job_bytes(24 << 20);
  const int before = open_descriptors();
  const Printed printed = print_on_worker(loopback(printer.port()), data, [&] {
    if (accepted >= 0) reset_connection(accepted.exchange(-1));
  });
  holder.join();
  if (accepted >= 0) ::close(accepted);
  EXPECT_TRUE(printed.ended) << "the print did not end by itself";
  EXPECT_EQ(printed.error, "Connection timed out (os error 110)");
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
}

struct ResetCase {
  const char* name;
  std::size_t read_first;  // bytes the printer takes before it goes away
  bool hard;               // SO_LINGER 0; else a plain close with unread bytes, which also resets
  friend void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.name; }
};

class PrinterReset : public testing::TestWithParam<ResetCase> {};

TEST_P(PrinterReset, EndsInTheSocketTextAloneWithoutSigpipe) {
  const ResetCase& c = GetParam();
  SigpipeCounter counter;
  Listener printer;
  ASSERT_TRUE(printer.ok());
  std::atomic<int> open_side{-1};
  std::thread resetter([&] {
    const int fd = ::accept4(printer.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    open_side = fd;
    std::vector<char> sink(64 << 10);
    // At least one byte: the sender is past connecting, so the failure is one of sending.
    for (std::size_t got = 0; got < c.read_first;) {
      const ssize_t n = ::recv(fd, sink.data(), std::min(sink.size(), c.read_first - got), 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (open_side.exchange(-1) < 0) return;
    if (c.hard) {
      reset_connection(fd);
    } else {
      ::close(fd);
    }
  });
  const auto data = job_bytes(32 << 20);
  const int before = open_descriptors();
  const Printed printed = print_on_worker(loopback(printer.port()), data, [&] {
    if (const int fd = open_side.exchange(-1); fd >= 0) reset_connection(fd);
  });
  resetter.join();
  EXPECT_TRUE(printed.ended);
  EXPECT_TRUE(printed.error == "Connection reset by peer (os error 104)" ||
              printed.error == "Broken pipe (os error 32)")
      << printed.error;
  EXPECT_EQ(sigpipes, 0);
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
}

INSTANTIATE_TEST_SUITE_P(Printers, PrinterReset,
                         testing::Values(ResetCase{"after_one_byte", 1, true},
                                         ResetCase{"after_a_buffer", 256 << 10, true},
                                         ResetCase{"after_megabytes", 6 << 20, true},
                                         ResetCase{"closed_with_bytes_unread", 64 << 10, false}),
                         CaseName{});

}  // namespace
}  // namespace kelo::test
