/*
 * Reports unrecoverable errors on standard error. fatal names the calling thread, writes the
 * report and then throws, whereas running out of memory, once the handler is installed, prints a
 * fixed line and aborts.
 */
#include "framework/fatal.hpp"

#include <pthread.h>
#include <unistd.h>
#ifdef _WIN32
#include <thread>
#else
#include <sys/syscall.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>

namespace fw {

#ifdef _WIN32
namespace {
// Static initialisation runs on the main thread.
const std::thread::id main_thread = std::this_thread::get_id();
}  // namespace
#endif

std::string current_thread_name() {
#ifdef _WIN32
  if (std::this_thread::get_id() == main_thread) return "main";
#else
  // On Linux the main thread's id equals the process id.
  if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return "main";
#endif
  // Linux limits thread names to 16 bytes including the terminating zero.
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == 0)
    return "<unnamed>";
  return name;
}

std::string fatal_report(std::string_view thread, std::string_view message,
                         const SourcePlace& where) {
  const std::string line = std::to_string(where.line);
  const std::string column = std::to_string(where.column);
  std::string r;
  r.reserve(64 + thread.size() + message.size());
  r.append("thread '").append(thread).append("' failed at ").append(where.file);
  r.append(":").append(line).append(":").append(column).append(":\n").append(message);
  return r;
}

void fatal(std::string_view message, SourcePlace where) {
  // The whole report is built first so that it goes out in one write, before the throw; it is
  // therefore printed even if the exception is caught.
  std::string report = fatal_report(current_thread_name(), message, where) + "\n";
  (void)!write(STDERR_FILENO, report.data(), static_cast<unsigned>(report.size()));
  throw FatalError(std::string(message));
}

namespace {

// Must not allocate, hence the static text and the raw write. It must not return either: operator
// new would call it again and retry endlessly.
void out_of_memory() {
  static const char line[] = "memory allocation failed: out of memory\n";
  (void)!write(STDERR_FILENO, line, sizeof line - 1);
  std::abort();
}

}  // namespace

void install_out_of_memory_handler() {
  std::set_new_handler(out_of_memory);
}

}  // namespace fw
