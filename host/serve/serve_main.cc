// quilvex-serve: the Quilvex page in a browser, served on loopback.
//
//   quilvex-serve [--port N] [--page DIR]
//
// The page folder defaults to ../page beside the program (build/page).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
  std::string failure = quilvex::host::RunServer(options);
  std::fprintf(stderr, "quilvex-serve: %s\n", failure.c_str());
  return 1;
}
