// Label patterns: any pattern text on any label, against a plain dynamic-programming matcher.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "framework/acl.hpp"
#include "require.hpp"
#include "utf8.hpp"

namespace {

using fw::acl::detail::next_char;
using kelo::fuzz::require;

// The loop header has no step because next_char moves `i` past the character it reads: `i` counts
// bytes while the output counts characters.
std::vector<std::uint32_t> chars(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) out.push_back(next_char(s, i));
  return out;
}

// One element of a pattern: a star, one character from `set` (negated or not), or any one.
struct Element {
  enum class Kind { star, any, set } kind = Kind::set;
  bool negated = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> set;

  // Stars never get here, as reference_match handles them itself. With an empty `set` a plain
  // element takes nothing and a negated one takes every character.
  bool takes(std::uint32_t c) const {
    if (kind == Kind::any) return true;
    bool in = false;
    for (const auto& [low, high] : set) in = in || (low <= c && c <= high);
    return in != negated;
  }
};

// The shell's reading: "*", "?", "[...]" with "!" or "^" negating and a leading "]" as a
// member, ranges "a-z"; a "[" that has no "]" is the character "[".
std::vector<Element> elements(std::string_view t) {
  std::vector<Element> out;
  std::size_t i = 0;
  while (i < t.size()) {
    Element e;
    if (t[i] == '*') {
      e.kind = Element::Kind::star;
      ++i;
    } else if (t[i] == '?') {
      e.kind = Element::Kind::any;
      ++i;
    } else if (t[i] == '[') {
      std::size_t j = i + 1;
      if (j < t.size() && (t[j] == '!' || t[j] == '^')) {
        e.negated = true;
        ++j;
      }
      // `members` keeps the position before a leading "]" is stepped over, so the search for the
      // end starts after it while the bracket still counts as a member: in "[]a]" `members` is 1,
      // `close` is 3 and the set is "]" and "a".
      const std::size_t members = j;
      if (j < t.size() && t[j] == ']') ++j;
      const std::size_t close = t.find(']', j);
      if (close == std::string_view::npos) {
        // In "[!a" the "!" has already set `negated` when the missing "]" shows, so it is cleared.
        // `i` moves by one only, and "!" and "a" are then read as elements of their own.
        e.negated = false;
        e.set.push_back({'[', '['});
        ++i;
      } else {
        std::size_t k = members;
        while (k < close) {
          const std::uint32_t low = next_char(t, k);
          std::uint32_t high = low;
          // A "-" right before the end is a member: in "[a-]" `k` is 2 and `close` 3, so no range
          // is made and the next round takes "-". A reversed range such as "z-a" is stored but no
          // character fits it.
          if (k + 1 < close && t[k] == '-') {
            ++k;
            high = next_char(t, k);
          }
          e.set.push_back({low, high});
        }
        i = close + 1;
      }
    } else {
      const std::uint32_t c = next_char(t, i);
      e.set.push_back({c, c});
    }
    out.push_back(std::move(e));
  }
  return out;
}

bool reference_match(const std::vector<Element>& p, const std::vector<std::uint32_t>& s) {
  // reach[j]: the first i pattern elements can take the first j characters.
  std::vector<char> reach(s.size() + 1, 0);
  reach[0] = 1;
  for (const Element& e : p) {
    std::vector<char> next(s.size() + 1, 0);
    for (std::size_t j = 0; j <= s.size(); ++j) {
      if (e.kind == Element::Kind::star) {
        // A star reads the row being filled, so it can take any number of characters; other
        // elements read the previous row and take exactly one. For "a*" on "abc" the rows go 1000,
        // 0100, 0111, and the last entry gives the match.
        next[j] = reach[j] || (j > 0 && next[j - 1]);
      } else {
        next[j] = j > 0 && reach[j - 1] && e.takes(s[j - 1]);
      }
    }
    reach = std::move(next);
  }
  return reach[s.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string pattern = in.ConsumeRandomLengthString(512);
  const std::string label = in.ConsumeRemainingBytesAsString();

  const fw::acl::Pattern compiled(pattern);
  require(compiled.text() == pattern, "the pattern keeps its text");
  const bool matched = compiled.matches(label);
  require(matched == reference_match(elements(pattern), chars(label)),
          "the pattern matches as the plain matcher does");
  if (pattern.find_first_of("*?[") == std::string::npos) {
    require(matched == (pattern == label), "a pattern without wildcards is a plain comparison");
  }
  (void)fw::acl::Pattern::problem(pattern);
  return 0;
}
