// The spooler road under Wine, which hands its printers to CUPS. Run by spooler_wine.py, which
// starts a private cupsd with one raw queue (KELO_QUEUE) and checks what reaches its printer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "printers.hpp"

namespace {

std::string queue() {
  const char* name = std::getenv("KELO_QUEUE");
  return name ? name : "";
}

// What the driver expects to reach the printer: every byte value, four times.
std::vector<std::uint8_t> receipt() {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 1024; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

std::string error_of(const kelo::Outcome<std::monostate>& result) {
  const auto* error = std::get_if<kelo::ErrorText>(&result);
  return error ? error->text : "";
}

bool is_invalid_printer_text(const std::string& text) {
  return text == "Invalid printer name. (0x80070709)" ||
         text == "The printer name is invalid. (0x80070709)";
}

TEST(WineSpooler, ListsTheQueueAsAUsbPrinterNamedByItself) {
  if (queue().empty()) GTEST_SKIP() << "no queue in this run";
  const auto listed = kelo::list_printers();
  ASSERT_TRUE(std::holds_alternative<std::vector<kelo::PrinterInfo>>(listed))
      << std::get<kelo::ErrorText>(listed).text;
  const auto& printers = std::get<std::vector<kelo::PrinterInfo>>(listed);
  const auto it = std::find_if(printers.begin(), printers.end(),
                               [](const kelo::PrinterInfo& p) { return p.name == queue(); });
  ASSERT_NE(it, printers.end());
  EXPECT_EQ(it->kind, "usb");
  EXPECT_EQ(it->address, queue());
}

// Runs before the real print: a job sent anywhere by mistake would reach the printer first and
// the driver would see the wrong bytes.
TEST(WineSpooler, RefusedNamesAnswerInTheSpoolerForm) {
  if (queue().empty()) GTEST_SKIP() << "no queue in this run";
  struct Row {
    const char* name;
    std::string printer;
  };
  const Row rows[] = {
      {"unknown", "kelo-no-such-printer"},
      {"nul_inside", queue() + std::string("\0x", 2)},  // must not open the queue itself
  };
  const std::vector<std::uint8_t> wrong{'W', 'R', 'O', 'N', 'G'};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = error_of(kelo::print_raw("usb", row.printer, wrong));
    EXPECT_TRUE(is_invalid_printer_text(text)) << text;
  }
}

// The driver's second run has no scheduler at all.
TEST(WineSpooler, NoSchedulerListsNoPrinterAndNoError) {
  if (!queue().empty()) GTEST_SKIP() << "a scheduler runs";
  const auto listed = kelo::list_printers();
  ASSERT_TRUE(std::holds_alternative<std::vector<kelo::PrinterInfo>>(listed))
      << std::get<kelo::ErrorText>(listed).text;
  EXPECT_TRUE(std::get<std::vector<kelo::PrinterInfo>>(listed).empty());
}

TEST(WineSpooler, RawJobReachesThePrinter) {
  if (queue().empty()) GTEST_SKIP() << "no queue in this run";
  const auto result = kelo::print_raw("usb", queue(), receipt());
  EXPECT_EQ(error_of(result), "");
}

}  // namespace
