/*
 * Checks content types at two levels: sniff, which looks only at the bytes and may find nothing,
 * and content_type, which combines sniffing with the path's extension. Both tests run a table of
 * inputs and print the escaped bytes of a row that fails. The second table shows the precedence:
 * .svg decides at once, then recognised bytes, then the extension, and text/html when none of
 * these gives a type.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sniff.hpp"

namespace {

using std::string_literals::operator""s;

// The span views the string's own storage, so s must outlive it; a temporary lasts only to the end
// of the calling expression. The length comes from size(), so NUL bytes inside a signature count.
std::span<const unsigned char> span_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(Sniff, NamesTypesFromFirstBytes) {
  struct Case {
    std::string bytes;
    // nullopt means that the bytes match no known signature.
    std::optional<std::string> type;
  };
  // Four bytes of size stand between "RIFF" and the form type. The same prefix serves for WEBP,
  // WAVE and AVI, so only the bytes from offset 8 on tell them apart; an unknown form gives no
  // type.
  const std::string riff = "RIFF\x10\x20\x30\x40"s;
  // Literals with NUL bytes that matter carry the s suffix; without it the string ends at the
  // first NUL. Some are split so that a hex escape doesn't absorb the next letter, as in \x20
  // before "ftyp". The padding sets offsets: 4 bytes of "PK" signature and 26 NULs put "mimetype"
  // at offset 30, and 257 NULs put "ustar" at offset 257. The "wOF2" rows show that the tag alone
  // is not enough, as the four bytes after it also count.
  const Case cases[] = {
      {"<!DOCTYPE html><html>", "text/html"},
      {"<!doctype HTML>", "text/html"},
      {" \t\r\n<html lang=\"fa\">", "text/html"},
      {"<HEAD>", "text/html"},
      {"<script src=x>", "text/html"},
      {"<a href=\"/\">", "text/html"},
      {"<p>", "text/html"},
      {"<br>", "text/html"},
      {"<b>x</b>", "text/html"},
      {"<!-- x -->", "text/html"},
      {"<!-->", "text/html"},
      {"<html", std::nullopt},    // no tag-terminating byte
      {"<htmlx>", std::nullopt},  // "<HTML" must end the tag name
      {"<abbr>", std::nullopt},   // "<A" followed by a letter
      {"<bdi>", std::nullopt},
      {"\f<html>", std::nullopt},  // form feed is not leading white space here
      {"x<html>", std::nullopt},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\">", std::nullopt},
      {"  <?xml version=\"1.0\"?>", "text/xml"},
      {"#!/bin/sh\necho", "text/x-shellscript"},
      {"wOF2\0\1\0\0rest"s, "application/font-woff"},
      {"wOFF\0\1\0\0rest"s, "application/font-woff"},
      {"wOF2\0\2\0\0"s, std::nullopt},
      {"\0\1\0\0\0\x0Crest"s, "font/ttf"},
      {"OTTO\0\x0A"s, "font/otf"},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"GIF89a\1\0", "image/gif"},
      {riff + "WEBPVP8 ", "image/webp"},
      {riff + "WAVEfmt ", "audio/wav"},
      {riff + "AVI LIST", "video/x-msvideo"},
      {riff + "XXXX", std::nullopt},
      {"BM\x36\0\0\0"s, "image/bmp"},
      {"\0\0\1\0\1\0"s, "image/vnd.microsoft.icon"},
      {"\0\0\0\x20"
       "ftypisom"s,
       "video/mp4"},
      {"\0\0\0\x1C"
       "ftypavif"s,
       "image/avif"},
      {"\x1A\x45\xDF\xA3", "video/webm"},
      {"ID3\4\0", "audio/mpeg"},
      {"OggS\0", "audio/ogg"},
      {"%PDF-1.7\n", "application/pdf"},
      {"PK\3\4\x14\0", "application/zip"},
      {"PK\3\4" + std::string(26, '\0') + "mimetypeapplication/epub+zip", "application/epub+zip"},
      {"\x1F\x8B\x08\0", "application/gzip"},
      {"BZh91AY", "application/x-bzip2"},
      {"\xFD"
       "7zXZ\0\0"s,
       "application/x-xz"},
      {"7z\xBC\xAF\x27\x1C\0\4", "application/x-7z-compressed"},
      {"Rar!\x1A\x07\1\0", "application/vnd.rar"},
      {std::string(257, '\0') + "ustar\0"s, "application/x-tar"},
      {"\x7F"
       "ELF\2\1\1"s,
       "application/x-executable"},
      {"MZ\x90\0"s, "application/vnd.microsoft.portable-executable"},
      {"\0asm\1\0\0\0"s, "application/wasm"},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"console.log(1)", std::nullopt},
      {"{\"name\":\"x\"}", std::nullopt},
      {"1:HL[\"/_next/static/css/a.css\"]", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = fw::assets::sniff(span_of(c.bytes));
    // The result is copied into an optional string so that it has the same type as c.type, with
    // nullopt kept as nullopt. Dereferencing happens only when a value is present.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.type)
        << testing::PrintToString(c.bytes);
  }
}

// An extension counts only if its case matches: a.JS falls to text/html, and a.SVG is sniffed like
// other files. A .woff2 file whose bytes are no font also ends at text/html, since that extension
// has no type of its own to fall back on. Recognised bytes override even a known extension, so
// a.txt with a PNG signature is image/png.
TEST(ContentType, SniffsThenFallsBackToTheExtension) {
  struct Case {
    std::string path, bytes, type;
  };
  const std::string html = "<!DOCTYPE html><html>";
  const Case cases[] = {
      {"index.html", html, "text/html"},
      {"missing.js", html, "text/html"},       // sniffing wins over the extension
      {"missing.svg", html, "image/svg+xml"},  // .svg is never sniffed
      {"brand/kelo.svg", "<svg/>", "image/svg+xml"},
      {"a/b.js", "export {}", "text/javascript"},
      {"a.mjs", "export {}", "text/javascript"},
      {"a.css", "body{}", "text/css"},
      {"a.styl", "body", "text/css"},
      {"x/rates/index.txt", "0:[]", "text/plain"},
      {"a.json", "{}", "application/json"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.csv", "a,b", "text/csv"},
      {"a.ico", "no magic", "image/vnd.microsoft.icon"},
      {"a.rtf", "text", "application/rtf"},
      {"a.bin", "text", "application/octet-stream"},
      {"a.mp4", "text", "video/mp4"},
      {"f.woff2", "wOF2\0\1\0\0"s, "application/font-woff"},
      {"f.woff2", "not a font", "text/html"},
      {"manifest.webmanifest", "{\"name\":\"k\"}", "text/html"},
      {"a.JS", "x", "text/html"},  // extensions are case-sensitive
      {"a.SVG", html, "text/html"},
      {"js", "x", "text/javascript"},  // no dot: the whole path is the extension
      {"a.b/c", "x", "text/html"},
      {"noext", "x", "text/html"},
      {"a.txt", "\x89PNG\r\n\x1A\n", "image/png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fw::assets::content_type(c.path, span_of(c.bytes)), c.type)
        << c.path << " " << testing::PrintToString(c.bytes);
  }
}

}  // namespace
