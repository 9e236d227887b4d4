#pragma once
// One record of the spooler's printer list at level 4.

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#include <winspool.h>
#endif

namespace kelo {

#ifdef _WIN32
using ::PRINTER_INFO_4W;
using SpoolerChar = wchar_t;
#else
// The same layout as the Windows record, so one mapping serves every spooler.
struct PRINTER_INFO_4W {
  char16_t* pPrinterName;
  char16_t* pServerName;
  std::uint32_t Attributes;
};
using SpoolerChar = char16_t;
#endif

}  // namespace kelo
