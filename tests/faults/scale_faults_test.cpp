// A scale unplugged while read_scale waits on it: the pty master closed mid-read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "case_name.hpp"
#include "pty.hpp"
#include "scale.hpp"

namespace kelo::test {
namespace {

const std::string no_answer = "پاسخی از ترازو دریافت نشد";

// Descriptors of this process open on `path`.
int descriptors_on(const std::string& path) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(dir)) {
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) ++count;
  }
  closedir(dir);
  return count;
}

void wait_until_open_by(const std::string& path, int count) {
  for (int i = 0; i < 20000 && descriptors_on(path) < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string show(const Outcome<std::string>& got) {
  if (const auto* failure = std::get_if<ErrorText>(&got)) return "error: " + failure->text;
  return "value: " + std::get<std::string>(got);
}

struct UnplugCase {
  const char* name;
  std::string sent;  // by the scale before it goes away; read_scale takes it all first
  friend void PrintTo(const UnplugCase& c, std::ostream* out) { *out << c.name; }
};

class ScaleUnplugged : public testing::TestWithParam<UnplugCase> {};

TEST_P(ScaleUnplugged, AnswersNoReadingAndLeavesNothingOpen) {
  Pty pty;
  pty.make_raw();
  // Our own view of the slave, to see when read_scale has taken what was sent.
  const int watch = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(watch, 0);
  const int sent = static_cast<int>(GetParam().sent.size());
  pty.send(GetParam().sent);
  wait_until_queued(watch, sent);
  const int before = open_descriptors();

  auto answer = std::async(std::launch::async, [&] { return show(read_scale(pty.path(), 9600)); });
  wait_until_open_by(pty.path(), 2);
  wait_until_taken(watch);
  ASSERT_EQ(descriptors_on(pty.path()), 2) << "read_scale holds the port when it is unplugged";
  pty.hang_up();

  EXPECT_EQ(answer.get(), "error: " + no_answer);
  EXPECT_EQ(open_descriptors(), before - 1) << "only the master, closed by the unplug, is gone";
  ::close(watch);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScaleUnplugged,
    testing::Values(UnplugCase{"while_silent", ""}, UnplugCase{"after_a_partial_line", "12.5 k"},
                    UnplugCase{"after_blank_lines", "\r\n  \r\n"},
                    UnplugCase{"inside_an_over_long_line", std::string(1500, '7')}),
    CaseName{});

}  // namespace
}  // namespace kelo::test
