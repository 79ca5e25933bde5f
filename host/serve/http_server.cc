/*
 * Runs the loopback HTTP server on libsoup. Each request has its Host checked, then goes to one of
 * three handlers by path: page files, bridge commands on /ipc (checked for the token cookie and
 * body size before the body is read), or Server-Sent Event streams on /events. A bridge command is
 * handed to the router while its message stays paused, and the reply is written later from the
 * main thread. One State, owned by PageServer and passed to every handler as user data, holds the
 * options, the open streams and a mutex-guarded set of their page ids for other threads to query.
 * Listen must succeed before anything is served.
 */
#include "host/serve/http_server.h"

#include <libsoup/soup.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/utf16.h"
#include "host/bridge/main_thread.h"
#include "host/serve/access.h"
#include "host/serve/static_files.h"

// libsoup 3.2 marks pause/unpause deprecated without a replacement for servers
// that stream; they remain the documented way to answer later.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace quilvex::host {

// Shared by every handler, the signal callbacks and the keep-alive timer; event_streams and
// next_page are read and changed without the mutex, which guards only live_pages, the copy of
// stream ids that HasEventStream reads.
struct PageServer::State {
  ServeOptions options;
  // Built once in the constructor and compared with each bridge request's Origin header.
  std::string origin;
  SoupServer* server = nullptr;
  struct Stream {
    SoupServerMessage* message;
    std::string page;
  };
  std::vector<Stream> event_streams;
  // The pages in event_streams, for other threads to ask about.
  mutable std::mutex live_mutex;
  // std::less<> makes the set transparent, so HasEventStream can look up a string_view without
  // building a std::string.
  std::set<std::string, std::less<>> live_pages;  // guarded by live_mutex
  // Counts up with every stream opened, so each page id gets a prefix no earlier stream had.
  std::uint64_t next_page = 1;
  // The keep-alive timer's source id, or 0 until Listen starts it; the destructor removes it only
  // when it is non-zero.
  guint keepalive = 0;
};

namespace {

using State = PageServer::State;

void AnswerText(SoupServerMessage* message, guint status, std::string_view text) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

// Every request must name our address as its Host: a page that rebinds some
// other name to 127.0.0.1 gets nothing.
bool CheckHost(SoupServerMessage* message, const State& state) {
  // A request with no Host header is refused just like one with a wrong Host.
  const char* host = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Host");
  if (host != nullptr && IsAllowedHost(host, state.options.port)) return true;
  AnswerText(message, SOUP_STATUS_FORBIDDEN, "This address only answers as 127.0.0.1.");
  return false;
}

bool CheckBridgeAccess(SoupServerMessage* message, const State& state) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  if (MayUseBridge(state.options.token, soup_message_headers_get_one(headers, "Cookie"),
                   soup_message_headers_get_one(headers, "Origin"), state.origin)) {
    return true;
  }
  AnswerText(message, SOUP_STATUS_FORBIDDEN,
             "Open Quilvex with the address quilvex-serve printed: this page has no access to it.");
  return false;
}

void HandleStatic(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                  gpointer data) {
  auto* state = static_cast<State*>(data);
  SoupMessageHeaders* response_headers = soup_server_message_get_response_headers(message);
  // Set before any check, so refusals and 404s carry these headers too.
  soup_message_headers_replace(response_headers, "Cache-Control", "no-cache");
  soup_message_headers_replace(response_headers, "X-Content-Type-Options", "nosniff");
  if (!CheckHost(message, *state)) return;
  const char* method = soup_server_message_get_method(message);
  const bool head = std::strcmp(method, "HEAD") == 0;
  if (std::strcmp(method, "GET") != 0 && !head) {
    AnswerText(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Only GET is served here.");
    return;
  }
  // The query table is null when the URL has no query; only a token parameter starts the exchange,
  // so a plain "/" goes on to the file lookup.
  if (const char* token = query ? static_cast<const char*>(g_hash_table_lookup(query, "token")) : nullptr) {
    // A wrong token is refused outright rather than being served the page without a cookie.
    if (!TokensEqual(token, state->options.token)) {
      AnswerText(message, SOUP_STATUS_FORBIDDEN, "This token isn’t the one quilvex-serve printed.");
      return;
    }
    // Trade the token for a cookie, and take it out of the address bar.
    std::string cookie = std::string(kTokenCookie) + "=" + state->options.token +
                         "; HttpOnly; SameSite=Strict; Path=/";
    soup_message_headers_replace(response_headers, "Set-Cookie", cookie.c_str());
    // Back to this page's own path: "//host/" would send the browser elsewhere.
    soup_server_message_set_redirect(message, SOUP_STATUS_SEE_OTHER, SameSitePath(path).c_str());
    return;
  }
  // Any of four gates gives 404: the path must resolve under page_root, its real location must
  // stay inside it once links are followed, it must be a regular file, and it must be readable in
  // full.
  std::optional<std::string> file = ResolveAssetPath(state->options.page_root, path);
  gchar* contents = nullptr;
  gsize length = 0;
  if (!file || !LiesInside(state->options.page_root, *file) || !g_file_test(file->c_str(), G_FILE_TEST_IS_REGULAR) ||
      !g_file_get_contents(file->c_str(), &contents, &length, nullptr)) {
    AnswerText(message, SOUP_STATUS_NOT_FOUND, "Not found.");
    return;
  }
  // The page's security policy is attached only to files that are actually served.
  soup_message_headers_replace(response_headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  const std::string type(ContentTypeFor(*file));
  // HEAD reports the same type and length a GET would but sends no body, so the buffer that was
  // read is freed here.
  if (head) {
    g_free(contents);
    soup_message_headers_set_content_type(response_headers, type.c_str(), nullptr);
    soup_message_headers_set_content_length(response_headers, static_cast<goffset>(length));
    return;
  }
  // SOUP_MEMORY_TAKE hands contents to libsoup, which frees it with the body, so it is not freed
  // here.
  soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_TAKE, contents, length);
}

// Runs once a bridge request's headers are in and before its body is read:
// a stranger, or a body larger than any the page sends, is answered now,
// so a hostile page can't make the server hold half a gigabyte to refuse it.
void CheckIpcBeforeBody(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (!CheckHost(message, *state) || !CheckBridgeAccess(message, *state)) return;
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  // Only a POST without a Content-Length, a chunked one for instance, gets 411; other methods fall
  // through to HandleIpc, which answers 405.
  if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH &&
      std::strcmp(soup_server_message_get_method(message), "POST") == 0) {
    AnswerText(message, SOUP_STATUS_LENGTH_REQUIRED, "A command must say how long its body is.");
    return;
  }
  // kLargestBridgeBody is 193 << 20 = 202,375,168 bytes; a declared length one byte over that gets
  // 413.
  if (soup_message_headers_get_content_length(headers) > static_cast<goffset>(kLargestBridgeBody)) {
    AnswerText(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, LargestBodyMessage());
  }
}

void HandleIpc(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* state = static_cast<State*>(data);
  // The host and access checks are repeated here, so this handler also refuses strangers by
  // itself.
  if (!CheckHost(message, *state) || !CheckBridgeAccess(message, *state)) return;
  if (std::strcmp(soup_server_message_get_method(message), "POST") != 0) {
    AnswerText(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Commands are sent with POST.");
    return;
  }
  BridgeRequest request;
  // The strncmp test runs first, so name is read only when the "/ipc/" prefix is there. Example:
  // "/ipc/read_file" gives the command "read_file", while "/ipc/" alone gets 404.
  const char* name = path + std::strlen("/ipc/");
  if (std::strncmp(path, "/ipc/", 5) != 0 || *name == '\0') {
    AnswerText(message, SOUP_STATUS_NOT_FOUND, "Not found.");
    return;
  }
  // Percent escapes are decoded, so "/ipc/a%5Fb" gives "a_b"; when decoding fails the command is
  // the empty string.
  gchar* command = g_uri_unescape_string(name, nullptr);
  request.command = command ? command : "";
  g_free(command);
  request.headers = LowerCaseHeaders(soup_server_message_get_request_headers(message));
  // Flattening joins the body's chunks into one GBytes; its data may be null for an empty body,
  // hence the "" fallback.
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  const char* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
  request.body.assign(bytes ? bytes : "", size);
  g_bytes_unref(body);

  // Pausing keeps the connection open with no response until the router replies, possibly from
  // another thread; the extra reference keeps the message alive until that reply.
  soup_server_message_pause(message);
  g_object_ref(message);
  state->options.router->Dispatch(request, [message](BridgeAnswer answer) {
    // The answer is written on the main thread; unpausing sends it, and the unref releases the
    // reference taken before dispatch.
    RunOnMainThread([message, answer = std::move(answer)] {
      switch (answer.kind) {
        case BridgeAnswer::Kind::kJson:
          soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
          soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, answer.body.data(),
                                           answer.body.size());
          break;
        case BridgeAnswer::Kind::kBytes:
          soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
          soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY,
                                           answer.body.data(), answer.body.size());
          break;
        case BridgeAnswer::Kind::kError:
          // A router error goes out as 400, with its text as a plain-text body.
          AnswerText(message, SOUP_STATUS_BAD_REQUEST, answer.body);
          break;
      }
      soup_server_message_unpause(message);
      g_object_unref(message);
    });
  });
}

// Appends one event's text and unpauses the message so libsoup writes it out on the open stream.
void WriteEvent(SoupServerMessage* stream, std::string_view text) {
  soup_message_body_append(soup_server_message_get_response_body(stream), SOUP_MEMORY_COPY, text.data(),
                           text.size());
  soup_server_message_unpause(stream);
}

void HandleEvents(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (!CheckHost(message, *state) || !CheckBridgeAccess(message, *state)) return;
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // With chunked encoding and no length, the response can stay open and grow one event at a time.
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // A page id no other page can guess: the token keeps strangers out, this keeps pages apart.
  const std::string page = std::to_string(state->next_page++) + "-" + NewToken().substr(0, 16);
  state->event_streams.push_back({message, page});
  {
    std::lock_guard lock(state->live_mutex);
    state->live_pages.insert(page);
  }
  // A page that goes away closes its stream; the keep-alive comments find the ones that vanish silently.
  for (const char* signal : {"finished", "disconnected"}) {
    g_signal_connect(message, signal, G_CALLBACK(+[](SoupServerMessage* closed, gpointer data) {
                       auto* state = static_cast<State*>(data);
                       std::string page;
                       std::erase_if(state->event_streams, [&](const State::Stream& stream) {
                         if (stream.message != closed) return false;
                         page = stream.page;
                         return true;
                       });
                       if (page.empty()) return;
                       {
                         std::lock_guard lock(state->live_mutex);
                         state->live_pages.erase(page);
                       }
                       if (state->options.on_events_closed) state->options.on_events_closed(page);
                     }),
                     state);
  }
  // The first event tells the page its id, which the page sends back with every command.
  WriteEvent(message, "data: {\"name\":\"page\",\"payload\":{\"id\":\"" + page + "\"}}\n\n");
}

}  // namespace

PageServer::PageServer(ServeOptions options) : state_(new State) {
  state_->options = std::move(options);
  state_->origin = "http://127.0.0.1:" + std::to_string(state_->options.port);
}

// The timer is removed first, since its callback writes to streams through state_; the server is
// released before State is deleted.
PageServer::~PageServer() {
  if (state_->keepalive != 0) g_source_remove(state_->keepalive);
  if (state_->server != nullptr) g_object_unref(state_->server);
  delete state_;
}

std::string PageServer::Listen() {
  // Without index.html the server does not start and returns a message instead of answering "/"
  // with 404.
  const std::string index = state_->options.page_root + "/index.html";
  if (!g_file_test(index.c_str(), G_FILE_TEST_IS_REGULAR)) {
    return "The page isn’t built: " + index + " is missing. Run ./quilvex build.";
  }
  state_->server = soup_server_new("server-header", "quilvex-serve", nullptr);
  // The early handler sees /ipc requests as soon as their headers arrive; the handler registered
  // with nullptr takes every path that /ipc and /events do not claim.
  soup_server_add_early_handler(state_->server, "/ipc", CheckIpcBeforeBody, state_, nullptr);
  soup_server_add_handler(state_->server, "/ipc", HandleIpc, state_, nullptr);
  soup_server_add_handler(state_->server, "/events", HandleEvents, state_, nullptr);
  soup_server_add_handler(state_->server, nullptr, HandleStatic, state_, nullptr);
  GSocketAddress* address = g_inet_socket_address_new_from_string("127.0.0.1", state_->options.port);
  GError* error = nullptr;
  const gboolean listening =
      soup_server_listen(state_->server, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  // On failure the server object stays in state_, and the destructor releases it.
  if (!listening) {
    std::string reason = "Couldn’t listen on 127.0.0.1:" + std::to_string(state_->options.port) + ": " +
                         (error ? error->message : "unknown error");
    g_clear_error(&error);
    return reason;
  }
  // A comment now and then finds streams whose page has gone without a word.
  state_->keepalive = g_timeout_add_seconds(
      5,
      [](gpointer data) -> gboolean {
        auto* state = static_cast<State*>(data);
        // Iterates over a copy, so the loop is unaffected if event_streams changes during the
        // writes; lines that begin with ":" are event-stream comments, which clients ignore.
        for (const State::Stream& stream : std::vector(state->event_streams)) WriteEvent(stream.message, ": \n\n");
        return G_SOURCE_CONTINUE;
      },
      state_);
  return {};
}

// Reads only live_pages, under live_mutex, so any thread may call it.
bool PageServer::HasEventStream(std::string_view page) const {
  std::lock_guard lock(state_->live_mutex);
  return state_->live_pages.find(page) != state_->live_pages.end();
}

void PageServer::Emit(std::string_view page, std::string_view name, std::string_view payload_json) {
  // The name is escaped by the JSON serializer, but payload_json is inserted as given and must
  // already be JSON. Example: name "saved" with payload {"ok":true} gives data:
  // {"name":"saved","payload":{"ok":true}} followed by a blank line.
  std::string text = "data: {\"name\":" + qx::json::SerializeUtf8(qx::json::Value(qx::Utf8ToUtf16(name))) +
                     ",\"payload\":" + std::string(payload_json) + "}\n\n";
  // The text is built on the caller's thread. The writes run on the main thread and use their own
  // copies of page and text, since the views passed in may not outlive this call.
  RunOnMainThread([state = state_, page = std::string(page), text = std::move(text)] {
    for (const State::Stream& stream : std::vector(state->event_streams)) {
      // An empty page id sends the event to every open stream.
      if (page.empty() || stream.page == page) WriteEvent(stream.message, text);
    }
  });
}

}  // namespace quilvex::host
