#pragma once
// Fatal errors: a report naming the thread, the place and the message, then an unwind to the
// thread's entry, where the process or the waiting thread decides how to end.

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fw {

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes "thread '<name>' failed at <file>:<line>:<column>:\n<message>" to standard error and
// throws FatalError.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// The report that `fatal` writes (without the trailing newline).
std::string fatal_report(std::string_view thread, std::string_view message,
                         const std::source_location& where);

// The name of the calling thread ("main" on the process's first thread).
std::string current_thread_name();

// On memory exhaustion: one line on standard error, then abort.
void install_out_of_memory_handler();

}  // namespace fw
