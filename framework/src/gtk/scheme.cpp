/*
 * Serves the host's private URI scheme from the asset provider. register_scheme hands WebKit the
 * provider as plain user data; for each request, answer gets it back, asks serve_asset for the
 * response and wraps body, status and headers in WebKit's objects.
 */
#include "scheme.hpp"

#include <libsoup/soup.h>

#include <vector>

namespace fw::gtk {
namespace {

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const AssetProvider*>(data);
  AssetResponse r =
      serve_asset(assets, webkit_uri_scheme_request_get_uri(request), kPrefix, kPrefix);

  // The body moves into GBytes without a copy; it is freed when the engine is done with it.
  auto* body = new std::vector<std::uint8_t>(std::move(r.body));
  // The data pointer reaches into the heap vector, so the free function must delete that vector,
  // not the bytes.
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", r.allow_origin.c_str());
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The engine holds its own references by now; these calls drop just the ones made here.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_scheme(WebKitWebContext* context, const AssetProvider& assets) {
  // User data is a non-const pointer, but answer only reads through it. The null destroy function
  // leaves ownership with the caller.
  webkit_web_context_register_uri_scheme(context, kScheme, answer,
                                         const_cast<AssetProvider*>(&assets), nullptr);
}

}  // namespace fw::gtk
