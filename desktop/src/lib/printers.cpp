/*
 * Lists the spooler's printers and sends raw bytes to one of them, either through the spooler or
 * over TCP, turning failures into error texts for the page.
 */
#include "printers.hpp"

#include <string>

#include "socket_address.hpp"
#include "spooler.hpp"
#include "tcp.hpp"

namespace kelo {

Outcome<std::vector<PrinterInfo>> list_printers() {
  std::vector<PrinterInfo> printers;
  auto listed = os::enumerate_printers([&](const PRINTER_INFO_4W* records, std::size_t count) {
    append_printers(records, count, printers);
  });
  // A failed enumeration discards any entries the callback has already collected.
  if (auto* error = std::get_if<ErrorText>(&listed)) return std::move(*error);
  return printers;
}

Outcome<std::monostate> print_raw(std::string_view kind, std::string_view address,
                                  std::span<const std::uint8_t> data) {
  if (kind == "usb") return os::print_to_spooler(address, data);
  if (kind != "network") return ErrorText{"نوع چاپگر نامعتبر است"};

  // The address is parsed before any connection is opened, so a malformed one fails without
  // network traffic.
  const auto endpoint = parse_socket_address(network_target(address));
  if (!endpoint) return ErrorText{"آدرس نامعتبر: invalid socket address syntax"};
  auto failure = os::tcp_send(*endpoint, data, {kPrinterConnectTimeout, kPrinterSendStallTimeout});
  if (!failure) return std::monostate{};
  // Only a connect failure gets the prefix; one from a later stage passes on its own text
  // unchanged.
  if (failure->stage == os::TcpStage::connect) {
    return ErrorText{"اتصال به چاپگر: " + failure->text};
  }
  return ErrorText{std::move(failure->text)};
}

}  // namespace kelo
