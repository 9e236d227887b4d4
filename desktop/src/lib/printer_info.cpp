/*
 * Maps the spooler's records to list entries and writes those as JSON. Names are copied into UTF-8
 * strings, so the entries do not depend on the records afterwards.
 */
#include "printer_info.hpp"

#include <string_view>

#include <nlohmann/json.hpp>

#include "utf16.hpp"

namespace kelo {

PrinterInfo printer_from_info(const PRINTER_INFO_4W& record) {
  std::string name;
  if (record.pPrinterName != nullptr) {
    const auto* units = reinterpret_cast<const char16_t*>(record.pPrinterName);
    name = utf16_to_utf8(std::u16string_view(units)).value_or(std::string());
  }
  // The name serves as the address too, so an undecodable name leaves both empty while the entry
  // stays in the list.
  return PrinterInfo{name, "usb", name};
}

void append_printers(const PRINTER_INFO_4W* records, std::size_t count,
                     std::vector<PrinterInfo>& out) {
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(printer_from_info(records[i]));
}

namespace {

void append_string(std::string& out, const std::string& text) {
  // Serializing through the library adds the quotes and escapes; invalid UTF-8 is replaced instead
  // of throwing.
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Written by hand to fix the key order, since the library's default object type sorts keys by
// name.
void append_printer(std::string& out, const PrinterInfo& p) {
  out += "{\"name\":";
  append_string(out, p.name);
  out += ",\"kind\":";
  append_string(out, p.kind);
  out += ",\"address\":";
  append_string(out, p.address);
  out += '}';
}

}  // namespace

std::string to_json(const PrinterInfo& printer) {
  std::string out;
  append_printer(out, printer);
  return out;
}

std::string to_json(const std::vector<PrinterInfo>& printers) {
  std::string out = "[";
  for (std::size_t i = 0; i < printers.size(); ++i) {
    if (i != 0) out += ',';
    append_printer(out, printers[i]);
  }
  out += ']';
  return out;
}

}  // namespace kelo
