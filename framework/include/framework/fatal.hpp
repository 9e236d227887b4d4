#pragma once
// Fatal errors: a report naming the thread, the place and the message, then an unwind to the
// thread's entry, where the process or the waiting thread decides how to end.

#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif
#include <stdexcept>
#include <string>
#include <string_view>

namespace fw {

// Where a fatal error was raised. std::source_location is missing with clang 14 over
// libstdc++ 12; the compiler builtins stand in for it there.
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;
  unsigned column = 0;

#ifdef __cpp_lib_source_location
  static constexpr SourcePlace current(
      std::source_location l = std::source_location::current()) noexcept {
    return {l.file_name(), l.line(), l.column()};
  }
#else
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE(),
                                       unsigned column = __builtin_COLUMN()) noexcept {
    return {file, line, column};
  }
#endif
};

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes "thread '<name>' failed at <file>:<line>:<column>:\n<message>" to standard error and
// throws FatalError.
[[noreturn]] void fatal(std::string_view message, SourcePlace where = SourcePlace::current());

// The report that `fatal` writes (without the trailing newline).
std::string fatal_report(std::string_view thread, std::string_view message,
                         const SourcePlace& where);

// The name of the calling thread ("main" on the process's first thread).
std::string current_thread_name();

// On memory exhaustion: one line on standard error, then abort.
void install_out_of_memory_handler();

}  // namespace fw
