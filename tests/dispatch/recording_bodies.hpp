/*
 * Builds command bodies that log their calls as text and return preset results, and runs single
 * requests through dispatch_command against them. The lambdas from bodies() write into the
 * Recorder that made them, so a test reads calls afterwards to see which body ran and with which
 * arguments. run() collects answers beside the handled flag, which tells an unknown command from
 * one taken without an answer.
 */
#pragma once
// Bodies that record how they were called and answer what the test chose.

#include <string>
#include <vector>

#include "dispatch.hpp"

namespace kelo::test {

struct Recorder {
  std::vector<std::string> calls;
  Outcome<std::monostate> print_result = std::monostate{};
  Outcome<std::string> scale_result = std::string("12.5 kg");
  std::vector<PrinterInfo> printers{{"P1", "usb", "P1"}};

  // The lambdas capture this, so the Recorder must outlive the returned bodies. Results are read
  // at call time, so a test may still change them afterwards.
  CommandBodies bodies() {
    return CommandBodies{
        [this]() -> Outcome<std::vector<PrinterInfo>> {
          calls.push_back("list_printers");
          return printers;
        },
        [this](std::string_view kind, std::string_view address,
               std::span<const std::uint8_t> data) {
          std::string call = "print_raw(" + std::string(kind) + "," + std::string(address) + ",[";
          for (std::size_t i = 0; i < data.size() && i < 8; ++i) {
            call += (i ? " " : "") + std::to_string(data[i]);
          }
          // Ten bytes 0 to 9 are logged as [0 1 2 3 4 5 6 7 ... 10 bytes].
          if (data.size() > 8) call += " ... " + std::to_string(data.size()) + " bytes";
          calls.push_back(call + "])");
          if (address == "refusing")
            return Outcome<std::monostate>(ErrorText{"spooler says no (0x80070709)"});
          return print_result;
        },
        [this](std::string_view port, std::uint32_t baud) {
          calls.push_back("read_scale(" + std::string(port) + "," + std::to_string(baud) + ")");
          return scale_result;
        },
    };
  }
};

// Runs one request; `answers` holds every answer given.
struct Dispatched {
  bool handled = false;
  std::vector<fw::InvokeAnswer> answers;
};

inline Dispatched run(const CommandBodies& bodies, std::string_view command, std::string_view body,
                      fw::BodyKind kind = fw::BodyKind::json) {
  Dispatched out;
  // The callback refers to the local out, so bodies must answer before dispatch_command returns.
  fw::InvokeRequest request{command, kind, body,
                            [&out](fw::InvokeAnswer a) { out.answers.push_back(std::move(a)); }};
  out.handled = dispatch_command(request, bodies);
  return out;
}

}  // namespace kelo::test
