#pragma once
// The compiled-in permission tables and the check of every page call.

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

bool is_local(std::string_view url, const AppOrigin& origin);

// A shell-style wildcard pattern ("*", "?", "[...]"), compiled once.
class Pattern {
 public:
  explicit Pattern(std::string text);
  bool matches(std::string_view label) const;
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
  bool literal_ = true;  // no wildcard: plain comparison
};

struct Entry {
  bool local = true;        // execution context: local, or remote with `remote_url`
  std::string remote_url;   // URL pattern of a remote context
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
