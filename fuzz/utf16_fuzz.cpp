// UTF-16 printer names and UTF-8 text: both conversions, the printer entry and its JSON, and
// the scale's UTF-8 check and trim, each against the others and a plain reading of Unicode.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "printer_info.hpp"
#include "require.hpp"
#include "scale_text.hpp"
#include "utf16.hpp"

namespace {

using kelo::fuzz::require;

bool is_high(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Every surrogate paired, high then low.
bool well_paired(std::u16string_view units) {
  // A low surrogate met here has no high one before it, because the loop steps over the low half
  // of each good pair.
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (is_low(units[i])) return false;
    if (is_high(units[i])) {
      if (i + 1 == units.size() || !is_low(units[i + 1])) return false;
      ++i;
    }
  }
  return true;
}

// Relies on well-paired input: a high surrogate counts as a whole pair, four bytes, and the unit
// after it is skipped unread.
std::size_t utf8_length(std::u16string_view units) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (is_high(u)) {
      n += 4;
      ++i;
    } else {
      n += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
  }
  return n;
}

// The code points of UTF-16 text that is known to be well paired.
std::u32string code_points(std::u16string_view units) {
  std::u32string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (is_high(units[i])) {
      // Each half carries ten bits above 0x10000. For D83D DE00 that is 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
      out += static_cast<char32_t>(0x10000 + ((units[i] - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out += units[i];
    }
  }
  return out;
}

// Unicode's White_Space property.
bool white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The text must be valid UTF-8, since code_points reads the unit after each high surrogate without
// a bounds check.
std::u32string decode_valid(std::string_view text) {
  const auto units = kelo::utf8_to_utf16(text);
  return code_points(units);
}

// Compares the conversion with the plain rules above, then sends its result back through
// utf8_to_utf16, so an error in either direction shows up as a difference.
void check_units(std::u16string_view units) {
  const auto text = kelo::utf16_to_utf8(units);
  require(text.has_value() == well_paired(units), "only unpaired surrogates are refused");
  if (!text) return;
  require(text->size() == utf8_length(units), "each character takes its UTF-8 length");
  require(kelo::is_utf8(*text), "the name decodes to well-formed UTF-8");
  require(kelo::utf8_to_utf16(*text) == units, "the UTF-8 name encodes back to the same units");
}

// Starts from bytes instead of units. Since utf16_to_utf8 refuses only unpaired surrogates,
// utf8_to_utf16 has to leave one behind whenever its input is malformed; replacing bad bytes with
// an ordinary character would break the first check.
void check_bytes(std::string_view bytes) {
  const std::u16string units = kelo::utf8_to_utf16(bytes);
  const auto back = kelo::utf16_to_utf8(units);
  const bool valid = kelo::is_utf8(bytes);
  require(back.has_value() == valid, "invalid UTF-8 never decodes back to a name");
  if (back) require(*back == bytes, "valid UTF-8 comes back unchanged");
  if (!valid) return;

  const std::string_view trimmed = kelo::trim_white_space(bytes);
  require(trimmed.data() >= bytes.data() &&
              trimmed.data() + trimmed.size() <= bytes.data() + bytes.size(),
          "the trimmed text lies inside the text");
  // The trimmed view points into bytes, so its distance from the start is the length of what was
  // cut from the front, and the rest after it is what was cut from the back.
  const auto offset = static_cast<std::size_t>(trimmed.data() - bytes.data());
  for (const char32_t c : decode_valid(bytes.substr(0, offset))) {
    require(white(c), "only white space goes from the front");
  }
  for (const char32_t c : decode_valid(bytes.substr(offset + trimmed.size()))) {
    require(white(c), "only white space goes from the back");
  }
  const std::u32string inside = decode_valid(trimmed);
  // Text made only of white space trims to nothing, and front() and back() need at least one
  // character.
  if (!inside.empty()) {
    require(!white(inside.front()) && !white(inside.back()), "no white space is left at an end");
  }
  require(kelo::is_utf8(trimmed), "trimming cuts between characters");
}

void check_printer(std::u16string_view units) {
  // The spooler's record holds a NUL-terminated name; whatever follows the NUL is not read.
  std::u16string buffer(units);
  // An earlier NUL within the units still ends the name first: 'A', 0, 'B' gives "A".
  buffer += char16_t{0};
  kelo::PRINTER_INFO_4W record{buffer.data(), nullptr, 0};
  const kelo::PrinterInfo info = kelo::printer_from_info(record);
  const std::u16string_view name = std::u16string_view(buffer.c_str());
  // An unpaired surrogate before the NUL makes the whole name empty; one after it has no effect.
  const std::string expected = kelo::utf16_to_utf8(name).value_or(std::string());
  require(info.name == expected && info.address == expected && info.kind == "usb",
          "the entry carries the strictly decoded name up to its NUL");
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so fails the check below instead of throwing.
  const auto doc = nlohmann::json::parse(kelo::to_json(info), nullptr, false);
  require(doc.is_object() && doc.size() == 3 && doc["name"] == expected &&
              doc["address"] == expected && doc["kind"] == "usb",
          "the entry's JSON reads back as the entry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // An odd last byte is left out of the units, but check_bytes still sees it.
  std::u16string units(size / 2, u'\0');
  // Copying avoids reading the bytes through a char16_t pointer they may not be aligned for. The
  // guard keeps memcpy away from a data pointer that may be null when there is no input.
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);

  check_units(units);
  check_bytes(bytes);
  check_printer(units);
  return 0;
}
