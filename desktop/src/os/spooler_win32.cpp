/*
 * Lists printers and sends raw jobs through the Windows spooler API, reporting failures as text
 * with an HRESULT. Listing asks for the size first and then fills one buffer; printing opens the
 * printer, starts a document and a page, writes once, and closes these in reverse order.
 */
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "spooler.hpp"
#include "system_error.hpp"
#include "utf16.hpp"

namespace kelo::os {
namespace {

ErrorText spooler_error(DWORD error) {
  return ErrorText{spooler_error_text(win32_message(error), hresult_from_win32(error))};
}

}  // namespace

Outcome<std::monostate> enumerate_printers(const PrinterRecordSink& sink) {
  constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD returned = 0;
  // Fails for want of a buffer while reporting the size it needs.
  EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed, 0);
  if (!EnumPrintersW(flags, nullptr, 4, buffer.empty() ? nullptr : buffer.data(), needed, &needed,
                     &returned)) {
    return spooler_error(GetLastError());
  }
  // The names in the records point into buffer as well, so sink has to copy whatever it wants to
  // keep.
  sink(reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data()), returned);
  return std::monostate{};
}

Outcome<std::monostate> print_to_spooler(std::string_view printer,
                                         std::span<const std::uint8_t> data) {
  // A NUL would end the name early and open another printer.
  if (printer.find('\0') != std::string_view::npos) {
    return spooler_error(ERROR_INVALID_PRINTER_NAME);
  }
  std::u16string name16 = utf8_to_utf16(printer);
  // wchar_t is 16 bits wide on Windows, so units are copied one to one, lone surrogates included.
  std::wstring name(name16.begin(), name16.end());
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return spooler_error(GetLastError());

  wchar_t doc_name[] = L"Kelo Receipt";
  wchar_t datatype[] = L"RAW";
  DOC_INFO_1W doc{doc_name, nullptr, datatype};
  if (StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
    // Read before ClosePrinter, which may replace the thread's last error.
    const DWORD error = GetLastError();
    ClosePrinter(handle);
    return spooler_error(error);
  }
  StartPagePrinter(handle);
  DWORD written = 0;
  // A job of no bytes still passes a valid buffer.
  std::uint8_t none = 0;
  const BOOL ok =
      WritePrinter(handle, data.empty() ? &none : const_cast<std::uint8_t*>(data.data()),
                   static_cast<DWORD>(data.size()), &written);
  // Saved now because the three closing calls run even after a failed write and may change the
  // last error.
  const DWORD write_error = ok ? 0 : GetLastError();
  EndPagePrinter(handle);
  EndDocPrinter(handle);
  ClosePrinter(handle);
  if (!ok) return spooler_error(write_error);
  return std::monostate{};
}

}  // namespace kelo::os
