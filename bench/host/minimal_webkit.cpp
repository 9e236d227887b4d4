// The least a WebKitGTK program does to show a page from a custom scheme: one maximised window,
// one view with its own web context (sandboxed, as the shell's), files of one directory served
// with the same two headers. Reports the start page's load on standard error like the shell's
// benchmark build. Usage: bench_host_minimal_webkit DIR
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

static std::string root;

static void answer(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  gchar* data = nullptr;
  gsize size = 0;
  // A path that can't be read gets the start page, so routes without a file of their own still
  // load. The second read happens only if the first fails.
  if (!g_file_get_contents((root + path).c_str(), &data, &size, nullptr) &&
      !g_file_get_contents((root + "/index.html").c_str(), &data, &size, nullptr)) {
    // Copied to the heap because the stream releases its data with g_free, whichever branch
    // supplied it.
    data = g_strdup("missing");
    size = 7;
  }
  const char* type = g_str_has_suffix(path.c_str(), ".js")    ? "text/javascript"
                     : g_str_has_suffix(path.c_str(), ".css") ? "text/css"
                     : g_str_has_suffix(path.c_str(), ".svg") ? "image/svg+xml"
                                                              : "text/html";
  // The stream now owns data, so it isn't freed here.
  GInputStream* stream = g_memory_input_stream_new_from_data(data, gssize(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(size));
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "bench://localhost");
  soup_message_headers_append(headers, "Content-Type", type);
  // The response takes over the headers, which is why only the response and the stream are
  // unreferenced below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) return 2;
  root = argv[1];
  WebKitWebContext* context = webkit_web_context_new();
  // The sandbox setting has to come before the context starts its first web process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "bench", answer, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1366, 820);
  gtk_window_maximize(GTK_WINDOW(window));
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                     // The signal fires for several load stages; only the last is printed. The
                     // value is a reading of the monotonic clock in microseconds, not a duration,
                     // so it needs a start reading from the same clock to become a load time.
                     if (e == WEBKIT_LOAD_FINISHED)
                       std::fprintf(stderr, "load-finished %lld\n",
                                    static_cast<long long>(g_get_monotonic_time()));
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
