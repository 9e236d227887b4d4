/*
 * Keeps one list of listeners for all webviews and sends emitted events to those that match.
 * listen adds an entry under a fresh id, while unlisten and forget_webview take entries out. emit
 * and emit_to answer the caller and then run deliver(), differing in the test that picks the
 * listeners. The host carries each delivery to the webview that listened.
 */
#include "modules/event.hpp"

#include "modules/args.hpp"
#include "modules/shapes.hpp"

namespace fw::modules {

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Plain ranges keep the test to ASCII whatever the locale: "file:saved/1" passes, "a b" and
    // "é" fail.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

namespace {

constexpr const char* bad_name =
    "event names hold only letters, digits, `-`, `/`, `:` and `_`, and at least one of them";

// An empty result means the call is already answered, either by the getter or here for a bad name.
std::optional<std::string> event_arg(Args& args, ipc::ModuleCall& call) {
  auto event = args.string("event");
  if (!event) return std::nullopt;
  if (!valid_event_name(*event)) {
    call.request.respond(answer_error(invalid_args_text("event", call.command, bad_name)));
    return std::nullopt;
  }
  return event;
}

}  // namespace

void EventModule::forget_webview(std::string_view webview_label) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview_label; });
}

// wanted is called only for listeners of the same event name, and only before the first delivery,
// so it may refer to the caller's locals.
void EventModule::deliver(const std::string& event, const nlohmann::json& payload,
                          const std::function<bool(const Listener&)>& wanted) {
  // Copy first: a delivery may not change the list, but a host may call back into us.
  std::vector<Listener> targets;
  for (const auto& l : listeners_)
    if (l.event == event && wanted(l)) targets.push_back(l);
  for (const auto& l : targets) {
    nlohmann::json e = {{"event", event}, {"id", l.id}, {"payload", payload}};
    host_.deliver_event(l.webview, l.handler, dump(e));
  }
}

bool EventModule::handle(ipc::ModuleCall& call) {
  const std::string_view cmd = call.command;
  // Parsing here answers nothing, so an unknown command can still return false with the call
  // unanswered.
  Args args(call);
  if (cmd == "listen") {
    auto event = event_arg(args, call);
    if (!event) return true;
    auto handler = args.u64("handler");
    if (!handler) return true;
    // The id is taken only after both arguments pass, so a refused listen uses none up. As decimal
    // text it is already valid JSON for the answer.
    const std::uint64_t id = next_id_++;
    listeners_.push_back({id, *event, std::string(call.site.webview_label),
                          std::string(call.site.window_label), *handler});
    call.request.respond(answer_ok(std::to_string(id)));
    return true;
  }
  if (cmd == "unlisten") {
    auto event = event_arg(args, call);
    if (!event) return true;
    auto id = args.u64("eventId");
    if (!id) return true;
    // Both id and event must match; when nothing does, the answer is still null.
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == *id && l.event == *event; });
    call.request.respond(answer_ok("null"));
    return true;
  }
  if (cmd == "emit") {
    auto event = event_arg(args, call);
    if (!event) return true;
    // Answer first, so the caller's own answer comes before the deliveries it caused.
    const nlohmann::json payload = args.value_or_null("payload");
    call.request.respond(answer_ok("null"));
    deliver(*event, payload, [](const Listener&) { return true; });
    return true;
  }
  if (cmd == "emit_to") {
    auto event = event_arg(args, call);
    if (!event) return true;
    auto target = args.value("target");
    if (!target) return true;
    // A bare string target is a label matched against webview and window alike; an object names
    // its kind, and only Any goes without a label.
    std::string kind = "AnyLabel";
    std::string label;
    if (target->is_string()) {
      label = target->get<std::string>();
    } else if (target->is_object() && target->contains("kind") && (*target)["kind"].is_string()) {
      kind = (*target)["kind"].get<std::string>();
      if (kind != "Any") {
        auto it = target->find("label");
        if (it == target->end() || !it->is_string()) {
          call.request.respond(answer_error(
              invalid_args_text("target", cmd, "a target of kind " + kind + " needs a label")));
          return true;
        }
        label = it->get<std::string>();
      }
    } else {
      call.request.respond(answer_error(invalid_args_text(
          "target", cmd,
          "invalid type: " + describe_json(*target) + ", expected a label or {kind, label}")));
      return true;
    }
    // The tests hold label by reference, which works because deliver() has finished with them
    // before this branch returns.
    std::function<bool(const Listener&)> wanted;
    if (kind == "Any") {
      wanted = [](const Listener&) { return true; };
    } else if (kind == "AnyLabel") {
      wanted = [&](const Listener& l) { return l.webview == label || l.window == label; };
    } else if (kind == "Window") {
      wanted = [&](const Listener& l) { return l.window == label; };
    } else if (kind == "Webview" || kind == "WebviewWindow") {
      wanted = [&](const Listener& l) { return l.webview == label; };
    } else {
      // Refused before the success answer is sent, so an unknown kind gets one answer and no
      // delivery.
      call.request.respond(
          answer_error(invalid_args_text("target", cmd, "unknown target kind " + kind)));
      return true;
    }
    const nlohmann::json payload = args.value_or_null("payload");
    call.request.respond(answer_ok("null"));
    deliver(*event, payload, wanted);
    return true;
  }
  return false;
}

}  // namespace fw::modules
