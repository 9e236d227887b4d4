// The spooler road when the scheduler stops between calls or dies while taking a document, and
// when two processes print to one queue at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "case_name.hpp"
#include "cups_sandbox.hpp"
#include "listener.hpp"
#include "printers.hpp"

namespace kelo::test {
namespace {

// The process id keeps queues of test processes running side by side apart: "shared" in process
// 4242 gives kelo_fault_shared_4242.
std::string queue(const char* what) {
  return "kelo_fault_" + std::string(what) + "_" + std::to_string(::getpid());
}

std::string error_of(const Outcome<std::monostate>& outcome) {
  if (const auto* e = std::get_if<ErrorText>(&outcome)) return e->text;
  return "";
}

// The tag shifts every byte equally, so two jobs of one size with tags 1 and 2 differ at every
// position. i * 13 alone would repeat every 256 bytes; i / 977 breaks that pattern, so a lost or
// doubled block shows.
std::vector<std::uint8_t> job_bytes(std::size_t size, std::uint8_t tag) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<std::uint8_t>(tag + i * 13 + i / 977);
  return data;
}

// A failed listing counts as not listed.
bool lists(const std::string& name) {
  const auto listed = list_printers();
  const auto* printers = std::get_if<std::vector<PrinterInfo>>(&listed);
  if (printers == nullptr) return false;
  for (const PrinterInfo& p : *printers) {
    if (p.name == name) return true;
  }
  return false;
}

struct StopCase {
  const char* name;
  int signal;
  friend void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
};

class SchedulerStopped : public testing::TestWithParam<StopCase> {};

// "<message> (0x%08X)" with IPP's service-unavailable status; the message is libcups's.
const std::regex spooler_form(R"(.+ \(0x00000502\))");

TEST_P(SchedulerStopped, CallsAnswerTheSpoolerErrorThenWorkAfterARestart) {
  CupsSandbox cups;
  if (!cups.running()) GTEST_SKIP() << "cupsd could not be started";
  ::setenv("CUPS_SERVER", cups.socket().c_str(), 1);
  Listener printer;
  ASSERT_TRUE(printer.ok());
  printer.serve();
  const std::string name = queue(GetParam().name);
  ASSERT_TRUE(cups.add_raw_queue(name, printer.port()));
  // Different tags, so a second delivery of the first job cannot pass for the job sent after the
  // restart.
  const auto first = job_bytes(4096, 1), second = job_bytes(4096, 2);
  ASSERT_EQ(error_of(print_raw("usb", name, first)), "");
  // The first job must have reached the printer before the scheduler stops. Otherwise it could
  // arrive after the restart and be taken for the second one.
  ASSERT_EQ(printer.wait_for(1).size(), 1u);

  ASSERT_TRUE(cups.stop(GetParam().signal));
  // Counted after the stop, so that only the two failing calls lie between the counts and not what
  // stopping the sandbox itself opens or closes.
  const int before = open_descriptors();
  const auto listed = list_printers();
  const auto* list_error = std::get_if<ErrorText>(&listed);
  ASSERT_NE(list_error, nullptr);
  EXPECT_TRUE(std::regex_match(list_error->text, spooler_form)) << list_error->text;
  const std::string print_error = error_of(print_raw("usb", name, first));
  EXPECT_TRUE(std::regex_match(print_error, spooler_form)) << print_error;
  EXPECT_EQ(list_error->text, print_error) << "one text for one cause";
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();

  cups.start();
  ASSERT_TRUE(cups.running());
  // A killed scheduler may not have saved its queues; defining it again changes nothing else.
  ASSERT_TRUE(cups.add_raw_queue(name, printer.port()));
  EXPECT_TRUE(lists(name));
  EXPECT_EQ(error_of(print_raw("usb", name, second)), "");
  // The count runs from the start of the test: the job from before the stop is still the first
  // entry, so the new one is at index 1.
  const auto got = printer.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[1] == as_text(second)) << "the job after the restart arrived whole";
  cups.cancel_all_jobs();
}

INSTANTIATE_TEST_SUITE_P(Spooler, SchedulerStopped,
                         testing::Values(StopCase{"terminated", SIGTERM},
                                         StopCase{"killed", SIGKILL}),
                         CaseName{});

// Exit status of a printing child: 0 answered null with nothing left open, 2 a descriptor left
// open, 3 the print failed.
int print_when_released(int release, const std::string& name,
                        const std::vector<std::uint8_t>& data) {
  char go = 0;
  if (::read(release, &go, 1) < 0) return 3;  // returns 0 once the parent closes its end
  const int before = open_descriptors();
  if (!error_of(print_raw("usb", name, data)).empty()) return 3;
  return open_descriptors() == before ? 0 : 2;
}

TEST(SharedQueue, TwoProcessesPrintingAtOnceDeliverTwoWholeJobs) {
  CupsSandbox cups;
  if (!cups.running()) GTEST_SKIP() << "cupsd could not be started";
  ::setenv("CUPS_SERVER", cups.socket().c_str(), 1);
  Listener printer;
  ASSERT_TRUE(printer.ok());
  const std::string name = queue("shared");
  ASSERT_TRUE(cups.add_raw_queue(name, printer.port()));
  // Equal sizes with different tags: a stretch of one job inside the other changes the bytes even
  // where the length stays right.
  const std::vector<std::vector<std::uint8_t>> jobs{job_bytes(3 << 20, 'A'),
                                                    job_bytes(3 << 20, 'B')};
  // A starting gate: nothing is ever written to it, and a child's read returns only when the last
  // write end is closed. Each child therefore closes its inherited copy of release[1] first, or it
  // would keep its own read blocked.
  int release[2];
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  // Forked before the listener's thread starts: the children are single-threaded copies.
  std::vector<pid_t> children;
  for (const auto& job : jobs) {
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs no destructors on its copies of the sandbox and
    // the listener and does not go on into the rest of the test.
    if (child == 0) {
      ::close(release[1]);
      ::_exit(print_when_released(release[0], name, job));
    }
    children.push_back(child);
  }
  ::close(release[0]);
  printer.serve();
  ::close(release[1]);  // both start together
  for (const pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit; a child ended by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a descriptor left open, 3: the print failed";
  }
  const auto got = printer.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  const std::string a = as_text(jobs[0]), b = as_text(jobs[1]);
  // Nothing decides which child reaches the queue first, so both orders are right.
  EXPECT_TRUE((got[0] == a && got[1] == b) || (got[0] == b && got[1] == a))
      << "each job arrives whole and apart: " << got[0].size() << " and " << got[1].size()
      << " bytes";
  cups.cancel_all_jobs();
}

// Bytes cupsd has taken into a request file of its own so far.
std::uintmax_t spooled(const std::string& dir) {
  // The largest single file counts, not the sum, so several small files cannot pass for a document
  // in progress.
  std::uintmax_t most = 0;
  std::error_code ignored;
  // A directory that cannot be opened sets the error code and gives an empty walk instead of
  // throwing.
  for (const char* sub : {"/tmp", "/spool"}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir + sub, ignored)) {
      if (entry.is_regular_file(ignored)) most = std::max(most, entry.file_size(ignored));
    }
  }
  return most;
}

TEST(SchedulerKilled, WhileTakingTheDocumentTheCallEndsInTheSpoolerForm) {
  // The default action, so that a SIGPIPE escaping the write ends this test in a crash.
  struct sigaction default_action {
  }, previous{};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGPIPE, &default_action, &previous);
  CupsSandbox cups;
  if (!cups.running()) GTEST_SKIP() << "cupsd could not be started";
  ::setenv("CUPS_SERVER", cups.socket().c_str(), 1);
  Listener printer;
  ASSERT_TRUE(printer.ok());
  const std::string name = queue("killed_mid_job");
  ASSERT_TRUE(cups.add_raw_queue(name, printer.port()));
  // 256 MiB is far more than the 1 MiB waited for below, so most of the document is still to come
  // when that mark is reached.
  const auto data = job_bytes(256 << 20, 3);
  const int before = open_descriptors();
  // Neither this text nor the empty one of a successful print matches the pattern checked at the
  // end, so both fail the test.
  std::string error = "not ended";
  std::thread worker([&] { error = error_of(print_raw("usb", name, data)); });
  // Waits until cupsd holds 1 MiB of the document, so the kill falls inside the transfer. After
  // 60000 tries of at least 1 ms it goes on regardless.
  for (int i = 0; i < 60000 && spooled(cups.dir()) < (1u << 20); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Kept and asserted only after the join: a failing ASSERT returns at once, and destroying a
  // thread that is still joinable ends the whole process.
  const bool stopped = cups.stop(SIGKILL);
  worker.join();
  ASSERT_TRUE(stopped);
  ::sigaction(SIGPIPE, &previous, nullptr);
  // Any status of eight upper-case hex digits will do here, while spooler_form demands 00000502.
  EXPECT_TRUE(std::regex_match(error, std::regex(R"(.+ \(0x[0-9A-F]{8}\))"))) << error;
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
}

}  // namespace
}  // namespace kelo::test
