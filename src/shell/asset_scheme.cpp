/*
 * Answers every request on the custom scheme from the embedded asset table. The URI must start
 * with the app origin and "/"; its path selects a key, and the decompressed asset is sent with its
 * content type. HTML pages also carry the content security policy header. Unknown keys get an
 * ordinary 404, while an asset that fails to decompress fails the request with an error. The
 * AppContext passed at registration is read on every request.
 */
#include "shell/asset_scheme.h"

#include <libsoup/soup.h>

#include <cstring>
#include <string>

#include "shell/asset_table.h"

namespace kelpa::shell {
namespace {

// Answers the request with a status, a content type and a body.
void respond(WebKitURISchemeRequest* request, int status, const char* reason, const std::string& type,
             std::string bytes, const char* policy) {
  // The body moves to the heap, and the GBytes free function deletes it when the last reference
  // drops, so the bytes live as long as the stream needs them.
  auto* owned = new std::string(std::move(bytes));
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream,
                                                                     static_cast<gint64>(g_bytes_get_size(body)));
  // The stream holds its own reference to the bytes, so this one can go.
  g_bytes_unref(body);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The page's own requests see only these headers, the content type among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops this function's references once the response has been handed over.
  g_object_unref(response);
  g_object_unref(stream);
}

// A file the table does not hold is an ordinary answer, as a web server gives it: the page's
// request sees 404 instead of a failed load.
void respond_not_found(WebKitURISchemeRequest* request) {
  respond(request, 404, "Not Found", "text/plain", "Not Found", nullptr);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const AppContext*>(data);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  // rfind at position 0 is a prefix test; a URI under any other origin gets 404.
  if (uri.rfind(std::string(kAppOrigin) + "/", 0) != 0) return respond_not_found(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // An empty path or "/" maps to "/index.html"; "/app.js" stays as it is.
  std::string key = !path || !*path || std::strcmp(path, "/") == 0 ? "/index.html" : path;
  const Asset* asset = find_asset(key);
  if (!asset) return respond_not_found(request);
  auto bytes = asset_bytes(*asset);
  if (!bytes) {
    // A damaged asset fails the load as an error rather than answering with an HTTP status.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "damaged asset");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string type(content_type(key));
  // The policy pointer refers into the context's string, which stays valid because the context
  // outlives the web context.
  respond(request, 200, "OK", type, std::move(*bytes),
          type == "text/html" ? context.content_security_policy.c_str() : nullptr);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context) {
  std::string scheme(kAppScheme);
  // The const_cast only fits the gpointer parameter, since on_request only reads the context. The
  // null destroy notify means the web context does not own it.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_request, const_cast<AppContext*>(&context),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Marking the scheme secure and CORS-enabled lets WebKit treat its origin like a secure one and
  // apply CORS to requests made to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kelpa::shell
