/*
 * Turns a request body into the typed arguments of one command or, when that fails, into the full
 * error text. Each decoder lays out an array of slots in argument order and decode fills them:
 * PlainReader tries the common shape first, and if it gives up, the slots are reset and ArgsReader
 * takes the same body through the JSON library's SAX parser. Both leave their values in the shared
 * slots, so the check that follows, for a missing key and then for a bad value, is the same
 * whichever one finished. A decoder moves the values out only after that check has passed.
 */
#include "args.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

namespace kelo {
namespace {

// The kind of value a slot accepts; it also picks the wording after "expected" in an error.
enum class Want { string, u32, bytes };

// One argument being collected while the body streams past.
struct Slot {
  // The key is a view, not a copy, so its characters must outlive the slot; the decoders pass
  // string literals.
  Slot(std::string_view k, Want w) : key(k), want(w) {}

  std::string_view key;
  Want want;
  // Set as soon as the key is seen, so a key with a bad value is reported by its error and not as
  // missing.
  bool present = false;
  std::string error;  // the reason, once the value failed
  std::string text;
  std::uint32_t number = 0;
  std::vector<std::uint8_t> bytes;

  // Clears what an earlier occurrence of the key left, its error included: in
  // {"baud":"x","baud":9600} the first value fails, the second is stored and the argument is
  // accepted.
  void restart() {
    present = true;
    error.clear();
    text.clear();
    number = 0;
    bytes.clear();
  }
};

// The element type u8 is not among these; callers name it themselves when the failing value sits
// inside a byte array.
std::string_view expected_name(Want want) {
  switch (want) {
    case Want::string:
      return "a string";
    case Want::u32:
      return "u32";
    case Want::bytes:
      return "a sequence";
  }
  return {};
}

std::string quoted_string(std::string_view s) {
  std::string out = "string \"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        // The cast keeps UTF-8 bytes from 0x80 up out of this branch where char is signed; they
        // are copied as they are.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string float_text(double value) {
  std::array<char, 64> buf{};
  // Gives the shortest text that reads back as the same double, so 1e20 becomes 1e+20. The e
  // there, or the n of inf and nan, keeps the ".0" below from being added.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string text(buf.data(), ec == std::errc{} ? end : buf.data());
  if (text.find_first_of(".en") == std::string::npos) text += ".0";  // 255.0 stays a float
  return "floating point `" + text + "`";
}

std::string integer_text(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}
std::string integer_text(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

// For a value of the wrong JSON type, while invalid_value is for an integer out of range: the
// string "x" as baud is an invalid type, 4294967296 an invalid value.
std::string invalid_type(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

// Streaming reader: keeps a depth counter instead of recursing, builds only the values of
// the wanted top-level keys, and skips everything else without storing it.
class ArgsReader {
 public:
  using json = nlohmann::json;

  explicit ArgsReader(std::span<Slot> slots) : slots_(slots) {}

  const std::string& parse_error_text() const { return parse_error_; }

  bool null() { return scalar_type("null"); }
  bool boolean(bool v) { return scalar_type(v ? "boolean `true`" : "boolean `false`"); }
  // The parser calls this for integers written with a minus sign. -0 arrives as 0 and joins the
  // unsigned path; a real negative is out of range for u8 and u32 but the wrong type for a string
  // or an array.
  bool number_integer(json::number_integer_t v) {
    if (v >= 0) return number_unsigned(static_cast<json::number_unsigned_t>(v));
    if (Slot* s = scalar_target()) {
      if (s == element_slot_) {
        s->error = invalid_value(integer_text(static_cast<std::int64_t>(v)), "u8");
      } else if (s->want == Want::u32) {
        s->error = invalid_value(integer_text(static_cast<std::int64_t>(v)), "u32");
      } else {
        s->error = invalid_type(integer_text(static_cast<std::int64_t>(v)), expected_name(s->want));
      }
    }
    // Returning true keeps the parse going after a bad value, because a syntax error further on
    // takes precedence over it in decode.
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    // Handles array elements without going through scalar_target. Once one element has failed the
    // rest are dropped, so [1,256,300] reports 256.
    if (depth_ == 2 && element_slot_ != nullptr) {
      // The hot path: one element of `data`.
      if (!element_slot_->error.empty()) return true;
      if (v <= 0xff) {
        element_slot_->bytes.push_back(static_cast<std::uint8_t>(v));
      } else {
        element_slot_->error = invalid_value(integer_text(static_cast<std::uint64_t>(v)), "u8");
      }
      return true;
    }
    if (Slot* s = scalar_target()) {
      if (s->want == Want::u32) {
        if (v <= 0xffffffffu) {
          s->number = static_cast<std::uint32_t>(v);
        } else {
          s->error = invalid_value(integer_text(static_cast<std::uint64_t>(v)), "u32");
        }
      } else {
        s->error =
            invalid_type(integer_text(static_cast<std::uint64_t>(v)), expected_name(s->want));
      }
    }
    return true;
  }
  bool number_float(json::number_float_t v, const std::string&) {
    if (Slot* s = scalar_target()) {
      s->error = invalid_type(float_text(v), s == element_slot_ ? "u8" : expected_name(s->want));
    }
    return true;
  }
  bool string(std::string& v) {
    if (Slot* s = scalar_target()) {
      if (s != element_slot_ && s->want == Want::string) {
        // The SAX interface lets a handler move from the string, so a long text is taken over
        // without a copy.
        s->text = std::move(v);
      } else {
        s->error =
            invalid_type(quoted_string(v), s == element_slot_ ? "u8" : expected_name(s->want));
      }
    }
    return true;
  }
  bool binary(json::binary_t&) { return scalar_type("bytes"); }

  bool start_object(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(false); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    // Depth 1 is the inside of the outermost container, so a key of the same name in a nested
    // object is ignored.
    if (depth_ != 1) return true;
    current_ = nullptr;
    for (Slot& s : slots_) {
      if (s.key == k) {
        s.restart();  // a repeated key counts with its last value
        current_ = &s;
      }
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string_view what = ex.what();
    // Cuts the bracketed exception id off the front of the library's message and keeps the rest.
    // Returning false afterwards ends the parse.
    if (auto close_bracket = what.find("] ");
        !what.empty() && what.front() == '[' && close_bracket != std::string_view::npos) {
      what.remove_prefix(close_bracket + 2);
    }
    parse_error_ = what;
    return false;
  }

 private:
  // The slot a scalar at the current position belongs to and that still takes it, if any.
  Slot* scalar_target() {
    // Clearing current_ ties a key to exactly one value. For a body such as 5 or [1] no key
    // arrives at depth 1, so current_ stays null and the slots stay absent.
    if (depth_ == 1 && current_ != nullptr) {
      Slot* s = current_;
      current_ = nullptr;
      return s;
    }
    if (depth_ == 2 && element_slot_ != nullptr && element_slot_->error.empty()) {
      return element_slot_;
    }
    return nullptr;
  }

  bool scalar_type(std::string_view found) {
    if (Slot* s = scalar_target()) {
      s->error = invalid_type(found, s == element_slot_ ? "u8" : expected_name(s->want));
    }
    return true;
  }

  // An array for a bytes slot only sets element_slot_; its elements then arrive one by one at
  // depth 2. Any other container under a wanted key is an error, and so is one inside the byte
  // array: [1,[2]] gives "invalid type: sequence, expected u8". Skipped containers are counted
  // too, so that close stays in step.
  bool open(bool is_map) {
    if (depth_ == 1 && current_ != nullptr) {
      Slot* s = current_;
      current_ = nullptr;
      if (!is_map && s->want == Want::bytes) {
        element_slot_ = s;
      } else {
        s->error = invalid_type(is_map ? "map" : "sequence", expected_name(s->want));
      }
    } else if (depth_ == 2 && element_slot_ != nullptr && element_slot_->error.empty()) {
      element_slot_->error = invalid_type(is_map ? "map" : "sequence", "u8");
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    // Back at depth 1 the byte array is finished; a container nested in it closes to depth 2 and
    // leaves the slot set.
    if (depth_ == 1) element_slot_ = nullptr;
    return true;
  }

  std::span<Slot> slots_;
  std::size_t depth_ = 0;
  Slot* current_ = nullptr;       // the slot whose value comes next
  Slot* element_slot_ = nullptr;  // the bytes slot whose array is open
  std::string parse_error_;
};

// The usual body in one hand-written pass: an object whose values are plain strings, integers
// that fit their slot and arrays of bytes. It gives up (false) on anything else, including
// every body that would fail, and the streaming reader then reads the body from the start, so
// results and texts are the reader's own.
class PlainReader {
 public:
  // Keeps pointers into the body, which must outlive the reader.
  PlainReader(std::string_view body, std::span<Slot> slots)
      : p_(body.data()), end_(body.data() + body.size()), slots_(slots) {}

  // A false result can come after some slots are already filled, so the caller must reset them
  // before another reader runs. For {"port":"COM1","baud":9600} the loop runs twice, storing the
  // text COM1 and then the number 9600.
  bool read() {
    skip_space();
    if (!take('{')) return false;
    skip_space();
    if (take('}')) return at_end();
    for (;;) {
      std::string key;
      if (!read_string(key)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      Slot* slot = nullptr;
      for (Slot& s : slots_) {
        if (s.key == key) slot = &s;
      }
      if (slot != nullptr) slot->restart();  // a repeated key counts with its last value
      if (!read_value(slot)) return false;
      skip_space();
      if (take('}')) return at_end();
      // After a comma the loop demands another key, so a trailing comma as in {"a":1,} fails at
      // the next read_string.
      if (!take(',')) return false;
      skip_space();
    }
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void skip_space() {
    while (p_ != end_ && is_space(*p_)) ++p_;
  }
  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool at_end() {
    skip_space();
    return p_ == end_;
  }

  // A string literal; one with escapes or bytes beyond ASCII goes through the JSON library,
  // which decodes and checks it exactly as the streaming reader would.
  bool read_string(std::string& out) {
    if (p_ == end_ || *p_ != '"') return false;
    const char* start = ++p_;
    bool plain = true;
    while (p_ != end_ && *p_ != '"') {
      const auto c = static_cast<unsigned char>(*p_);
      if (c < 0x20) return false;
      if (c == '\\') {
        plain = false;
        // This steps over the backslash and the increment below over the character after it, so an
        // escaped quote does not end the literal.
        if (++p_ == end_) return false;
      } else if (c >= 0x80) {
        plain = false;
      }
      ++p_;
    }
    if (p_ == end_) return false;
    ++p_;
    if (plain) {
      out.assign(start, static_cast<std::size_t>(p_ - 1 - start));
      return true;
    }
    // start lies just past the opening quote, so start - 1 brings both quotes in and the library
    // sees a complete literal. With exceptions off, a bad escape or bad UTF-8 yields a discarded
    // value, which is not a string.
    const std::string_view literal(start - 1, static_cast<std::size_t>(p_ - start + 1));
    auto value = nlohmann::json::parse(literal, nullptr, false);
    if (!value.is_string()) return false;
    out = value.get_ref<std::string&>();
    return true;
  }

  // A non-negative integer of at most `max`, written without sign, fraction or exponent.
  bool read_integer(std::uint64_t max, std::uint64_t& out) {
    if (p_ == end_ || !is_digit(*p_)) return false;
    std::uint64_t v = static_cast<std::uint64_t>(*p_++ - '0');
    // JSON allows no leading zeros: 0 passes, 01 is refused.
    if (v == 0) {
      if (p_ != end_ && is_digit(*p_)) return false;
    } else {
      while (p_ != end_ && is_digit(*p_)) {
        v = v * 10 + static_cast<std::uint64_t>(*p_++ - '0');
        // Testing after each digit keeps v at most max before the next multiplication, so with the
        // largest max passed, 0xffffffff, 64 bits cannot overflow. With a max of 255 the text 256
        // runs 2, 25, 256 and fails.
        if (v > max) return false;
      }
    }
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    out = v;
    return true;
  }

  // The caller has already seen the '['. A null out checks the elements without storing them, for
  // a key that no slot wants.
  bool read_bytes(std::vector<std::uint8_t>* out) {
    ++p_;  // '['
    skip_space();
    if (take(']')) return true;
    for (;;) {
      std::uint64_t v = 0;
      if (!read_integer(0xff, v)) return false;
      if (out != nullptr) out->push_back(static_cast<std::uint8_t>(v));
      // A comma right after the number, usual in compact arrays, skips the whitespace and bracket
      // tests.
      if (p_ != end_ && *p_ == ',') {
        ++p_;
      } else {
        skip_space();
        if (take(']')) return true;
        if (!take(',')) return false;
      }
      skip_space();
    }
  }

  // A value under an unknown key must also have one of the plain shapes. Objects, null, booleans
  // and negative numbers give false for any key, which hands the whole body to ArgsReader.
  bool read_value(Slot* slot) {
    if (p_ == end_) return false;
    const Want want = slot != nullptr ? slot->want : Want::string;
    if (*p_ == '"') {
      if (slot == nullptr) {
        std::string ignored;
        return read_string(ignored);
      }
      return want == Want::string && read_string(slot->text);
    }
    if (*p_ == '[') {
      if (slot == nullptr) return read_bytes(nullptr);
      return want == Want::bytes && read_bytes(&slot->bytes);
    }
    if (is_digit(*p_)) {
      std::uint64_t v = 0;
      if (slot == nullptr) return read_integer(0xffffffffu, v);
      if (want != Want::u32 || !read_integer(0xffffffffu, v)) return false;
      slot->number = static_cast<std::uint32_t>(v);
      return true;
    }
    return false;
  }

  const char* p_;
  const char* end_;
  std::span<Slot> slots_;
};

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

// Fills the slots from the body; the error text of the first failing slot, in slot order.
std::optional<ErrorText> decode(fw::BodyKind kind, std::string_view body, std::string_view command,
                                std::span<Slot> slots) {
  // The span must not be empty: errors that concern the whole body are charged to its first key.
  const std::string_view first_key = slots.front().key;
  if (kind == fw::BodyKind::bytes) {
    std::string reason = "command ";
    reason += command;
    reason += " expected a value for key ";
    reason += first_key;
    reason += " but the IPC call used a bytes payload";
    return ErrorText{invalid_args(first_key, command, reason)};
  }
  if (!PlainReader(body, slots).read()) {
    // PlainReader may have stopped halfway, so its marks and partial values are wiped and the
    // second reader starts from blank slots.
    for (Slot& s : slots) s = Slot(s.key, s.want);
    ArgsReader reader(slots);
    if (!nlohmann::json::sax_parse(body.begin(), body.end(), &reader)) {
      return ErrorText{invalid_args(first_key, command, reader.parse_error_text())};
    }
  }
  // Slot order decides which error is reported: a missing first key wins over a bad value in a
  // later one.
  for (const Slot& s : slots) {
    if (!s.present) {
      std::string reason = "command ";
      reason += command;
      reason += " missing required key ";
      reason += s.key;
      return ErrorText{invalid_args(s.key, command, reason)};
    }
    if (!s.error.empty()) return ErrorText{invalid_args(s.key, command, s.error)};
  }
  return std::nullopt;
}

}  // namespace

Outcome<PrintRawArgs> decode_print_raw_args(fw::BodyKind kind, std::string_view body) {
  // This order is both the order errors are reported in and the source of the indexes used below.
  std::array<Slot, 3> slots{Slot{"kind", Want::string}, Slot{"address", Want::string},
                            Slot{"data", Want::bytes}};
  if (auto error = decode(kind, body, "print_raw", slots)) return *error;
  return PrintRawArgs{std::move(slots[0].text), std::move(slots[1].text),
                      std::move(slots[2].bytes)};
}

Outcome<ReadScaleArgs> decode_read_scale_args(fw::BodyKind kind, std::string_view body) {
  // Only the u32 range is checked for the baud, so 0 passes, as does an empty port.
  std::array<Slot, 2> slots{Slot{"port", Want::string}, Slot{"baud", Want::u32}};
  if (auto error = decode(kind, body, "read_scale", slots)) return *error;
  return ReadScaleArgs{std::move(slots[0].text), slots[1].number};
}

}  // namespace kelo
