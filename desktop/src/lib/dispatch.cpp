/*
 * Routes a request by its command name, decodes the arguments where the command takes them, runs
 * the matching body and sends back its result as JSON text or an error. Each branch that matches
 * responds exactly once before returning true.
 */
#include "dispatch.hpp"

#include <nlohmann/json.hpp>

#include "args.hpp"

namespace kelo {
namespace {

// The converter runs only for a value; an error text is moved into the answer as it stands.
template <class T, class ToJson>
fw::InvokeAnswer answer(Outcome<T>&& outcome, ToJson&& to_json_text) {
  if (auto* error = std::get_if<ErrorText>(&outcome))
    return fw::answer_error(std::move(error->text));
  return fw::answer_ok(to_json_text(std::get<T>(outcome)));
}

// Invalid UTF-8 is replaced with U+FFFD, where the default handler would make dump throw.
std::string json_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool dispatch_command(fw::InvokeRequest& request, const CommandBodies& bodies) {
  const std::string_view name = request.command;
  if (name == "list_printers") {
    request.respond(answer(bodies.list_printers(),
                           [](const std::vector<PrinterInfo>& list) { return to_json(list); }));
    return true;
  }
  if (name == "print_raw") {
    auto args = decode_print_raw_args(request.kind, request.body);
    if (auto* error = std::get_if<ErrorText>(&args)) {
      request.respond(fw::answer_error(std::move(error->text)));
      return true;
    }
    const auto& a = std::get<PrintRawArgs>(args);
    // The body gets views into args, which stay valid because args outlives the call. Success
    // carries no value, so the page gets the JSON null.
    request.respond(answer(bodies.print_raw(a.kind, a.address, a.data),
                           [](std::monostate) { return std::string("null"); }));
    return true;
  }
  if (name == "read_scale") {
    auto args = decode_read_scale_args(request.kind, request.body);
    if (auto* error = std::get_if<ErrorText>(&args)) {
      request.respond(fw::answer_error(std::move(error->text)));
      return true;
    }
    const auto& a = std::get<ReadScaleArgs>(args);
    request.respond(answer(bodies.read_scale(a.port, a.baud), json_string));
    return true;
  }
  return false;
}

}  // namespace kelo
