// The path module: base directories of this user and application, and path-string helpers.
#include <array>

#include "modules/args.hpp"
#include "modules/builtin.hpp"
#include "modules/path_strings.hpp"
#include "modules/shapes.hpp"

namespace fw::modules {
namespace {

// One row turns a page's directory name into path parts: the host's base, then the application
// identifier when per_app is set, then the tail. With the identifier "org.demo" and a data
// directory of "/d", "appLog" becomes "/d/org.demo/logs".
struct DirectoryRule {
  std::string_view page_name;  // as the page names it
  std::string_view base;       // the host's base directory
  bool per_app;                // below it, a directory named by the application identifier
  std::string_view tail;       // then this
};

// The size is written out, so an extra row does not compile, while a removed row leaves an empty
// one at the end that would match an empty directory name. Change the number together with the
// rows.
constexpr std::array<DirectoryRule, 23> rules{{
    {"audio", "music", false, ""},        {"cache", "cache", false, ""},
    {"config", "config", false, ""},      {"data", "data", false, ""},
    {"localData", "data", false, ""},     {"document", "documents", false, ""},
    {"download", "downloads", false, ""}, {"picture", "pictures", false, ""},
    {"public", "public", false, ""},      {"video", "videos", false, ""},
    {"desktop", "desktop", false, ""},    {"template", "templates", false, ""},
    {"home", "home", false, ""},          {"temp", "temp", false, ""},
    {"runtime", "runtime", false, ""},    {"executable", "executable_dir", false, ""},
    {"font", "data", false, "fonts"},     {"resource", "resources", false, ""},
    {"appConfig", "config", true, ""},    {"appData", "data", true, ""},
    {"appLocalData", "data", true, ""},   {"appCache", "cache", true, ""},
    {"appLog", "data", true, "logs"},
}};

class PathModule : public ipc::Module {
 public:
  PathModule(Host& host, std::string identifier) : host_(host), id_(std::move(identifier)) {}
  std::string_view name() const override { return "path"; }

  // True means the command belongs to this module, false that it does not. When reading an
  // argument yields nothing, the handler returns true at once and sends no response from here.
  bool handle(ipc::ModuleCall& call) override {
    const std::string_view cmd = call.command;
    auto ok = [&](const nlohmann::json& v) { call.request.respond(answer_ok(dump(v))); };
    Args args(call);
    if (cmd == "resolve_directory") {
      auto dir = args.string("directory");
      if (!dir) return true;
      // Two optionals are nested here: the outer one is empty when the argument could not be read,
      // the inner one when the page gave no path.
      auto sub = args.optional_string("path");
      if (!sub) return true;
      const DirectoryRule* rule = nullptr;
      for (const auto& r : rules)
        if (r.page_name == *dir) rule = &r;
      if (!rule) {
        call.request.respond(
            answer_error(invalid_args_text("directory", cmd, "unknown base directory " + *dir)));
        return true;
      }
      // The host may have no such directory. The error then uses the page's own name for it, not
      // the host's, since the two can differ, as with "video" and "videos".
      auto base = host_.base_directory(rule->base);
      if (!base) {
        call.request.respond(
            answer_error("the " + *dir + " directory is not known on this system"));
        return true;
      }
      // The order matters, because resolve_paths reads the parts from the right and puts each in
      // front of what it has so far. The current directory counts only if no part is absolute.
      std::vector<std::string> parts{*base};
      if (rule->per_app) parts.push_back(id_);
      if (!rule->tail.empty()) parts.emplace_back(rule->tail);
      if (*sub && !(*sub)->empty()) parts.push_back(**sub);
      ok(resolve_paths(parts, host_.current_directory()));
      return true;
    }
    if (cmd == "resolve" || cmd == "join") {
      auto paths = args.strings("paths");
      if (!paths) return true;
      // Join keeps a relative path relative, while resolve completes it: "a" and "b" give "a/b"
      // or, in "/w", "/w/a/b".
      ok(cmd == "join" ? join_paths(*paths) : resolve_paths(*paths, host_.current_directory()));
      return true;
    }
    if (cmd == "normalize" || cmd == "dirname" || cmd == "extname" || cmd == "basename" ||
        cmd == "is_absolute") {
      auto path = args.string("path");
      if (!path) return true;
      if (cmd == "normalize") {
        ok(normalize_path(*path));
      } else if (cmd == "dirname") {
        ok(path_dirname(*path));
      } else if (cmd == "extname") {
        ok(path_extname(*path));
      } else if (cmd == "is_absolute") {
        ok(path_is_absolute(*path));
      } else {
        // Only basename is left of the five names tested above, so the extra argument is read here
        // alone. An absent one becomes empty text, which cuts nothing off.
        auto ext = args.optional_string("ext");
        if (!ext) return true;
        ok(path_basename(*path, ext->value_or("")));
      }
      return true;
    }
    return false;
  }

 private:
  Host& host_;
  std::string id_;
};

}  // namespace

std::shared_ptr<ipc::Module> make_path_module(Host& host, std::string identifier) {
  return std::make_shared<PathModule>(host, std::move(identifier));
}

}  // namespace fw::modules
