// quilvex-serve's HTTP side: the page's files on loopback, with the page's
// content-security policy. The command bridge and its token join it later.
#ifndef QUILVEX_HOST_SERVE_HTTP_SERVER_H_
#define QUILVEX_HOST_SERVE_HTTP_SERVER_H_

#include <string>

namespace quilvex::host {

struct ServeOptions {
  std::string page_root;  // folder holding index.html and assets/
  int port = 7733;        // a fixed port keeps the origin, and local storage, stable
};

// Listens on 127.0.0.1:`options.port` and runs the GLib main loop until the
// process is stopped. Returns a message when the server cannot start (the port
// is taken, the page folder is missing); it does not return otherwise.
[[nodiscard]] std::string RunServer(const ServeOptions& options);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_SERVE_HTTP_SERVER_H_
