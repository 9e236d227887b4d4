/*
 * Checks how the application context is built on a thread of its own and how startup ends when
 * that goes wrong. kelo::create_context runs the given function on a named thread with a large
 * stack, waits for it and hands the result back. A failure inside the function ends the process
 * with code 101, while a thread that cannot be started is thrown to the caller as fw::FatalError.
 * The death tests run the fatal paths in a child process and match its exit and its error output.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <framework/fatal.hpp>
#include <framework/thread.hpp>
#include <limits>
#include <new>

#include "context.hpp"
#include "run.hpp"

namespace generated {
extern const fw::AssetTable kelo_vivid_assets;
}

namespace {

struct ThreadFacts {
  std::string name;
  // Stays 0 if the attributes cannot be read, which then fails the lower bound in the test.
  std::size_t stack = 0;
};

ThreadFacts this_thread() {
  ThreadFacts f{fw::current_thread_name()};
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &f.stack);
    // pthread_getattr_np initialises the attributes, so they must be destroyed after a successful
    // call.
    pthread_attr_destroy(&attr);
  }
  return f;
}

TEST(StartupThread, ContextIsBuiltOnANamedThreadWithAn8MiBStack) {
  ThreadFacts seen;
  kelo::create_context([&] {
    // Writing to a local of the caller is fine because create_context joins the thread before it
    // returns.
    seen = this_thread();
    return kelo::build_context(generated::kelo_vivid_assets);
  });
  EXPECT_EQ(seen.name, "gen-app-context");
  // Linux keeps at most 15 characters of a thread name, and "gen-app-context" uses all 15.
  EXPECT_LE(std::string(kelo::kStartupThread).size(), 15u);
  EXPECT_GE(seen.stack, 0x800000u);
  // 0x800000 is 8 MiB. Up to 1 MiB more is tolerated, but not a much larger default stack.
  EXPECT_LT(seen.stack, 0x800000u + 0x100000u);
  EXPECT_EQ(this_thread().name, "main");
}

class StartupDeath : public ::testing::Test {
 protected:
  // The threadsafe style starts the test binary afresh for the child instead of continuing from a
  // plain fork, which matters for code that creates threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupDeath, FatalErrorInsideTheContextBuildEndsWith101) {
  auto failing = [] {
    kelo::create_context([]() -> fw::Context { fw::fatal("the table is corrupt"); });
    std::exit(0);  // not reached
  };
  // The thread's own report (thread, place, message), then the fixed line after the join.
  EXPECT_EXIT(failing(), ::testing::ExitedWithCode(101),
              "thread 'gen-app-context' failed at .*startup_test.cpp:[0-9]+:[0-9]+:\n"
              "the table is corrupt\n"
              "the generated application context failed during its creation\n$");
}

TEST_F(StartupDeath, OtherExceptionInsideTheContextBuildEndsWith101) {
  auto failing = [] {
    kelo::create_context([]() -> fw::Context { throw std::runtime_error("odd"); });
    // If create_context returned, exit code 0 would not match the expected 101.
    std::exit(0);
  };
  EXPECT_EXIT(failing(), ::testing::ExitedWithCode(101),
              "thread 'gen-app-context' failed at .*\nodd\n"
              "the generated application context failed during its creation\n$");
}

TEST_F(StartupDeath, ThreadThatCannotStartIsAFatalErrorOnMain) {
  // No system gives a thread a stack of nearly the whole address space.
  const std::size_t impossible = std::numeric_limits<std::size_t>::max() / 2;
  // Shows that the build function was not run on the calling thread as a fallback.
  bool ran = false;
  try {
    kelo::create_context(
        [&] {
          ran = true;
          return kelo::build_context(generated::kelo_vivid_assets);
        },
        impossible);
    // Reached only if no exception was thrown.
    ADD_FAILURE() << "the thread started";
  } catch (const fw::FatalError& e) {
    EXPECT_EQ(
        std::string(e.what()).rfind("unable to create thread with 8MiB stack: Os { code: ", 0), 0u)
        << e.what();
  }
  EXPECT_FALSE(ran);
}

TEST(ThreadErrors, DebugTextNamesCodeKindAndMessage) {
  // The numbers and messages are those of Linux with glibc.
  EXPECT_EQ(fw::os_error_debug(EAGAIN),
            "Os { code: 11, kind: WouldBlock, message: \"Resource temporarily unavailable\" }");
  EXPECT_EQ(fw::os_error_debug(EINVAL),
            "Os { code: 22, kind: InvalidInput, message: \"Invalid argument\" }");
}

#if !defined(__SANITIZE_ADDRESS__)
char* volatile sink = nullptr;  // keeps the allocation from being elided

// Left out under AddressSanitizer, whose own allocator reports oversized requests in its own way.
TEST_F(StartupDeath, MemoryExhaustionIsOneLineThenAbort) {
  auto exhaust = [] {
    fw::install_out_of_memory_handler();
    // Read through volatile so that the compiler cannot treat the size as a constant and reject
    // the array.
    volatile std::size_t huge = std::numeric_limits<std::size_t>::max() / 4;
    sink = new char[huge];
    std::exit(0);
  };
  EXPECT_EXIT(exhaust(), ::testing::KilledBySignal(SIGABRT),
              "^memory allocation failed: out of memory\n$");
}
#endif

}  // namespace
