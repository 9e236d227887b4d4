/*
 * Makes up the files that the asset benchmarks pack: script-like text, HTML pages with Persian
 * words, and font-like noise. The variation comes from Lcg generators with fixed seeds, so each
 * run works on the same bytes and timings can be compared. real_sized_build() puts the pieces
 * together into one list of keys and contents.
 */
#pragma once
// Deterministic stand-ins for a real web build: text that compresses like minified scripts and
// pages, and incompressible font bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "table_builder.hpp"

namespace kelo_bench {

// A linear congruential generator: the state wraps modulo 2^64 through unsigned arithmetic, and
// equal seeds give equal sequences.
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : x_(seed) {}
  std::uint32_t next() {
    x_ = x_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // With a power-of-two modulus the low bits repeat after short periods, so the upper 31 are
    // returned, giving values from 0 to 2^31 - 1.
    return static_cast<std::uint32_t>(x_ >> 33);
  }

 private:
  std::uint64_t x_;
};

// Returns exactly size bytes: tokens are added until the length is reached, then the last one is
// cut if it runs over.
inline std::string script_text(std::size_t size, std::uint64_t seed) {
  static const char* const kWords[] = {"function",   "return",
                                       "const",      "let",
                                       "var",        "this",
                                       "null",       "undefined",
                                       "=>",         "==",
                                       "!==",        "&&",
                                       "||",         "(",
                                       ")",          "{",
                                       "}",          "[",
                                       "]",          ";",
                                       ",",          ".",
                                       "e",          "t",
                                       "n",          "r",
                                       "push",       "length",
                                       "prototype",  "createElement",
                                       "children",   "props",
                                       "useState",   "Object.assign",
                                       "Symbol.for", "\"react.element\"",
                                       "0",          "1",
                                       "void 0",     "typeof"};
  Lcg rng(seed);
  std::string out;
  // The loop can overshoot by less than one token and a space, which the extra 32 bytes cover, so
  // the string never reallocates.
  out.reserve(size + 32);
  while (out.size() < size) {
    const std::uint32_t r = rng.next();
    // One draw settles everything. 35 divides by 7 and by 5, giving "x35" and a space; 36 divides
    // by neither and picks word 36 of the 40, "0".
    if (r % 7 == 0) {
      out += "x" + std::to_string(r % 9973);  // identifiers keep it from being too regular
    } else {
      out += kWords[r % (sizeof kWords / sizeof kWords[0])];
    }
    if (r % 5 == 0) out += ' ';
  }
  out.resize(size);
  return out;
}

// Unlike script_text, the result runs a little past size: the closing tags come after the loop and
// nothing is cut, since a cut by bytes could split a multi-byte Persian letter.
inline std::string page_text(std::size_t size, std::uint64_t seed) {
  std::string out = "<!DOCTYPE html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">";
  out += "<title>کلو آژانس و تاکسی\u200cتلفنی</title></head><body><div id=\"app\">";
  Lcg rng(seed);
  static const char* const kWords[] = {"<div class=\"row\">",
                                       "</div>",
                                       "<span>",
                                       "</span>",
                                       "سفر",
                                       "راننده",
                                       "مبلغ",
                                       "ریال",
                                       "تاریخ",
                                       "<script>",
                                       "self.__next_f.push([1,\"",
                                       "\"])</script>"};
  while (out.size() < size) {
    const std::uint32_t r = rng.next();
    out += kWords[r % (sizeof kWords / sizeof kWords[0])];
    // A draw of 123456 gives word 0 and, being a multiple of 3, the number 23456 after it.
    if (r % 3 == 0) out += std::to_string(r % 100000);
  }
  out += "</div></body></html>\n";
  return out;
}

inline std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed) {
  Lcg rng(seed);
  std::vector<std::uint8_t> out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng.next());
  // Starts the buffer with the wOF2 signature, as WOFF2 files do. A shorter buffer stays fully
  // random, because the copy would run past its end.
  if (size >= 8) {
    const std::uint8_t magic[] = {'w', 'O', 'F', '2', 0, 1, 0, 0};
    std::copy(std::begin(magic), std::end(magic), out.begin());
  }
  return out;
}

inline std::vector<std::uint8_t> to_bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// 781 files, about 11 MB decompressed, in the proportions of the real build.
inline std::vector<assetgen::InputFile> real_sized_build() {
  std::vector<assetgen::InputFile> files;
  // One generator supplies the sizes for all the loops in turn, so changing a count or adding a
  // draw changes the size of every randomly sized file that follows.
  Lcg sizes(42);
  for (int i = 0; i < 282; ++i) {
    // The first script is fixed at 500,000 bytes and takes no draw; the others range from 2,000 to
    // 47,999.
    const std::size_t size = i == 0 ? 500000 : 2000 + sizes.next() % 46000;
    // Content seeds start at 100, 1000, 5000 and 9000 in the four loops. These ranges don't
    // overlap, so no two files made in the loops share a seed.
    files.push_back({"/_next/static/chunks/app/(app)/c" + std::to_string(i) + ".js",
                     to_bytes(script_text(size, 100 + static_cast<unsigned>(i)))});
  }
  for (int i = 0; i < 238; ++i) {
    files.push_back(
        {"/r" + std::to_string(i) + "/index.html",
         to_bytes(page_text(6000 + sizes.next() % 4000, 1000u + static_cast<unsigned>(i)))});
  }
  for (int i = 0; i < 236; ++i) {
    files.push_back(
        {"/r" + std::to_string(i) + "/index.txt",
         to_bytes(script_text(2000 + sizes.next() % 4000, 5000u + static_cast<unsigned>(i)))});
  }
  for (int i = 0; i < 21; ++i) {
    files.push_back({"/_next/static/media/f" + std::to_string(i) + ".woff2",
                     random_bytes(30000 + sizes.next() % 20000, 9000u + static_cast<unsigned>(i))});
  }
  // The last four files complete the count: 282 + 238 + 236 + 21 + 4 = 781.
  files.push_back({"/_next/static/css/a.css", to_bytes(script_text(40000, 7))});
  files.push_back({"/_next/static/css/b.css", to_bytes(script_text(8000, 8))});
  files.push_back({"/manifest.webmanifest", to_bytes("{\"name\":\"kelo\"}")});
  files.push_back({"/brand/kelo.svg", to_bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")});
  return files;
}

}  // namespace kelo_bench
