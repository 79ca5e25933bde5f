// quilvex-serve: the Quilvex page in a browser, served on loopback.
//
//   quilvex-serve [--port N] [--page DIR]
//
// Prints the address to open, with the token that lets that page use the
// bridge. The page folder defaults to ../page beside the program (build/page).
// QUILVEX_SERVE_TOKEN (at least 32 characters) fixes the token, for tests.
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/bridge/host_state.h"
#include "host/serve/access.h"
#include "host/serve/http_server.h"

namespace {

std::string ProgramFolder() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
  quilvex::host::ServeOptions options;
  options.page_root = ProgramFolder() + "/../page";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "quilvex-serve: --port needs a number from 1 to 65535\n");
        return 2;
      }
      options.port = static_cast<int>(port);
    } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
      options.page_root = argv[++i];
    } else {
      std::fprintf(stderr, "usage: quilvex-serve [--port N] [--page DIR]\n");
      return 2;
    }
  }
  const char* fixed = g_getenv("QUILVEX_SERVE_TOKEN");
  options.token = fixed != nullptr && std::strlen(fixed) >= 32 ? fixed : quilvex::host::NewToken();

  quilvex::host::HostState state(quilvex::host::HostState::Mode::kServe);
  quilvex::host::CommandRouter router;
  AddHostCommands(router, state);
  AddWorkerCommands(router, state);
  // A page on its way out says so, so its workers need not wait for its stream to be found closed.
  router.Add("page_gone", [&state](const quilvex::host::BridgeRequest& request, quilvex::host::Reply reply) {
    state.PageGone(quilvex::host::PageOf(request));
    reply(quilvex::host::BridgeAnswer::Nothing());
  });
  // Page events have no listener here; the window's own facilities need the window.
  router.Add("emit", [](const quilvex::host::BridgeRequest&, quilvex::host::Reply reply) {
    reply(quilvex::host::BridgeAnswer::Nothing());
  });
  for (const char* name : {"set_title", "set_fullscreen", "is_fullscreen", "set_menu", "dialog_open",
                           "dialog_save", "dialog_folder", "relaunch", "quit"}) {
    router.Add(name, [](const quilvex::host::BridgeRequest&, quilvex::host::Reply reply) {
      reply(quilvex::host::BridgeAnswer::Error(quilvex::host::kDesktopOnlyMessage));
    });
  }
  options.router = &router;
  options.on_events_closed = [&state](const std::string& page) { state.PageGone(page); };
  const int port = options.port;
  const std::string token = options.token;
  quilvex::host::PageServer server(std::move(options));
  state.SetEventSink([&server](std::string_view page, std::string_view name, std::string_view payload) {
    server.Emit(page, name, payload);
  });
  // A worker belongs to a page with an open event stream: that stream's end is what ends the worker.
  state.workers().SetLivePages([&server](std::string_view page) { return server.HasEventStream(page); });

  std::string failure = server.Listen();
  if (!failure.empty()) {
    std::fprintf(stderr, "quilvex-serve: %s\n", failure.c_str());
    return 1;
  }
  std::printf("http://127.0.0.1:%d/?token=%s\n", port, token.c_str());
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
