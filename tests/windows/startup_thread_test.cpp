// The start-up thread on Windows: its name and its 8 MiB stack, and the main thread's 1 MiB,
// as the system reports them.

#include <gtest/gtest.h>
#include <windows.h>

#include <framework/fatal.hpp>
#include <framework/thread.hpp>
#include <string>

#include "run.hpp"

namespace {

std::size_t stack_reservation() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

TEST(StartupThread, NamedWithAnEightMebibyteStack) {
  std::string name;
  std::size_t stack = 0;
  const fw::JoinResult joined = fw::run_on_thread(kelo::kStartupThread, kelo::kStartupStack, [&] {
    name = fw::current_thread_name();
    stack = stack_reservation();
  });
  ASSERT_TRUE(joined.started) << joined.start_error;
  EXPECT_FALSE(joined.failed);
  EXPECT_EQ(name, kelo::kStartupThread);
  EXPECT_GE(stack, 0x800000u);
}

TEST(MainThread, IsCalledMainAndKeepsTheDefaultStack) {
  EXPECT_EQ(fw::current_thread_name(), "main");
  EXPECT_EQ(stack_reservation(), 0x100000u);
}

}  // namespace
