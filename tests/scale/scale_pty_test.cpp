// read_scale against a real pseudo-terminal standing in for the scale.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "case_name.hpp"
#include "pty.hpp"
#include "scale.hpp"
#include "serial_linux_speed.hpp"

namespace kelo {
namespace {

using test::open_descriptors;
using test::Pty;

const std::string no_answer = "پاسخی از ترازو دریافت نشد";
constexpr uid_t nobody = 65534;

std::string port_error(std::string_view port, int code) {
  std::string text = "پورت ";
  text.append(port).append(": ").append(std::strerror(code));
  return text;
}

// Value or error as one printable text, so that a wrong kind of answer shows what came back.
std::string show(const Outcome<std::string>& got) {
  if (const auto* failure = std::get_if<ErrorText>(&got)) return "error: " + failure->text;
  return "value: " + std::get<std::string>(got);
}
std::string value(std::string_view text) {
  return "value: " + std::string(text);
}
std::string error(std::string_view text) {
  return "error: " + std::string(text);
}

struct ReadingCase {
  const char* name;
  std::string sent;  // by the scale before the call
  std::uint32_t baud;
  std::string expected;
  friend void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.name; }
};

class PtyReadingTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(PtyReadingTest, Reads) {
  Pty pty;
  pty.make_raw();
  pty.send(GetParam().sent);
  const int before = open_descriptors();
  EXPECT_EQ(show(read_scale(pty.path(), GetParam().baud)), GetParam().expected);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(pty.written(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Scales, PtyReadingTest,
    testing::Values(
        ReadingCase{"blanks_and_crlf", "   12.5  kg \r\n", 9600, value("12.5  kg")},
        ReadingCase{"blank_then_reading", "\r\n12.5 kg\r\n", 9600, value("12.5 kg")},
        ReadingCase{"five_blank_then_reading", "\r\n\r\n\r\n\r\n\r\n12.5 kg\r\n", 9600,
                    error(no_answer)},
        ReadingCase{"not_utf8_then_reading", "\xFF\xFE 5 kg\r\n12.5 kg\r\n", 9600,
                    value("12.5 kg")},
        ReadingCase{"silent", "", 9600, error(no_answer)},
        ReadingCase{"tail_then_silence", "\r\n12.5 k", 9600, error(no_answer)},
        ReadingCase{"line_over_bound", std::string(1500, '7') + "\n2 kg\r\n", 9600, value("2 kg")},
        ReadingCase{"persian_reading", "\u06F1\u06F2 \u06A9\u06CC\u0644\u0648\u200C\u06AF\r\n",
                    2400, value("\u06F1\u06F2 \u06A9\u06CC\u0644\u0648\u200C\u06AF")},
        ReadingCase{"non_standard_speed", "5 kg\n", 250000, value("5 kg")}),
    test::CaseName());

// The pty starts with the opposite of every setting, so each one must be made by the open.
TEST(PtyScale, AppliesTheLineSettings) {
  Pty pty;
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.master(), &tio), 0);
  cfmakeraw(&tio);
  tio.c_cflag =
      (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE | CLOCAL)) | CS7 | PARENB | CSTOPB | CRTSCTS;
  tio.c_iflag |= IXON | IXOFF;
  cfsetspeed(&tio, B1200);
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &tio), 0);
  pty.send("5 kg\n");

  EXPECT_EQ(show(read_scale(pty.path(), 31250)), value("5 kg"));

  ASSERT_EQ(tcgetattr(pty.master(), &tio), 0);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  std::uint32_t speed = 0;
  ASSERT_EQ(os::get_line_speed(pty.master(), speed), 0);
  EXPECT_EQ(speed, 31250u);
}

struct OpenFailureCase {
  const char* name;
  std::string port;  // "{pty}" and "{file}" stand for a live pty and a plain file
  std::uint32_t baud;
  int error;
  friend void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.name; }
};

class PtyOpenFailureTest : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(PtyOpenFailureTest, FailsAtOnce) {
  Pty pty;
  pty.make_raw();
  pty.send("5 kg\n");
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kelo-scale-file-" + std::to_string(getpid()));
  std::ofstream(file) << "5 kg\n";
  std::string port = GetParam().port;
  if (const auto at = port.find("{pty}"); at != std::string::npos) port.replace(at, 5, pty.path());
  if (const auto at = port.find("{file}"); at != std::string::npos) port.replace(at, 6, file);

  const int before = open_descriptors();
  EXPECT_EQ(show(read_scale(port, GetParam().baud)), error(port_error(port, GetParam().error)));
  EXPECT_EQ(open_descriptors(), before);
  std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PtyOpenFailureTest,
    testing::Values(OpenFailureCase{"missing", "/dev/kelo-scale-no-such-port", 9600, ENOENT},
                    OpenFailureCase{"empty_name", "", 9600, ENOENT},
                    OpenFailureCase{"directory", "/dev", 9600, EISDIR},
                    OpenFailureCase{"plain_file", "{file}", 9600, ENOTTY},
                    // Without the check the name would be cut at the NUL and the pty opened.
                    OpenFailureCase{"nul_in_name", std::string("{pty}\0x", 7), 9600, EINVAL},
                    OpenFailureCase{"zero_speed", "{pty}", 0, EINVAL}),
    test::CaseName());

// A scale that never pauses: the answer is the first line completed after the open, here the
// tail of a reading under way, and the call still ends.
TEST(PtyScale, StreamingScaleGivesTheFirstCompletedLine) {
  Pty pty;
  pty.make_raw();
  pty.send("2.5 kg\r\n");
  ASSERT_EQ(fcntl(pty.master(), F_SETFL, O_NONBLOCK), 0);
  std::atomic<bool> stop{false};
  std::thread scale([&] {
    while (!stop) {
      [[maybe_unused]] const ssize_t put = write(pty.master(), "12.5 kg\r\n", 9);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const int before = open_descriptors();
  const std::string got = show(read_scale(pty.path(), 9600));
  stop = true;
  scale.join();
  EXPECT_EQ(got, value("2.5 kg"));
  EXPECT_EQ(open_descriptors(), before);
}

// The scale goes away while a line is half read: the call ends with the no-answer text.
TEST(PtyScale, PeerClosingMidReadEnds) {
  Pty pty;
  pty.make_raw();
  const int watch = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(watch, 0);
  pty.send("12.");
  test::wait_until_queued(watch, 3);
  const int before = open_descriptors();
  std::thread scale([&] {
    test::wait_until_taken(watch);
    pty.hang_up();
  });
  const std::string got = show(read_scale(pty.path(), 9600));
  scale.join();
  EXPECT_EQ(got, error(no_answer));
  EXPECT_EQ(open_descriptors(), before - 1);  // less the master
  close(watch);
}

// Bytes the first call did not use, in its buffer or still in the port, are not seen by the
// second. More is sent than one buffer holds, so some is left in the port.
TEST(PtyScale, SecondCallSeesNothingOfTheFirst) {
  Pty pty;
  pty.make_raw();
  pty.send("1 kg\n2 kg\n" + std::string(9000, 'x') + "\n9 kg\n");
  const int before = open_descriptors();
  EXPECT_EQ(show(read_scale(pty.path(), 9600)), value("1 kg"));
  pty.send("3 kg\n");
  EXPECT_EQ(show(read_scale(pty.path(), 9600)), value("3 kg"));
  EXPECT_EQ(open_descriptors(), before);
}

// Runs body in a child that has dropped root, since root passes the exclusive lock; returns
// what the child wrote to its pipe.
template <class Body>
std::string as_nobody(Body body) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    std::string out = "could not drop root";
    if (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0) out = body();
    [[maybe_unused]] const ssize_t put = write(pipe_fds[1], out.data(), out.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[512];
  ssize_t got;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return out;
}

struct HeldCase {
  const char* name;
  bool held;
  friend void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }
};

class PtyHeldPortTest : public testing::TestWithParam<HeldCase> {};

// Another program holds the port exclusively: the open fails at once. The same child reads
// the port when it is free, so the failure is the lock and not the permissions.
TEST_P(PtyHeldPortTest, OpensOnlyWhenFree) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the pty to another user";
  Pty pty;
  pty.make_raw();
  pty.send("5 kg\r\n");
  ASSERT_EQ(chown(pty.path().c_str(), nobody, nobody), 0);
  int holder = -1;
  if (GetParam().held) {
    holder = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  }
  const std::string path = pty.path();
  const std::string got = as_nobody([&] {
    const int before = open_descriptors();
    std::string out = show(read_scale(path, 9600));
    if (open_descriptors() != before) out += " (descriptor left open)";
    return out;
  });
  if (holder >= 0) close(holder);
  EXPECT_EQ(got, GetParam().held ? error(port_error(path, EBUSY)) : value("5 kg"));
}

INSTANTIATE_TEST_SUITE_P(Holders, PtyHeldPortTest,
                         testing::Values(HeldCase{"held", true}, HeldCase{"free", false}),
                         test::CaseName());

// While a call has the port, another program cannot open it.
TEST(PtyScale, HoldsThePortExclusivelyWhileReading) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the pty to another user";
  Pty pty;
  pty.make_raw();
  ASSERT_EQ(chown(pty.path().c_str(), nobody, nobody), 0);
  const int watch = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(watch, 0);
  pty.send("12.");
  test::wait_until_queued(watch, 3);
  std::string other;
  std::thread scale([&] {
    test::wait_until_taken(watch);
    const std::string path = pty.path();
    other = as_nobody([&] {
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const int error = fd < 0 ? errno : 0;
      return std::string(std::strerror(error));
    });
    pty.send("5 kg\n");
  });
  const std::string got = show(read_scale(pty.path(), 9600));
  scale.join();
  close(watch);
  EXPECT_EQ(got, value("12.5 kg"));
  EXPECT_EQ(other, std::strerror(EBUSY));
}

}  // namespace
}  // namespace kelo
