#pragma once
// The compiled-in permission tables and the check of every page call.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::acl {

// Who is calling, as the engine reports it; never taken from what the page sends.
struct CallSite {
  std::string_view window_label;
  std::string_view webview_label;
  std::string_view url;  // URL of the calling page
};

// The application's own origin: its scheme and host. On Linux "kelo" + "localhost"; on
// Windows the plain form "http" + "kelo.localhost" (its secure form "https" counts too).
struct AppOrigin {
  std::string_view scheme;
  std::string_view host;
  std::string_view secure_scheme;  // empty when the origin has no secure form
};

// True when the URL's scheme and host are the origin's (plain or secure form) and its
// authority holds nothing else: no userinfo, no port, exact case. A "blob:" URL counts as its
// inner URL (one level), as the engine gives a blob its creator's origin.
bool is_local(std::string_view url, const AppOrigin& origin);

// The platform's internal command that fetches channel data; it passes the check for local
// pages without a look-up.
inline constexpr std::string_view fetch_channel_data_command = "plugin:__fw|fetch_channel_data";

// A shell-style wildcard pattern ("*", "?", "[...]", "[!...]"), compiled once. Matching works
// on UTF-8 characters; there is no escape character ("[*]" matches a star). A "[" without
// its "]" stands for itself.
class Pattern {
 public:
  explicit Pattern(std::string text);
  bool matches(std::string_view label) const;
  const std::string& text() const noexcept { return text_; }

  // Why `text` is not a well-formed pattern (a "[" without "]"), or nullopt when it is.
  static std::optional<std::string> problem(std::string_view text);

 private:
  enum class Kind : std::uint8_t { literal, any, star, set };
  struct Token {
    Kind kind = Kind::literal;
    bool negated = false;
    std::uint32_t ch = 0;           // literal: the character
    std::uint32_t first_range = 0;  // set: its ranges in ranges_
    std::uint32_t range_count = 0;
  };
  struct Range {
    std::uint32_t low;
    std::uint32_t high;
  };
  bool token_matches(const Token& token, std::uint32_t ch) const;

  std::string text_;
  bool literal_ = true;  // no wildcard: plain comparison
  std::vector<Token> tokens_;
  std::vector<Range> ranges_;
};

struct Entry {
  bool local = true;                  // execution context: local, or remote with `remote_url`
  std::optional<Pattern> remote_url;  // URL pattern of a remote context
  std::vector<Pattern> windows;
  std::vector<Pattern> webviews;
  std::optional<std::size_t> scope;  // index of a command scope; none in this build
};

using CommandTable = std::map<std::string, std::vector<Entry>, std::less<>>;

struct Tables {
  CommandTable allowed;
  CommandTable denied;
  bool app_command_lookup = false;  // look application commands up too (off)
};

// The tables resolved at build time from the catalogues and the main window's grant.
Tables build_tables();

// Refusal text ("Command {} not allowed by ACL") when refused; nullopt when the call may pass.
std::optional<std::string> check(const Tables& tables, std::string_view command,
                                 const CallSite& site, const AppOrigin& origin);

}  // namespace fw::acl
