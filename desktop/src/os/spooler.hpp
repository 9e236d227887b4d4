#pragma once
// The system print spooler: its printer list and raw print jobs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <variant>

#include "outcome.hpp"
#include "printer_record.hpp"

namespace kelo::os {

// Receives the spooler's level-4 records; they live only during the call.
using PrinterRecordSink = std::function<void(const PRINTER_INFO_4W* records, std::size_t count)>;

// Hands every local printer and printer connection to `sink`, in the spooler's order.
// Errors are in the spooler form: "<message> (0x%08X)".
Outcome<std::monostate> enumerate_printers(const PrinterRecordSink& sink);

// One raw job named "Kelo Receipt" holding exactly `data`.
Outcome<std::monostate> print_to_spooler(std::string_view printer,
                                         std::span<const std::uint8_t> data);

}  // namespace kelo::os
