/*
 * Registers three custom URL schemes on a WebKit context and answers their requests. "quilvex"
 * serves the page's files from compiled GResources with a content security policy. "ipc" turns
 * each request into a BridgeRequest for the CommandRouter. "engine" reads files from the engines
 * folder on a thread. Every response is built in Finish, and the asynchronous schemes hold a
 * reference on the request until the answer is posted back to the main thread.
 */
#include "host/window/schemes.h"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "host/commands/engine_files.h"
#include "host/serve/static_files.h"
#include "host/bridge/main_thread.h"

namespace quilvex::host {
namespace {

constexpr char kPageResourcePrefix[] = "/org/quilvex/Quilvex/page";
// The only origin the ipc responses allow across origins.
constexpr char kPageOrigin[] = "quilvex://localhost";

// Finishes `request` with a complete response. Takes `headers` (may be null).
void Finish(WebKitURISchemeRequest* request, guint status, const char* content_type,
            GBytes* body, SoupMessageHeaders* headers) {
  // Serves the whole body from memory with its length known up front. The content type is set both
  // on the response and in its header map.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  if (content_type != nullptr) webkit_uri_scheme_response_set_content_type(response, content_type);
  // The header map passed in, or a new one, is handed to the response, which is why Finish takes
  // ownership of headers.
  if (headers == nullptr) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (content_type != nullptr) soup_message_headers_replace(headers, "Content-Type", content_type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void FinishText(WebKitURISchemeRequest* request, guint status, std::string_view text,
                SoupMessageHeaders* headers) {
  GBytes* body = g_bytes_new(text.data(), text.size());
  Finish(request, status, "text/plain; charset=utf-8", body, headers);
  g_bytes_unref(body);
}

// A path ResolveAssetPath does not accept and a resource that does not exist both get a plain-text
// 404.
void ServePage(WebKitURISchemeRequest* request, gpointer) {
  std::optional<std::string> resource =
      ResolveAssetPath(kPageResourcePrefix, webkit_uri_scheme_request_get_path(request));
  GBytes* bytes = resource ? g_resources_lookup_data(resource->c_str(),
                                                     G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                           : nullptr;
  if (bytes == nullptr) {
    FinishText(request, 404, "Not found.", nullptr);
    return;
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Only the page's own files carry the content security policy.
  soup_message_headers_replace(headers, "Content-Security-Policy", kContentSecurityPolicy);
  const std::string type(ContentTypeFor(*resource));
  Finish(request, 200, type.c_str(), bytes, headers);
  g_bytes_unref(bytes);
}

// Returns a new header map that allows POST and OPTIONS from the page origin, with the
// Content-Type, path and create-new request headers.
SoupMessageHeaders* CorsHeaders() {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_replace(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
  soup_message_headers_replace(headers, "Access-Control-Allow-Headers", "Content-Type, path, create-new");
  return headers;
}

std::string ReadAll(GInputStream* stream) {
  std::string body;
  if (stream == nullptr) return body;
  char buffer[65536];
  for (;;) {
    gssize read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    // Stops at end of stream or on an error, so a failed read returns what was read before it.
    if (read <= 0) break;
    body.append(buffer, static_cast<size_t>(read));
  }
  return body;
}

struct IpcContext {
  const CommandRouter* router;
};

void ServeIpc(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const IpcContext*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // Answers a CORS preflight with an empty 204 that carries the CORS headers.
  if (method != nullptr && g_strcmp0(method, "OPTIONS") == 0) {
    FinishText(request, 204, "", CorsHeaders());
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  while (*path == '/') ++path;
  gchar* command = g_uri_unescape_string(path, nullptr);
  BridgeRequest bridge_request;
  bridge_request.command = command ? command : "";
  g_free(command);
  bridge_request.headers = LowerCaseHeaders(webkit_uri_scheme_request_get_http_headers(request));
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  bridge_request.body = ReadAll(body);
  if (body != nullptr) g_object_unref(body);

  // Keeps the request alive until the router answers, which may happen later and on another
  // thread. The matching unref follows Finish on the main thread.
  g_object_ref(request);
  context->router->Dispatch(bridge_request, [request](BridgeAnswer answer) {
    RunOnMainThread([request, answer = std::move(answer)] {
      SoupMessageHeaders* headers = CorsHeaders();
      switch (answer.kind) {
        case BridgeAnswer::Kind::kJson: {
          GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
          Finish(request, 200, "application/json", body, headers);
          g_bytes_unref(body);
          break;
        }
        case BridgeAnswer::Kind::kBytes: {
          GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
          Finish(request, 200, "application/octet-stream", body, headers);
          g_bytes_unref(body);
          break;
        }
        // An error becomes a plain-text 400 whose body is the message, still with CORS headers.
        case BridgeAnswer::Kind::kError:
          FinishText(request, 400, answer.body, headers);
          break;
      }
      g_object_unref(request);
    });
  });
}

}  // namespace

// Marks all three schemes secure and CORS-enabled. The ipc context and the folder copy are freed
// by their destroy notifies. The router is only pointed to, so it must outlive the context.
void RegisterSchemes(WebKitWebContext* context, const CommandRouter* router, std::string engines_folder) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"quilvex", "ipc", "engine"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context, "quilvex", ServePage, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "ipc", ServeIpc, new IpcContext{router},
                                         [](gpointer data) { delete static_cast<IpcContext*>(data); });
  webkit_web_context_register_uri_scheme(
      context, "engine",
      [](WebKitURISchemeRequest* request, gpointer data) {
        // Each request is read on a thread of its own, so a large file never blocks the window.
        const auto* folder = static_cast<const std::string*>(data);
        std::string path = webkit_uri_scheme_request_get_path(request);
        g_object_ref(request);
        // The thread reads the folder string owned by the scheme's data, and the file is read off
        // the main thread.
        std::thread([request, path = std::move(path), folder] {
          EngineResponse answer = EngineFile(*folder, path);
          RunOnMainThread([request, answer = std::move(answer)] {
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            for (const auto& [name, value] : answer.headers) {
              soup_message_headers_replace(headers, name.c_str(), value.c_str());
            }
            GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
            const std::string type(answer.content_type());
            // An empty content type leaves the response without one.
            Finish(request, static_cast<guint>(answer.status), type.empty() ? nullptr : type.c_str(), body, headers);
            g_bytes_unref(body);
            g_object_unref(request);
          });
        }).detach();
      },
      new std::string(std::move(engines_folder)), [](gpointer data) { delete static_cast<std::string*>(data); });
}

}  // namespace quilvex::host
