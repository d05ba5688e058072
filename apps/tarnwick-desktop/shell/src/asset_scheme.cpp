/*
 * Serves the app's embedded web files to WebKit through a custom URI scheme. serve maps a request
 * to a path and looks it up in the AppContext's assets. It answers 404 with plain text, or 200
 * with the file's bytes and a content type chosen from the path. HTML pages also carry a
 * Content-Security-Policy built from the configured policy and that page's script hashes. The
 * context passed at registration becomes the handler's user data, so it must stay alive as long as
 * the web context.
 */
#include "asset_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "content_type.hpp"
#include "csp.hpp"

namespace tarnwick::shell {

namespace {

// Only "tarnwick://localhost/<path>" is served; the root is the page.
std::optional<std::string> requested_path(WebKitURISchemeRequest* request) {
  // A URI GLib cannot parse, or any host but localhost, gives no path and so a 404.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return std::nullopt;
  const char* host = g_uri_get_host(uri);
  std::optional<std::string> path;
  if (host != nullptr && std::string_view(host) == "localhost") {
    path = g_uri_get_path(uri);
    // An empty path and "/" both name the start page /index.html.
    if (path->empty() || *path == "/") path = "/index.html";
  }
  g_uri_unref(uri);
  return path;
}

void respond(WebKitURISchemeRequest* request, guint status, std::string body,
             std::string_view content_type, const std::string* policy) {
  // The body moves to the heap, and the GBytes owns it: its free function deletes the string when
  // the last reference to the bytes is dropped. The stream therefore reads the body without
  // copying it.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // Explicit HTTP headers are needed to add the policy; Content-Type is set there as well as on
  // the response.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (policy != nullptr) {
    soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These unrefs drop only the references this function created.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const AppContext*>(data);
  const auto path = requested_path(request);
  auto file = path ? context.assets.get(*path) : std::nullopt;
  if (!file) {
    respond(request, 404, "not found", "text/plain", nullptr);
    return;
  }
  const std::string_view type = content_type_for(*path);
  // Only HTML gets a policy, and its hashes are chosen by the page's path.
  if (type == "text/html") {
    const auto hashes = context.assets.csp_hashes(*path);
    const std::string policy =
        policy_with_script_hashes(context.config.content_security_policy, hashes);
    respond(request, 200, std::move(*file), type, &policy);
  } else {
    respond(request, 200, std::move(*file), type, nullptr);
  }
}

}  // namespace

bool is_app_url(std::string_view uri) { return uri.starts_with(kAppOriginPrefix); }

std::string app_url(std::string_view relative) {
  while (relative.starts_with('/')) relative.remove_prefix(1);
  return std::string(kAppOriginPrefix) + std::string(relative);
}

void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context) {
  // GLib user data is non-const, so the const is cast away; serve only reads the context back as
  // const.
  webkit_web_context_register_uri_scheme(web_context, std::string(kAppScheme).c_str(), serve,
                                         const_cast<AppContext*>(&context), nullptr);
}

}  // namespace tarnwick::shell
