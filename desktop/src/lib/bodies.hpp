#pragma once
// The bodies the device commands run, as the dispatcher calls them.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "outcome.hpp"
#include "printer_info.hpp"

namespace kelo {

using ListPrintersBody = std::function<Outcome<std::vector<PrinterInfo>>()>;
using PrintRawBody = std::function<Outcome<std::monostate>(
    std::string_view kind, std::string_view address, std::span<const std::uint8_t> data)>;
using ReadScaleBody =
    std::function<Outcome<std::string>(std::string_view port, std::uint32_t baud)>;

// A body left empty makes its command unknown to the dispatcher.
struct CommandBodies {
  ListPrintersBody list_printers;
  PrintRawBody print_raw;
  ReadScaleBody read_scale;
};

}  // namespace kelo
