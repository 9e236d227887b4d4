#pragma once
// The bodies of "list_printers" and "print_raw".

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "outcome.hpp"
#include "printer_info.hpp"

namespace kelo {

// How long a network printer may take to accept the connection.
inline constexpr std::chrono::milliseconds kPrinterConnectTimeout{4000};
// How long a network printer may go without taking any byte before the print fails with the
// system's timed-out text.
inline constexpr std::chrono::milliseconds kPrinterSendStallTimeout{10000};

// Every printer the spooler lists, in its order; empty when there is none.
Outcome<std::vector<PrinterInfo>> list_printers();

// kind "usb": a raw spooler job to the printer named by `address`; kind "network": the bytes
// over TCP to `address` (port 9100 unless it names one). Any other kind is refused.
Outcome<std::monostate> print_raw(std::string_view kind, std::string_view address,
                                  std::span<const std::uint8_t> data);

}  // namespace kelo
