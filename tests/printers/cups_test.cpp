// The spooler road against a real cupsd that the test starts itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "commands.hpp"
#include "cups_sandbox.hpp"
#include "listener.hpp"
#include "printers.hpp"

namespace kelo::test {
namespace {

// Runs the tests against one private cupsd that is started once for the suite and shared by its
// tests. Jobs are cancelled after each test, but queues stay until a test removes them or the
// sandbox goes, so a test sees the queues left by those before it.
class Spooler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cups_ = std::make_unique<CupsSandbox>();
    // libcups takes its server from this variable, which is how the code under test reaches the
    // sandbox; the command-line tools get the socket through `-h` instead.
    if (cups_->running()) ::setenv("CUPS_SERVER", cups_->socket().c_str(), 1);
  }
  static void TearDownTestSuite() { cups_.reset(); }

  void SetUp() override {
    if (!cups_->running()) GTEST_SKIP() << "cupsd could not be started";
  }
  // GoogleTest calls this even when SetUp skipped the test, hence the second look at whether cupsd
  // is up.
  void TearDown() override {
    if (cups_->running()) cups_->cancel_all_jobs();
  }

  // The process id keeps queue names of different test processes apart.
  static std::string queue(const char* what) {
    return "kelo_" + std::string(what) + "_" + std::to_string(::getpid());
  }

  static std::unique_ptr<CupsSandbox> cups_;
};

std::unique_ptr<CupsSandbox> Spooler::cups_;

// Sends a command through the application's dispatcher and flattens the answer to "ok <payload>"
// or "error <payload>". The callback writes to a local variable that is read as soon as the
// dispatcher returns, so it suits only commands that answer before returning.
std::string dispatch(std::string_view command, std::string_view body) {
  std::string answer;
  fw::InvokeRequest request{command, fw::BodyKind::json, body, [&](fw::InvokeAnswer a) {
                              answer = (a.ok ? "ok " : "error ") + a.payload;
                            }};
  if (!dispatch_app_command(request)) return "not found";
  return answer;
}

TEST_F(Spooler, ListsNoPrinterAsAnEmptyArrayThenEveryQueue) {
  // Holds only while the shared cupsd has no queue, so this test has to run before the ones below,
  // which leave theirs in place.
  EXPECT_EQ(dispatch("list_printers", "{}"), "ok []");
  const std::string a = queue("list_a"), b = queue("list_b");
  ASSERT_TRUE(cups_->add_raw_queue(a, 9));
  ASSERT_TRUE(cups_->add_raw_queue(b, 9));
  EXPECT_EQ(dispatch("list_printers", R"({"ignored":1})"),
            "ok [{\"name\":\"" + a + "\",\"kind\":\"usb\",\"address\":\"" + a + "\"}," +
                "{\"name\":\"" + b + "\",\"kind\":\"usb\",\"address\":\"" + b + "\"}]");
  cups_->run("lpadmin -h " + cups_->socket() + " -x " + a);
  cups_->run("lpadmin -h " + cups_->socket() + " -x " + b);
}

TEST_F(Spooler, RawJobDeliversTheBytesExactly) {
  Listener printer;
  ASSERT_TRUE(printer.ok());
  printer.serve();
  const std::string name = queue("raw");
  ASSERT_TRUE(cups_->add_raw_queue(name, printer.port()));
  const auto data = every_byte_value();
  std::string body = R"({"kind":"usb","address":")" + name + R"(","data":[)";
  // The separator goes before every element but the first, giving `[0,1,2,...`.
  for (std::size_t i = 0; i < data.size(); ++i) body += (i ? "," : "") + std::to_string(data[i]);
  body += "]}";
  const int before = open_descriptors();
  EXPECT_EQ(dispatch("print_raw", body), "ok null");
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
  const auto got = printer.wait_for(1);
  // `wait_for` returns every connection finished so far, so a size of exactly one also shows that
  // no second delivery had ended by then.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], as_text(data));
}

TEST_F(Spooler, FailuresAreInTheSpoolerFormAndLeaveNothingOpen) {
  const std::string name = queue("empty");
  ASSERT_TRUE(cups_->add_raw_queue(name, 9));
  struct Case {
    std::string printer;
    std::vector<std::uint8_t> data;
    std::string error;
  };
  const std::vector<Case> cases{
      {"kelo_no_such_queue", every_byte_value(), "No such file or directory (0x00000500)"},
      {"", every_byte_value(), "No such file or directory (0x00000500)"},
      // CUPS refuses a document of no bytes; the job it opened is cancelled.
      {name, {}, "No file in print request. (0x00000400)"},
  };
  // Whatever libcups sets up once per process is not a leak of a failure path.
  print_raw("usb", "kelo_warm_up", {});
  const int before = open_descriptors();
  for (const Case& c : cases) {
    const auto outcome = print_raw("usb", c.printer, c.data);
    // Null when the outcome holds something other than an error; the assertion stops the test
    // before the pointer is used.
    const auto* error = std::get_if<ErrorText>(&outcome);
    ASSERT_NE(error, nullptr) << c.printer;
    EXPECT_EQ(error->text, c.error) << c.printer;
  }
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
  // `test -z` exits with zero only if `lpstat -o` prints nothing, meaning no job is pending.
  EXPECT_TRUE(cups_->run("test -z \"$(lpstat -h " + cups_->socket() + " -o)\""))
      << "no job is left behind";
}

// A plain test without the fixture: it needs no cupsd, since it points libcups at a socket path
// that does not exist.
TEST(SpoolerDown, ListingReportsTheUnreachableScheduler) {
  ::setenv("CUPS_SERVER", "/nonexistent/kelo/cups.sock", 1);
  const int before = open_descriptors();
  const auto listed = list_printers();
  const auto* error = std::get_if<ErrorText>(&listed);
  ASSERT_NE(error, nullptr);
  // Only the status code is matched, leaving the wording before it free to differ.
  EXPECT_NE(error->text.find("(0x00000502)"), std::string::npos) << error->text;
  EXPECT_EQ(open_descriptors(), before) << descriptor_list();
}

}  // namespace
}  // namespace kelo::test
