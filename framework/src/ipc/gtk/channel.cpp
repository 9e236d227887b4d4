// The invoke channel on WebKitGTK. The bridge's isolated world is the only script that can reach
// the native handler, and only the top frame gets it; the calling page's URL and the labels come
// from the engine and the setup, never from the message.
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "framework/gtk_channel.hpp"
#include "ipc/bridge.hpp"
#include "ipc/gtk/gtk_host.hpp"
#include "ipc/key.hpp"
#include "ipc/message.hpp"
#include "ipc/router.hpp"
#include "modules/builtin.hpp"
#include "modules/event.hpp"

namespace fw::ipc {
namespace {

std::string make_key() {
  std::array<std::uint8_t, key_bytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();  // no key, no channel: never run with a guessable one
    filled += static_cast<std::size_t>(n);
  }
  return key_to_hex(bytes);
}

// Shared by every view of the process: the key of this run, the host and the modules.
struct Runtime {
  std::string key = make_key();
  GtkHost host;
  modules::BuiltinModules modules;
  bool modules_made = false;
};

Runtime& runtime() {
  static Runtime* r = new Runtime();  // lives until the process ends
  return *r;
}

struct Channel {
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* ucm = nullptr;
  gulong message_handler = 0;
  gulong load_handler = 0;
  ChannelSetup setup;
  std::unique_ptr<Router> router;
  // The URL of the document that is showing. The view's own URI moves to a new address as soon
  // as the host starts loading it, while the old document can still call.
  std::string committed_uri;

  ~Channel() {
    runtime().host.remove(view);
    g_signal_handler_disconnect(ucm, message_handler);
    webkit_user_content_manager_unregister_script_message_handler_in_world(ucm, bridge_handler,
                                                                           bridge_world);
    g_object_unref(ucm);
  }
};

// One pending answer: the reply and the message's own value, whose context builds the answer.
// A handler that takes a call and lets go of it unanswered still answers, so the page never
// waits for ever.
struct Pending {
  WebKitScriptMessageReply* reply;
  JSCValue* value;
  std::string command;
  bool answered = false;

  Pending(WebKitScriptMessageReply* r, JSCValue* v, std::string name)
      : reply(webkit_script_message_reply_ref(r)),
        value(JSC_VALUE(g_object_ref(v))),
        command(std::move(name)) {}
  ~Pending() {
    if (!answered) answer(answer_error("Command " + command + " gave no answer"));
    webkit_script_message_reply_unref(reply);
    g_object_unref(value);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  void answer(const InvokeAnswer& a) {
    if (answered) return;
    answered = true;
    const std::string text = encode_answer(a);
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    JSCValue* s = jsc_value_new_string_from_bytes(jsc_value_get_context(value), bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, s);
    g_object_unref(s);
  }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* ch = static_cast<Channel*>(data);
  // Anything unanswered gets WebKit's automatic empty reply, which the bridge never passes on.
  if (!jsc_value_is_string(value)) return TRUE;
  // The text as UTF-8 bytes with its length: no scan for the end of a large body.
  GBytes* raw = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* bytes = raw ? static_cast<const char*>(g_bytes_get_data(raw, &size)) : nullptr;
  Message m =
      parse_message(bytes ? std::string_view(bytes, size) : std::string_view(), runtime().key);
  if (raw) g_bytes_unref(raw);
  if (m.status == MessageStatus::dropped) return TRUE;

  auto pending = std::make_shared<Pending>(reply, value, m.command);
  if (m.status == MessageStatus::malformed) {
    pending->answer(answer_error(std::string(malformed_text)));
    return TRUE;
  }
  const acl::CallSite site{ch->setup.window_label, ch->setup.webview_label, ch->committed_uri};
  InvokeRequest request;
  request.command = m.command;
  request.kind = m.kind;
  request.body = m.body;
  request.respond = [pending](InvokeAnswer a) { pending->answer(a); };
  ch->router->dispatch(request, site);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* ch = static_cast<Channel*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const gchar* uri = webkit_web_view_get_uri(view);
  ch->committed_uri = uri ? uri : "";
  if (runtime().modules.events) runtime().modules.events->forget_webview(ch->setup.webview_label);
}

CheckFn make_check(const ChannelSetup& setup) {
  if (setup.tables) {
    const acl::Tables* tables = setup.tables;
    const acl::AppOrigin origin = setup.origin;
    return [tables, origin](std::string_view command, const acl::CallSite& site) {
      return acl::check(*tables, command, site, origin);
    };
  }
  return {};  // the router refuses everything without a check
}

void add_script(WebKitUserContentManager* ucm, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_channel(WebKitWebView* view, ChannelSetup setup) {
  Runtime& rt = runtime();
  if (!rt.modules_made) {
    modules::AppDetails app{setup.app.name, setup.app.version, setup.app.identifier,
                            FW_FRAMEWORK_VERSION, std::nullopt};
    rt.modules =
        modules::builtin_modules(rt.host, std::move(app), setup.plugins, setup.plugin_settings);
    rt.modules_made = true;
  }

  auto* ch = new Channel();
  ch->view = view;
  ch->ucm =
      WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)));
  ch->router = std::make_unique<Router>(make_check(setup), setup.app_handler);
  for (const auto& m : rt.modules.modules) ch->router->add(m);
  ch->setup = std::move(setup);

  add_script(ch->ucm, isolated_script(rt.key), bridge_world);
  add_script(ch->ucm, page_script(), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ch->ucm, bridge_handler,
                                                                         bridge_world);
  const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler;
  ch->message_handler = g_signal_connect(ch->ucm, signal.c_str(), G_CALLBACK(on_message), ch);
  ch->load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), ch);
  rt.host.add({view, ch->setup.window_label, ch->setup.webview_label});

  g_object_set_data_full(G_OBJECT(view), "fw-invoke-channel", ch,
                         [](gpointer p) { delete static_cast<Channel*>(p); });
}

}  // namespace fw::ipc
