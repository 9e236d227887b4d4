/*
 * Runs a job on a new pthread with a chosen stack size and blocks until it ends. run_on_thread
 * lends trampoline a Job from its own stack; trampoline turns a thrown error into the failed flag,
 * which is read back after the join. A thread that cannot start is reported apart, as text in
 * start_error.
 */
#include "framework/thread.hpp"

#include <pthread.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "framework/fatal.hpp"

namespace fw {
namespace {

// The job pointer is borrowed; it stays valid because run_on_thread joins before it returns.
struct Job {
  std::string name;
  const std::function<void()>* job;
  bool failed = false;
};

void* trampoline(void* arg) {
  auto* j = static_cast<Job*>(arg);
  pthread_setname_np(pthread_self(), j->name.c_str());
  try {
    (*j->job)();
  } catch (const FatalError&) {
    j->failed = true;  // the report is already written
  } catch (const std::exception& e) {
    std::string report = fatal_report(j->name, e.what(), SourcePlace::current()) + "\n";
    (void)!write(STDERR_FILENO, report.data(), static_cast<unsigned>(report.size()));
    j->failed = true;
  }
  return nullptr;
}

const char* kind_of(int code) {
  switch (code) {
    case EAGAIN:
      return "WouldBlock";
    case ENOMEM:
      return "OutOfMemory";
    case EINVAL:
      return "InvalidInput";
    case EPERM:
      return "PermissionDenied";
    default:
      return "Uncategorized";
  }
}

}  // namespace

std::string os_error_debug(int code) {
  char buf[256];
#ifdef _WIN32
  strerror_s(buf, sizeof buf, code);
  const char* msg = buf;
#else
  const char* msg = strerror_r(code, buf, sizeof buf);  // GNU form
#endif
  std::string text = "Os { code: " + std::to_string(code) + ", kind: " + kind_of(code) +
                     ", message: \"" + msg + "\" }";
  return text;
}

JoinResult run_on_thread(const std::string& name, std::size_t stack_size,
                         const std::function<void()>& job) {
  JoinResult r;
  // Linux allows 15 characters and a terminator for a thread name; a longer one would make
  // pthread_setname_np fail and set nothing.
  Job j{name.substr(0, 15), &job};
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  pthread_t thread{};
  if (rc == 0) {
    // A size below the system minimum gives EINVAL, so start_error then names InvalidInput.
    rc = pthread_attr_setstacksize(&attr, stack_size);
    if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, &j);
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    r.start_error = os_error_debug(rc);
    return r;
  }
  r.started = true;
  pthread_join(thread, nullptr);
  r.failed = j.failed;
  return r;
}

}  // namespace fw
