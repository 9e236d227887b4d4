#pragma once
// One entry of the printer list the page receives.

#include <cstddef>
#include <string>
#include <vector>

#include "printer_record.hpp"

namespace kelo {

struct PrinterInfo {
  std::string name;
  std::string kind;
  std::string address;

  friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

// The name up to its NUL, strictly decoded; an invalid or null name gives an empty name and
// address. Kind is always "usb": the spooler reaches the printer by its name.
PrinterInfo printer_from_info(const PRINTER_INFO_4W& record);

// Appends one entry per record, in the spooler's order, skipping nothing.
void append_printers(const PRINTER_INFO_4W* records, std::size_t count,
                     std::vector<PrinterInfo>& out);

// Compact JSON: {"name":..,"kind":..,"address":..} in that order.
std::string to_json(const PrinterInfo& printer);
std::string to_json(const std::vector<PrinterInfo>& printers);

}  // namespace kelo
