// Shell-style wildcard patterns for window and webview labels.

#include <cstddef>
#include <utility>

#include "framework/acl.hpp"
#include "utf8.hpp"

namespace fw::acl {
namespace {

// End of the bracket expression that opens at `open` (the position of its "]"), or npos.
std::size_t bracket_end(std::string_view text, std::size_t open) {
  // The search for "]" starts after an optional "!" or "^" and one leading "]", so "[]a]" ends at
  // offset 3 while "[]" has no end.
  std::size_t i = open + 1;
  if (i < text.size() && (text[i] == '!' || text[i] == '^')) ++i;
  if (i < text.size() && text[i] == ']') ++i;  // a leading "]" is a member
  const std::size_t close = text.find(']', i);
  return close;
}

}  // namespace

// Compiles the text into the tokens that matches() walks. Text without "*", "?" or "[" gets no
// tokens and is compared whole. A "[" with no closing "]" becomes an ordinary character here;
// problem() is what reports it.
Pattern::Pattern(std::string text) : text_(std::move(text)) {
  const std::string_view t = text_;
  literal_ = t.find_first_of("*?[") == std::string_view::npos;
  if (literal_) return;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '*') {
      ++i;
      // Adjacent stars collapse into one, since "**" accepts the same labels as "*".
      if (tokens_.empty() || tokens_.back().kind != Kind::star) tokens_.push_back({Kind::star});
    } else if (c == '?') {
      ++i;
      tokens_.push_back({Kind::any});
    } else if (c == '[' && bracket_end(t, i) != std::string_view::npos) {
      const std::size_t close = bracket_end(t, i);
      Token token{Kind::set};
      // All sets of a pattern share ranges_; a token refers to its part by start index and count,
      // which stay valid when the vector grows.
      token.first_range = static_cast<std::uint32_t>(ranges_.size());
      std::size_t j = i + 1;
      if (t[j] == '!' || t[j] == '^') {
        token.negated = true;
        ++j;
      }
      while (j < close) {
        const std::uint32_t low = detail::next_char(t, j);
        std::uint32_t high = low;
        // A "-" forms a range only when another member follows it before the "]": "[a-c]" stores
        // one range, while "[a-]" stores "a" and "-" as two single members.
        if (j + 1 < close && t[j] == '-') {
          ++j;
          high = detail::next_char(t, j);
        }
        ranges_.push_back({low, high});
      }
      token.range_count = static_cast<std::uint32_t>(ranges_.size()) - token.first_range;
      tokens_.push_back(token);
      i = close + 1;
    } else {
      tokens_.push_back({Kind::literal, false, detail::next_char(t, i)});
    }
  }
}

std::optional<std::string> Pattern::problem(std::string_view text) {
  for (std::size_t i = text.find('['); i != std::string_view::npos; i = text.find('[', i)) {
    const std::size_t close = bracket_end(text, i);
    if (close == std::string_view::npos) {
      return "\"[\" at offset " + std::to_string(i) + " has no closing \"]\"";
    }
    // Resuming after the "]" keeps a "[" inside a set from being taken for a new opening.
    i = close + 1;
  }
  return std::nullopt;
}

bool Pattern::token_matches(const Token& token, std::uint32_t ch) const {
  switch (token.kind) {
    case Kind::literal:
      return token.ch == ch;
    case Kind::any:
      return true;
    case Kind::set: {
      bool in = false;
      for (std::uint32_t r = 0; r < token.range_count && !in; ++r) {
        const Range& range = ranges_[token.first_range + r];
        in = range.low <= ch && ch <= range.high;
      }
      return in != token.negated;
    }
    // matches() consumes stars itself before it calls this, so this case only completes the
    // switch.
    case Kind::star:
      break;
  }
  return false;
}

bool Pattern::matches(std::string_view label) const {
  if (literal_) return label == text_;
  // Greedy scan that returns to the last star on a mismatch: linear in practice, never
  // exponential, since only the most recent star needs revisiting.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t p = 0;
  std::size_t s = 0;
  std::size_t star_p = none;
  std::size_t star_s = 0;
  while (s < label.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Kind::star) {
      // Remembers the token after the star and the label position reached; at first the star takes
      // no characters.
      star_p = ++p;
      star_s = s;
      continue;
    }
    if (p < tokens_.size()) {
      std::size_t next = s;
      if (token_matches(tokens_[p], detail::next_char(label, next))) {
        ++p;
        s = next;
        continue;
      }
    }
    if (star_p == none) return false;
    // The star takes one more character and matching restarts just after it. With "a*bc" on
    // "abbc", "c" fails on the second "b", the star takes the first "b", and "bc" then fits the
    // rest.
    detail::next_char(label, star_s);
    s = star_s;
    p = star_p;
  }
  while (p < tokens_.size() && tokens_[p].kind == Kind::star) ++p;
  // The label is used up, so it matches only if nothing but stars was left in the pattern.
  return p == tokens_.size();
}

}  // namespace fw::acl
