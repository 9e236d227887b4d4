/*
 * Chooses a content type by comparing the leading bytes with an ordered signature table and, if no
 * row matches, by looking up the path's extension. content_type ties the two steps together: it
 * skips sniffing for ".svg" paths and otherwise lets a sniffed type win over the extension. There
 * is no failure result, because the extension lookup ends in a default. The tables are constants
 * and nothing is kept between calls, so the result depends on the path and the bytes alone.
 */
#include "sniff.hpp"

#include <array>

namespace fw::assets {

namespace {

enum class Match {
  kBytes,    // pattern at offset, with an optional mask
  kHtmlTag,  // after leading white space, case-insensitive, then " " or ">"
  kText,     // after leading white space, exact
};

// One row of the table. A mask must be at least as long as its pattern, because matches indexes
// both with the same i, and the pattern must be zero wherever the mask is zero, or the row can
// never match. Patterns of kHtmlTag rows must be written in upper case, since only the input is
// folded.
struct Signature {
  Match match;
  std::size_t offset;
  std::string_view pattern;
  std::string_view mask;  // empty: every byte must equal; otherwise byte & mask == pattern
  std::string_view type;
};

using namespace std::string_view_literals;

// Order matters: the first match wins, so specific forms precede the containers they share a
// prefix with (EPUB and OpenDocument before ZIP, RIFF kinds by their form type).
constexpr std::string_view kRiffMask = "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv;
// The sv suffix keeps embedded zero bytes: as a plain C string "\0asm" would have length 0 and
// match everything. "\x7F" and "\xFD" stand in separate literals because a hex escape would
// otherwise swallow a following hex digit such as the E of "ELF". A new row has to go above any
// shorter pattern that also fits its files, as the "ftypqt  " and "ftypM4A " rows stand above
// plain "ftyp", which would otherwise label them "video/mp4".
constexpr std::array kSignatures = {
    // Executables and byte code.
    Signature{Match::kBytes,
              0,
              "\x7F"
              "ELF"sv,
              {},
              "application/x-executable"},
    Signature{Match::kBytes, 0, "MZ"sv, {}, "application/vnd.microsoft.portable-executable"},
    Signature{Match::kBytes, 0, "\0asm"sv, {}, "application/wasm"},
    Signature{Match::kBytes, 0, "\xCF\xFA\xED\xFE"sv, {}, "application/x-mach-binary"},
    Signature{Match::kBytes, 0, "\xCE\xFA\xED\xFE"sv, {}, "application/x-mach-binary"},
    Signature{Match::kBytes, 0, "\xCA\xFE\xBA\xBE"sv, {}, "application/java-vm"},
    Signature{Match::kBytes, 0, "dex\n"sv, {}, "application/vnd.android.dex"},
    Signature{Match::kBytes, 0, "\x1BLua"sv, {}, "application/x-lua-bytecode"},
    // Images.
    Signature{Match::kBytes, 0, "\x89PNG\r\n\x1A\n"sv, {}, "image/png"},
    Signature{Match::kBytes, 0, "\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    Signature{Match::kBytes, 0, "GIF87a"sv, {}, "image/gif"},
    Signature{Match::kBytes, 0, "GIF89a"sv, {}, "image/gif"},
    Signature{Match::kBytes, 0, "RIFF\0\0\0\0WEBP"sv, kRiffMask, "image/webp"},
    Signature{Match::kBytes, 4, "ftypavif"sv, {}, "image/avif"},
    Signature{Match::kBytes, 4, "ftypheic"sv, {}, "image/heic"},
    Signature{Match::kBytes, 0, "\0\0\1\0"sv, {}, "image/vnd.microsoft.icon"},
    Signature{Match::kBytes, 0, "\0\0\2\0"sv, {}, "image/vnd.microsoft.icon"},
    Signature{Match::kBytes, 0, "BM"sv, {}, "image/bmp"},
    Signature{Match::kBytes, 0, "II*\0"sv, {}, "image/tiff"},
    Signature{Match::kBytes, 0, "MM\0*"sv, {}, "image/tiff"},
    Signature{Match::kBytes, 0, "8BPS"sv, {}, "image/vnd.adobe.photoshop"},
    // Video.
    Signature{Match::kBytes, 0, "\x1A\x45\xDF\xA3"sv, {}, "video/webm"},
    Signature{Match::kBytes, 0, "RIFF\0\0\0\0AVI "sv, kRiffMask, "video/x-msvideo"},
    Signature{Match::kBytes, 4, "ftypqt  "sv, {}, "video/quicktime"},
    Signature{Match::kBytes, 4, "ftypM4A "sv, {}, "audio/mp4"},
    Signature{Match::kBytes, 4, "ftyp"sv, {}, "video/mp4"},
    Signature{Match::kBytes, 0, "FLV"sv, {}, "video/x-flv"},
    // Audio.
    Signature{Match::kBytes, 0, "RIFF\0\0\0\0WAVE"sv, kRiffMask, "audio/wav"},
    Signature{Match::kBytes, 0, "ID3"sv, {}, "audio/mpeg"},
    Signature{Match::kBytes, 0, "\xFF\xFB"sv, {}, "audio/mpeg"},
    Signature{Match::kBytes, 0, "\xFF\xF3"sv, {}, "audio/mpeg"},
    Signature{Match::kBytes, 0, "\xFF\xF1"sv, {}, "audio/aac"},
    Signature{Match::kBytes, 0, "OggS"sv, {}, "audio/ogg"},
    Signature{Match::kBytes, 0, "fLaC"sv, {}, "audio/flac"},
    Signature{Match::kBytes, 0, "MThd"sv, {}, "audio/midi"},
    // Fonts. Browsers accept the legacy WOFF type for both WOFF generations.
    Signature{Match::kBytes, 0, "wOFF\0\1\0\0"sv, {}, "application/font-woff"},
    Signature{Match::kBytes, 0, "wOF2\0\1\0\0"sv, {}, "application/font-woff"},
    Signature{Match::kBytes, 0, "wOFFOTTO"sv, {}, "application/font-woff"},
    Signature{Match::kBytes, 0, "wOF2OTTO"sv, {}, "application/font-woff"},
    Signature{Match::kBytes, 0, "\0\1\0\0\0"sv, {}, "font/ttf"},
    Signature{Match::kBytes, 0, "OTTO"sv, {}, "font/otf"},
    Signature{Match::kBytes, 0, "ttcf"sv, {}, "font/collection"},
    // Documents and e-books.
    Signature{Match::kBytes, 0, "%PDF-"sv, {}, "application/pdf"},
    Signature{Match::kBytes, 0, "%!PS-Adobe-"sv, {}, "application/postscript"},
    Signature{Match::kBytes, 0, "{\\rtf"sv, {}, "application/rtf"},
    Signature{
        Match::kBytes, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, {}, "application/x-ole-storage"},
    Signature{Match::kBytes, 30, "mimetypeapplication/epub+zip"sv, {}, "application/epub+zip"},
    Signature{Match::kBytes,
              30,
              "mimetypeapplication/vnd.oasis.opendocument.text"sv,
              {},
              "application/vnd.oasis.opendocument.text"},
    Signature{Match::kBytes, 60, "BOOKMOBI"sv, {}, "application/x-mobipocket-ebook"},
    Signature{Match::kBytes, 0, "SQLite format 3\0"sv, {}, "application/vnd.sqlite3"},
    // Archives and compressed files.
    Signature{Match::kBytes, 0, "PK\3\4"sv, {}, "application/zip"},
    Signature{Match::kBytes, 0, "PK\5\6"sv, {}, "application/zip"},
    Signature{Match::kBytes, 0, "PK\7\x08"sv, {}, "application/zip"},
    Signature{Match::kBytes, 0, "\x1F\x8B"sv, {}, "application/gzip"},
    Signature{Match::kBytes, 0, "BZh"sv, {}, "application/x-bzip2"},
    Signature{Match::kBytes,
              0,
              "\xFD"
              "7zXZ\0"sv,
              {},
              "application/x-xz"},
    Signature{Match::kBytes, 0, "7z\xBC\xAF\x27\x1C"sv, {}, "application/x-7z-compressed"},
    Signature{Match::kBytes, 0, "Rar!\x1A\x07"sv, {}, "application/vnd.rar"},
    Signature{Match::kBytes, 0, "\x28\xB5\x2F\xFD"sv, {}, "application/zstd"},
    Signature{Match::kBytes, 0, "\x04\x22\x4D\x18"sv, {}, "application/x-lz4"},
    Signature{Match::kBytes, 257, "ustar"sv, {}, "application/x-tar"},
    Signature{Match::kBytes, 0, "MSCF"sv, {}, "application/vnd.ms-cab-compressed"},
    Signature{Match::kBytes, 0, "!<arch>\n"sv, {}, "application/x-archive"},
    // HTML, XML and shell scripts.
    Signature{Match::kHtmlTag, 0, "<!DOCTYPE HTML"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<HTML"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<HEAD"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<SCRIPT"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<IFRAME"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<H1"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<DIV"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<FONT"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<TABLE"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<A"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<STYLE"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<TITLE"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<B"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<BODY"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<BR"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<P"sv, {}, "text/html"},
    Signature{Match::kHtmlTag, 0, "<!--"sv, {}, "text/html"},
    Signature{Match::kText, 0, "<?xml"sv, {}, "text/xml"},
    Signature{Match::kBytes, 0, "#!"sv, {}, "text/x-shellscript"},
};

constexpr bool is_space(unsigned char c) noexcept {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Folds ASCII letters only and does not depend on the locale; "<", "!" and bytes from 0x80 up pass
// through unchanged.
constexpr unsigned char upper(unsigned char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Tests one row. Byte patterns are compared at their fixed offset, while the two text kinds first
// skip any run of white space, so "\n  <html>" is compared from its "<".
bool matches(const Signature& sig, std::span<const unsigned char> bytes) noexcept {
  std::size_t at = sig.offset;
  if (sig.match != Match::kBytes) {
    while (at < bytes.size() && is_space(bytes[at])) ++at;
  }
  // The first test keeps the unsigned subtraction from wrapping when the input ends before the
  // offset. A 100-byte file checked for "ustar" at 257 stops here, and so does empty input for
  // every row, as no pattern is empty.
  if (bytes.size() < at || bytes.size() - at < sig.pattern.size()) return false;
  for (std::size_t i = 0; i < sig.pattern.size(); ++i) {
    const auto want = static_cast<unsigned char>(sig.pattern[i]);
    unsigned char got = bytes[at + i];
    if (sig.match == Match::kHtmlTag) got = upper(got);
    // For "RIFF" rows, bytes 4 to 7 are masked to zero and so equal the pattern's zeros whatever
    // they hold, while the form type in bytes 8 to 11 must match exactly.
    if (!sig.mask.empty()) got = static_cast<unsigned char>(got & sig.mask[i]);
    if (got != want) return false;
  }
  // Without a terminator check short tags would claim longer ones: "<body>" agrees with "<B" but
  // is followed by "o", so that row fails and "<BODY" matches later. Input that ends right after
  // the tag name does not match either.
  if (sig.match == Match::kHtmlTag) {
    const std::size_t end = at + sig.pattern.size();
    return end < bytes.size() && (bytes[end] == ' ' || bytes[end] == '>');
  }
  return true;
}

}  // namespace

// Scans the rows in table order. The returned view refers to a string literal in the table, so it
// stays valid after `bytes` is gone.
std::optional<std::string_view> sniff(std::span<const unsigned char> bytes) noexcept {
  for (const Signature& sig : kSignatures) {
    if (matches(sig, bytes)) return sig.type;
  }
  return std::nullopt;
}

std::string_view extension_type(std::string_view path) noexcept {
  const std::size_t dot = path.rfind('.');
  // Only the last dot counts and slashes are not considered: "a.min.js" gives "js", but
  // "v1.2/readme" gives "2/readme", which is not in the table. A path ending in a dot gives an
  // empty extension, which is not listed either.
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr Row kTable[] = {
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const Row& row : kTable) {
    if (row.ext == ext) return row.type;
  }
  // A page route without an extension, such as "about", ends here and is still shown as a page.
  return "text/html";
}

std::string_view content_type(std::string_view path,
                              std::span<const unsigned char> bytes) noexcept {
  // An SVG file often starts with "<?xml" or a comment, which the signatures would report as
  // "text/xml" or "text/html"; going straight to the extension yields "image/svg+xml". The
  // comparison is exact, so a path ending in ".SVG" is sniffed.
  const bool svg = path.size() >= 4 && path.substr(path.size() - 4) == ".svg";
  if (!svg) {
    // Content outranks the name: PNG bytes stored under "logo.txt" are reported as "image/png".
    // Formats without a signature, such as CSS, JSON or plain JavaScript, normally fall through to
    // the extension.
    if (auto sniffed = sniff(bytes); sniffed && *sniffed != "text/plain") return *sniffed;
  }
  return extension_type(path);
}

}  // namespace fw::assets
