#pragma once
// A named thread with a chosen stack reservation, started and joined around one job.

#include <cstddef>
#include <functional>
#include <string>

namespace fw {

struct JoinResult {
  bool started = false;
  bool failed = false;      // the job ended with a fatal error
  std::string start_error;  // debug text of the system error when the thread did not start
};

// Runs `job` on a new thread called `name` (at most 15 bytes) whose stack is `stack_size`
// bytes, and waits for it. A FatalError from the job is caught on that thread.
JoinResult run_on_thread(const std::string& name, std::size_t stack_size,
                         const std::function<void()>& job);

// Debug text of an OS error number, e.g. `Os { code: 11, kind: WouldBlock, message: "..." }`.
std::string os_error_debug(int code);

}  // namespace fw
