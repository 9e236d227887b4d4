#include <cups/cups.h>

#include <string>
#include <vector>

#include "spooler.hpp"
#include "system_error.hpp"
#include "utf16.hpp"

namespace kelo::os {
namespace {

constexpr const char* kJobName = "Kelo Receipt";

ErrorText last_error() {
  return ErrorText{spooler_error_text(cupsLastErrorString() != nullptr ? cupsLastErrorString() : "",
                                      static_cast<std::uint32_t>(cupsLastError()))};
}

// A private connection, closed on every path; libcups's shared default connection would stay
// open between calls.
class Connection {
 public:
  Connection()
      : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                           nullptr)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (http_ != nullptr) httpClose(http_);
    // Some failure paths open libcups's default connection behind our back; this closes it.
    cupsSetServer(nullptr);
  }
  http_t* get() const { return http_; }

 private:
  http_t* http_;
};

}  // namespace

Outcome<std::monostate> enumerate_printers(const PrinterRecordSink& sink) {
  Connection http;
  if (http.get() == nullptr) return last_error();
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http.get(), &dests);
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    cupsFreeDests(count, dests);
    return last_error();
  }
  // Level-4-like records with UTF-16 names, so the one mapping of the Windows list serves.
  // Instances (saved option sets of a queue) are not printers of their own and are left out.
  std::vector<std::u16string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance == nullptr) names.push_back(utf8_to_utf16(dests[i].name));
  }
  cupsFreeDests(count, dests);
  std::vector<PRINTER_INFO_4W> records;
  records.reserve(names.size());
  for (std::u16string& name : names) records.push_back(PRINTER_INFO_4W{name.data(), nullptr, 0});
  sink(records.data(), records.size());
  return std::monostate{};
}

Outcome<std::monostate> print_to_spooler(std::string_view printer,
                                         std::span<const std::uint8_t> data) {
  const std::string name(printer);
  Connection http;
  if (http.get() == nullptr) return last_error();
  const int job = cupsCreateJob(http.get(), name.c_str(), kJobName, 0, nullptr);
  if (job == 0) return last_error();
  if (cupsStartDocument(http.get(), name.c_str(), job, kJobName, CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    ErrorText error = last_error();
    cupsCancelJob2(http.get(), name.c_str(), job, 0);
    return error;
  }
  if (!data.empty() && cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(data.data()),
                                            data.size()) != HTTP_STATUS_CONTINUE) {
    ErrorText error = last_error();
    cupsFinishDocument(http.get(), name.c_str());
    cupsCancelJob2(http.get(), name.c_str(), job, 0);
    return error;
  }
  if (cupsFinishDocument(http.get(), name.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // CUPS refuses an empty document; the job it created must not linger.
    ErrorText error = last_error();
    cupsCancelJob2(http.get(), name.c_str(), job, 0);
    return error;
  }
  return std::monostate{};
}

}  // namespace kelo::os
