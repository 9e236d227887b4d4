// A window with one webview and the invoke channel, serving the test pages under "kelo" and over
// HTTP on 127.0.0.1. Usage: ipc_harness <page>. Prints "R key=value" lines, then exits 0 when the
// page says done.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "framework/gtk_channel.hpp"
#include "ipc/bridge.hpp"
#include "pages.hpp"

namespace {

// Zero until main has bound the listener. page_html writes it into the pages, so it must be set
// before the first page is served.
guint16 http_port = 0;
int generation = 0;  // how many restarts led to this process
// Calls of "order" handled so far; they give the tens in its answers.
int order_seen = 0;

// Puts the port and the generation into the page's script and wraps it in a document. An unknown
// name gives an empty string, which both servers turn into a not-found answer.
std::string page_html(std::string_view name) {
  for (const auto& p : harness::pages) {
    if (p.name != name) continue;
    std::string script(p.body);
    const std::string port = std::to_string(http_port);
    for (auto at = script.find("@PORT@"); at != std::string::npos; at = script.find("@PORT@"))
      script.replace(at, 6, port);
    for (auto at = script.find("@GEN@"); at != std::string::npos; at = script.find("@GEN@"))
      script.replace(at, 5, std::to_string(generation));
    return "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>" +
           std::string(harness::common_script) + script + "</script></body></html>";
  }
  return {};
}

// The slow page is answered only once the page before it, still showing, has had an answer to a
// call made after it began to leave.
WebKitURISchemeRequest* slow_request = nullptr;
// Set by on_report and never cleared, so from then on slow.html is served at once.
bool old_page_refused = false;

void serve_scheme(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/slow.html" && !old_page_refused && !slow_request) {
    // The request is finished later by on_report, after this handler has returned, so it needs a
    // reference of its own. Only one is held at a time.
    slow_request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    return;
  }
  // "/restart.html" becomes "restart", the name to look up among the pages.
  std::string name = path.substr(path.rfind('/') + 1);
  if (auto dot = name.rfind(".html"); dot != std::string::npos) name.resize(dot);
  std::string html = page_html(name);
  if (html.empty()) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  // The stream gets its own copy and frees it with g_free, because WebKit may read it after html
  // is gone.
  GInputStream* s = g_memory_input_stream_new_from_data(g_strdup(html.c_str()),
                                                        static_cast<gssize>(html.size()), g_free);
  webkit_uri_scheme_request_finish(request, s, static_cast<gint64>(html.size()), "text/html");
  g_object_unref(s);
}

// One request per connection; the answer closes it.
gboolean serve_http(GThreadedSocketService*, GSocketConnection* conn, GObject*, gpointer) {
  // Runs on a worker thread of the threaded service, so these blocking reads do not hold up the
  // GTK main loop. The globals page_html reads are set before the service starts.
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(conn));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(conn));
  std::string head;
  char buf[1024];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) return TRUE;
    head.append(buf, static_cast<std::size_t>(n));
  }
  std::string body;
  // Only the start of the request line is compared, so "GET /leave.html?stay" also gets the leave
  // page, while the query stays in the view's address for on_report to find.
  if (head.rfind("GET /frame.html", 0) == 0) {
    body = harness::frame_page;
  } else if (head.rfind("GET /remote.html", 0) == 0) {
    body = page_html("remote");
  } else if (head.rfind("GET /leave.html", 0) == 0) {
    body = page_html("leave");
  }
  const std::string status = body.empty() ? "404 Not Found" : "200 OK";
  const std::string reply = "HTTP/1.1 " + status +
                            "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  g_output_stream_write_all(out, reply.data(), reply.size(), nullptr, nullptr, nullptr);
  return TRUE;
}

// Takes one "key=value" text from the page and passes it on as an R line. It also drives the slow
// page: a "first=" or "passed=" report releases the held request, and "done=1" ends the main loop.
void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  // "taken": the host itself loads the shell's page while the remote one is still showing.
  if (std::strcmp(text, "global=object") == 0 &&
      g_str_has_suffix(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)), "?stay"))
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "kelo://localhost/slow.html");
  std::printf("R %s\n", text);
  // Output to a pipe is buffered in full, so each line is flushed at once; lines already reported
  // then survive an abrupt end of the process.
  std::fflush(stdout);
  const bool done = std::strcmp(text, "done=1") == 0;
  if (g_str_has_prefix(text, "first=") || g_str_has_prefix(text, "passed="))
    old_page_refused = true;
  if (old_page_refused && slow_request) {
    WebKitURISchemeRequest* r = slow_request;
    slow_request = nullptr;
    // old_page_refused is true by now, so this call gets past the hold and finishes the request.
    // The reference taken when it was held is dropped afterwards.
    serve_scheme(r, nullptr);
    g_object_unref(r);
  }
  g_free(text);
  if (done) gtk_main_quit();
}

// Ends a run whose page never reports done. _Exit runs no cleanup and flushes nothing, hence the
// flush before it, and status 3 tells this end from a finished page.
gboolean give_up(gpointer) {
  std::printf("R timeout=1\n");
  std::fflush(stdout);
  std::_Exit(3);
}

// The application's own commands of the test.
bool app_handler(fw::InvokeRequest& req) {
  // Printed before the name is looked at, so an unknown command such as "nope" is also listed as a
  // call. The length is passed because a string view need not end in a null character.
  std::printf("R call=%.*s\n", static_cast<int>(req.command.size()), req.command.data());
  std::fflush(stdout);
  if (req.command == "echo") {
    req.respond(fw::answer_ok(std::string(req.body)));
    return true;
  }
  if (req.command == "forget") return true;  // takes the call and never answers
  if (req.command == "order") {
    auto args = nlohmann::json::parse(req.body, nullptr, false);
    ++order_seen;
    // The tens give the order of handling and the units the page's own n. Calls 1 to 4 in order
    // give 11, 22, 33, 44; if the third overtook the second, the answers would include 23 and 32.
    req.respond(fw::answer_ok(std::to_string(order_seen * 10 + args.value("n", 0))));
    return true;
  }
  if (req.command == "sum") {
    auto args = nlohmann::json::parse(req.body, nullptr, false);
    // Count and sum together show lost or changed values: 65536 values running from 0 to 255 over
    // and over add up to 32640 * 256 = 8355840.
    std::uint64_t sum = 0, count = 0;
    for (const auto& v : args["data"]) {
      sum += v.get<std::uint64_t>();
      ++count;
    }
    req.respond(fw::answer_ok(nlohmann::json{{"count", count}, {"sum", sum}}.dump()));
    return true;
  }
  if (req.command == "bytes") {
    std::uint64_t sum = 0;
    // unsigned char matters where plain char is signed: byte 250 would otherwise add -6. Ten bytes
    // 250 to 255 and then 0 to 3 give 1515 + 6 = 1521.
    for (unsigned char c : req.body) sum += c;
    const char* kind = req.kind == fw::BodyKind::bytes ? "bytes" : "json";
    // An empty body has no first byte to read, so it reports null.
    nlohmann::json first = req.body.empty()
                               ? nlohmann::json()
                               : nlohmann::json(static_cast<unsigned char>(req.body[0]));
    req.respond(fw::answer_ok(
        nlohmann::json{{"kind", kind}, {"length", req.body.size()}, {"sum", sum}, {"first", first}}
            .dump()));
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ipc_harness <page>\n");
    return 2;
  }
  const std::string page = argv[1];
  // A restart starts this program anew with the same arguments; the environment tells it apart.
  if (const char* g = std::getenv("KELO_HARNESS_GENERATION")) generation = std::atoi(g);
  // The program started by a restart inherits this value: the first process runs as generation 0
  // and the next one reads 1.
  setenv("KELO_HARNESS_GENERATION", std::to_string(generation + 1).c_str(), 1);
  gtk_init(&argc, &argv);

  GSocketService* http = g_threaded_socket_service_new(4);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system pick a free port, so runs side by side do not collide; the chosen one
  // is read back from bound.
  GSocketAddress* addr = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(http), addr, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 2;
  }
  http_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_object_unref(addr);
  g_object_unref(loopback);
  g_signal_connect(http, "run", G_CALLBACK(serve_http), nullptr);
  g_socket_service_start(http);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "kelo", serve_scheme, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "کلو آژانس و تاکسی\u200cتلفنی");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(ucm, "keloTest");
  // The part after "::" must be the handler name registered above, or the reports would not
  // arrive. The view goes along as user data, since on_report reads its address and may load
  // another page in it.
  g_signal_connect(ucm, "script-message-received::keloTest", G_CALLBACK(on_report), view);
  // Only this page gets the extra script. It runs in the bridge's script world instead of the
  // page's, in the top frame, before the page's own scripts.
  if (page == "forged") {
    WebKitUserScript* forger = webkit_user_script_new_for_world(
        std::string(harness::forger_script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, fw::ipc::bridge_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, forger);
    webkit_user_script_unref(forger);
  }

  fw::ipc::ChannelSetup setup;
  setup.window_label = "main";
  setup.webview_label = "main";
  setup.origin = {"kelo", "localhost", ""};
  setup.app = {"KeloVivid", "1.0.0", "ir.kelo.vivid.app"};
  setup.plugins = {"process", "updater"};
  // With no endpoints, the engine test expects plugin:updater|check to answer that none is
  // configured.
  setup.plugin_settings = {{"updater", {{"endpoints", nlohmann::json::array()}, {"pubkey", ""}}}};
  setup.app_handler = app_handler;
  // The tables compiled from the shell's grant, as the shell's own window has them.
  static const fw::acl::Tables tables = fw::acl::build_tables();
  // Handed over as a pointer; being static, the tables outlive the view and its channel.
  setup.tables = &tables;
  fw::ipc::install_channel(view, std::move(setup));

  const std::string http_root = "http://127.0.0.1:" + std::to_string(http_port) + "/";
  // "remote" and "leave" start on the HTTP origin. "taken" opens the leave page with "?stay", the
  // suffix at which on_report loads slow.html from the host's side. The other pages come straight
  // from the kelo scheme.
  const std::string uri = page == "remote" || page == "leave" ? http_root + page + ".html"
                          : page == "taken"                   ? http_root + "leave.html?stay"
                                            : "kelo://localhost/" + page + ".html";
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(window);
  g_timeout_add_seconds(60, give_up, nullptr);
  // Runs until on_report sees "done=1"; main then returns 0.
  gtk_main();
  g_socket_service_stop(http);
  gtk_widget_destroy(window);
  return 0;
}
