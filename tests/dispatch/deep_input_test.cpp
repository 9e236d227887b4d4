// Hostile bodies: deep nesting on a small stack, large data, odd numbers.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cctype>
#include <functional>

#include "recording_bodies.hpp"

namespace kelo::test {
namespace {

// The Windows main thread has 1 MiB of stack: run there, not on the test's 8 MiB.
void on_small_stack(std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 1 << 20 bytes is 1 MiB.
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  // pthread_create takes a plain function pointer, so the lambda captures nothing and gets the
  // work through its argument. That argument is the address of this function's parameter, which
  // stays valid because the thread is joined before returning.
  auto call = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, call, &work), 0);
  // The join also makes what the thread wrote visible to the caller, which reads its result
  // straight afterwards.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// nested(3) gives "[[[]]]", and nested(3, false) gives "[[[".
std::string nested(std::size_t depth, bool closed = true) {
  return std::string(depth, '[') + (closed ? std::string(depth, ']') : std::string());
}

// On 1 MiB of stack this leaves about 2 bytes per level, so code that recursed once per level
// could not finish.
constexpr std::size_t kDeep = 500000;

struct DeepRow {
  const char* what;
  std::string command;
  std::string body;
  bool ok;
  // Compared with the first 200 characters of the answer, so it must not be longer than that.
  std::string payload;
};

// GoogleTest finds this by argument lookup and uses it to show a row by its short name.
void PrintTo(const DeepRow& row, std::ostream* os) {
  *os << row.what;
}

class DeepInput : public ::testing::TestWithParam<DeepRow> {};

TEST_P(DeepInput, AnswersWithoutExhaustingTheStack) {
  const DeepRow& row = GetParam();
  Recorder recorder;
  Dispatched out;
  // Only the dispatch runs on the small stack; the recorder and the result belong to the test's
  // own thread.
  on_small_stack([&] { out = run(recorder.bodies(), row.command, row.body); });
  ASSERT_TRUE(out.handled);
  ASSERT_EQ(out.answers.size(), 1u);
  EXPECT_EQ(out.answers[0].ok, row.ok);
  // Cut so that an answer that echoed the input would not flood the failure output.
  EXPECT_EQ(out.answers[0].payload.substr(0, 200), row.payload);
}

// Nesting in a key that the command doesn't use must not stop it, so those rows succeed. Column
// 500001 in the unclosed row is one past the 500000 brackets.
INSTANTIATE_TEST_SUITE_P(
    Nesting, DeepInput,
    ::testing::Values(
        DeepRow{"as the top value", "print_raw", nested(kDeep), false,
                "invalid args `kind` for command `print_raw`: command print_raw missing "
                "required key kind"},
        DeepRow{"unclosed", "print_raw", nested(kDeep, false), false,
                "invalid args `kind` for command `print_raw`: parse error at line 1, column "
                "500001: syntax error while parsing value - unexpected end of input; expected "
                "'[', '{', or a literal"},
        DeepRow{"in a wanted string", "print_raw",
                R"({"kind":)" + nested(kDeep) + R"(,"address":"P","data":[]})", false,
                "invalid args `kind` for command `print_raw`: invalid type: sequence, expected a "
                "string"},
        DeepRow{"in a data element", "print_raw",
                R"({"kind":"usb","address":"P","data":[1,)" + nested(kDeep) + "]}", false,
                "invalid args `data` for command `print_raw`: invalid type: sequence, expected "
                "u8"},
        DeepRow{"in an ignored key", "read_scale",
                R"({"x":)" + nested(kDeep) + R"(,"port":"p","baud":2})", true, R"("12.5 kg")"},
        DeepRow{"objects in an ignored key", "read_scale",
                [] {
                  std::string s = R"({"port":"p","baud":3,"x":)";
                  // Opens 500000 objects; the inner "0" is the deepest value, and the last "}"
                  // added below closes the outer object.
                  for (std::size_t i = 0; i < kDeep; ++i) s += R"({"a":)";
                  s += "0";
                  s += std::string(kDeep, '}');
                  return s + "}";
                }(),
                true, R"("12.5 kg")"}),
    [](const auto& row_info) {
      // Test names may hold only letters, digits and underscores, so "in a data element" becomes
      // "in_a_data_element".
      std::string name = row_info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(LargeData, SixteenMebibytesArriveIntact) {
  constexpr std::size_t kSize = 16u << 20;
  std::string body = R"({"kind":"usb","address":"P","data":[)";
  // An element takes at most 4 bytes, three digits and a comma, and 64 covers the text around the
  // array. This avoids regrowing a string of many megabytes.
  body.reserve(kSize * 4 + 64);
  for (std::size_t i = 0; i < kSize; ++i) {
    if (i != 0) body += ',';
    body += std::to_string(i % 256);
  }
  body += "]}";
  std::vector<std::uint8_t> seen;
  CommandBodies bodies;
  bodies.print_raw = [&](std::string_view, std::string_view, std::span<const std::uint8_t> data) {
    // data is only a view, so the bytes are copied while the call is still running.
    seen.assign(data.begin(), data.end());
    return Outcome<std::monostate>(std::monostate{});
  };
  const Dispatched out = run(bodies, "print_raw", body);
  ASSERT_EQ(out.answers.size(), 1u);
  EXPECT_TRUE(out.answers[0].ok) << out.answers[0].payload;
  ASSERT_EQ(seen.size(), kSize);
  for (std::size_t i = 0; i < kSize; ++i) {
    // FAIL leaves the test at the first wrong byte, so a shifted array doesn't print millions of
    // messages. The int cast prints the byte as a number.
    if (seen[i] != i % 256) FAIL() << "byte " << i << " is " << int(seen[i]);
  }
}

}  // namespace
}  // namespace kelo::test
