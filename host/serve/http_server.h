// quilvex-serve's HTTP side: the page's files on loopback with the page's
// security policy, the command bridge on /ipc/{command} and host events as
// Server-Sent Events on /events. The bridge answers only requests that carry
// the token's cookie (see access.h).
//
// Each event stream is one page: its first event, `page` {id}, names it, and
// the page sends that id with every command (header x-quilvex-page), so the
// workers a page starts answer that page only and end with it.
#ifndef QUILVEX_HOST_SERVE_HTTP_SERVER_H_
#define QUILVEX_HOST_SERVE_HTTP_SERVER_H_

#include <functional>
#include <string>
#include <string_view>

#include "host/bridge/bridge.h"

namespace quilvex::host {

struct ServeOptions {
  std::string page_root;  // folder holding index.html and assets/
  int port = 7733;        // a fixed port keeps the origin, and local storage, stable
  std::string token;      // the secret the printed address carries
  const CommandRouter* router = nullptr;  // must outlive the server
  // Called on the main thread with the page's id when its event stream
  // closes (a reload, a closed tab): the page's workers must go with it.
  std::function<void(const std::string& page)> on_events_closed;
};

class PageServer {
 public:
  explicit PageServer(ServeOptions options);
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  ~PageServer();

  // Starts listening on 127.0.0.1. Returns a message when it cannot (the port
  // is taken, the page folder is missing), or an empty string.
  [[nodiscard]] std::string Listen();

  // Sends an event to the event stream of `page`, or to every stream when
  // `page` is empty. Any thread.
  void Emit(std::string_view page, std::string_view name, std::string_view payload_json);

  // True while `page` has its event stream open. Any thread.
  [[nodiscard]] bool HasEventStream(std::string_view page) const;

  struct State;

 private:
  State* state_;
};

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_SERVE_HTTP_SERVER_H_
