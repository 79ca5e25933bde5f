#include "host/serve/http_server.h"

#include <libsoup/soup.h>

#include <cstdio>

#include "host/serve/static_files.h"

namespace quilvex::host {
namespace {

struct ServerState {
  std::string page_root;
  int port;
};

void AnswerText(SoupServerMessage* message, guint status, const char* text) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text,
                                   strlen(text));
}

void HandleRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                   gpointer data) {
  const auto* state = static_cast<const ServerState*>(data);
  SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(message);
  SoupMessageHeaders* response_headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(response_headers, "Cache-Control", "no-cache");
  soup_message_headers_replace(response_headers, "X-Content-Type-Options", "nosniff");

  const char* host = soup_message_headers_get_one(request_headers, "Host");
  if (host == nullptr || !IsAllowedHost(host, state->port)) {
    AnswerText(message, SOUP_STATUS_FORBIDDEN, "This address only answers as 127.0.0.1.");
    return;
  }
  const char* method = soup_server_message_get_method(message);
  const bool head = strcmp(method, "HEAD") == 0;
  if (strcmp(method, "GET") != 0 && !head) {
    AnswerText(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Only GET is served here.");
    return;
  }
  std::optional<std::string> file = ResolveAssetPath(state->page_root, path);
  if (!file) {
    AnswerText(message, SOUP_STATUS_NOT_FOUND, "Not found.");
    return;
  }
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_test(file->c_str(), G_FILE_TEST_IS_REGULAR) ||
      !g_file_get_contents(file->c_str(), &contents, &length, nullptr)) {
    AnswerText(message, SOUP_STATUS_NOT_FOUND, "Not found.");
    return;
  }
  soup_message_headers_replace(response_headers, "Content-Security-Policy",
                               kContentSecurityPolicy);
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  const std::string type(ContentTypeFor(*file));
  if (head) {
    g_free(contents);
    soup_message_headers_set_content_type(response_headers, type.c_str(), nullptr);
    soup_message_headers_set_content_length(response_headers, length);
    return;
  }
  soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_TAKE, contents, length);
}

}  // namespace

std::string RunServer(const ServeOptions& options) {
  const std::string index = options.page_root + "/index.html";
  if (!g_file_test(index.c_str(), G_FILE_TEST_IS_REGULAR)) {
    return "The page isn’t built: " + index + " is missing. Run ./quilvex build.";
  }
  static ServerState state;
  state = ServerState{options.page_root, options.port};

  SoupServer* server = soup_server_new("server-header", "quilvex-serve", nullptr);
  soup_server_add_handler(server, nullptr, HandleRequest, &state, nullptr);
  GSocketAddress* address = g_inet_socket_address_new_from_string("127.0.0.1", options.port);
  GError* error = nullptr;
  const gboolean listening =
      soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  if (!listening) {
    std::string reason = "Couldn’t listen on 127.0.0.1:" + std::to_string(options.port) + ": " +
                         (error ? error->message : "unknown error");
    g_clear_error(&error);
    g_object_unref(server);
    return reason;
  }
  std::printf("http://127.0.0.1:%d/\n", options.port);
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_object_unref(server);
  return {};
}

}  // namespace quilvex::host
