// A page call from the text the bridge posts to its answer: message parsing, base64 bodies,
// the permission check and routing to a module or to the device commands.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "dispatch.hpp"
#include "framework/acl.hpp"
#include "ipc/base64.hpp"
#include "ipc/message.hpp"
#include "ipc/router.hpp"
#include "require.hpp"

namespace {

using kelo::fuzz::require;

constexpr std::string_view key = "0123456789abcdef0123456789abcdef";
constexpr fw::acl::AppOrigin origin{"kelo", "localhost", ""};

// Each group of up to three bytes fills 24 bits and gives four characters. A group of `n` bytes
// yields `n` + 1 letters and then "=": "M" is 0x4D0000, whose top sextets are 19 and 16, so the
// text is "TQ==".
std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      // The shift happens for missing bytes too, which keeps the real ones at the top of the 24
      // bits with zeros below.
      group <<= 8;
      if (k < n) group |= static_cast<unsigned char>(bytes[i + k]);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

// A module that answers one command of its own.
class EchoModule final : public fw::ipc::Module {
 public:
  std::string_view name() const override { return "echo"; }
  // A false result must come without a response, because the router still owes that call its one
  // answer; a true result means the response has been given.
  bool handle(fw::ipc::ModuleCall& call) override {
    if (call.command != "say") return false;
    call.request.respond(fw::answer_ok("null"));
    return true;
  }
};

// The tables are built on the first call and shared by all later inputs, so nothing may depend on
// changing them.
const fw::acl::Tables& tables() {
  static const fw::acl::Tables built = fw::acl::build_tables();
  return built;
}

// Builds a well-formed call from parts; it must read back as exactly those parts.
void check_well_formed(FuzzedDataProvider& in) {
  const bool bytes = in.ConsumeBool();
  const std::string command = in.ConsumeRandomLengthString(128);
  const std::string body = in.ConsumeRemainingBytesAsString();
  std::string name;
  try {
    // dump() is the step that throws when the command is not valid UTF-8.
    name = nlohmann::json(command).dump();
  } catch (const nlohmann::json::exception&) {
    return;  // not UTF-8: the bridge cannot send it as a JSON string
  }
  // The body goes in as it is, even when it is not JSON under "j": parse_message has to hand it on
  // unchanged and leave judging it to the decoders.
  const std::string text =
      std::string(key) + (bytes ? "b" : "j") + name + (bytes ? base64(body) : body);
  const fw::ipc::Message m = fw::ipc::parse_message(text, key);
  require(m.status == fw::ipc::MessageStatus::ok, "a call the bridge would write is read");
  require(m.command == command && m.body == body &&
              m.kind == (bytes ? fw::BodyKind::bytes : fw::BodyKind::json),
          "the call reads back as its parts");
}

void check_text(bool local_page, std::string_view text) {
  const auto decoded = fw::ipc::base64_decode(text);
  // Encoding again must give the very same text, so spare bits have to be zero: "TR==" would give
  // the same byte as "TQ==" and must be refused.
  if (decoded) require(base64(*decoded) == text, "base64 is read only in its one spelling");

  const fw::ipc::Message m = fw::ipc::parse_message(text, key);
  // The test works in both directions. A text shorter than the key gives a shorter substring,
  // which differs from the key and so must be dropped too.
  require((m.status == fw::ipc::MessageStatus::dropped) == (text.substr(0, key.size()) != key),
          "exactly the calls without the key are dropped");
  if (m.status != fw::ipc::MessageStatus::ok) return;
  if (m.kind == fw::BodyKind::json) {
    // The extra one skips the kind letter after the key. Taking the body's length off the end then
    // leaves the command's JSON string: from `"say"{}` with the body `{}` there remains `"say"`.
    const std::string_view rest = text.substr(key.size() + 1);
    require(rest.size() >= m.body.size() && rest.substr(rest.size() - m.body.size()) == m.body,
            "a JSON body is the text after the command, unchanged");
    const auto name =
        nlohmann::json::parse(rest.substr(0, rest.size() - m.body.size()), nullptr, false);
    require(name.is_string() && name.get<std::string>() == m.command,
            "the command is the JSON string before the body");
  }

  int body_runs = 0;
  kelo::CommandBodies bodies{
      [&]() -> kelo::Outcome<std::vector<kelo::PrinterInfo>> {
        ++body_runs;
        return std::vector<kelo::PrinterInfo>{};
      },
      [&](std::string_view, std::string_view, std::span<const std::uint8_t>) {
        ++body_runs;
        return kelo::Outcome<std::monostate>(std::monostate{});
      },
      [&](std::string_view, std::uint32_t) {
        ++body_runs;
        return kelo::Outcome<std::string>(std::string("1 kg"));
      },
  };
  // The router is given the permission check, the device command dispatcher and one module, so a
  // call may be refused, handled by either or known to none; in each case exactly one answer must
  // come out.
  fw::ipc::Router router(
      [](std::string_view command, const fw::acl::CallSite& site) {
        return fw::acl::check(tables(), command, site, origin);
      },
      [&](fw::InvokeRequest& request) { return kelo::dispatch_command(request, bodies); });
  router.add(std::make_shared<EchoModule>());

  const std::string url =
      local_page ? "kelo://localhost/index.html" : "http://127.0.0.1:8123/index.html";
  const fw::acl::CallSite site{"main", "main", url};
  std::vector<fw::InvokeAnswer> answers;
  fw::InvokeRequest request{m.command, m.kind, m.body,
                            [&](fw::InvokeAnswer a) { answers.push_back(std::move(a)); }};
  router.dispatch(request, site);
  require(answers.size() == 1, "every call is answered once");
  const std::string answer = fw::ipc::encode_answer(answers.front());
  require(!answer.empty() && answer[0] == (answers.front().ok ? 'o' : 'e'),
          "the answer text opens with its outcome");
  if (answers.front().ok) require(nlohmann::json::accept(answer.substr(1)), "a value is JSON");
  if (!local_page) {
    // This holds for every command, even unknown ones and those of EchoModule, so the refusal may
    // not reveal which commands exist.
    require(body_runs == 0 && !answers.front().ok, "another origin's page reaches nothing");
    require(answers.front().payload == "Command " + m.command + " not allowed by ACL",
            "another origin's page is refused by name");
  }
}

}  // namespace

// The first byte: bit 0 for a call from our own page, bit 1 to build a well-formed call from
// the rest instead of reading the rest as the posted text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // When bit 1 is set, bit 0 plays no part, since check_well_formed only parses and never routes
  // the call.
  if ((data[0] & 2u) != 0) {
    FuzzedDataProvider in(data + 1, size - 1);
    check_well_formed(in);
    return 0;
  }
  check_text((data[0] & 1u) != 0,
             std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
