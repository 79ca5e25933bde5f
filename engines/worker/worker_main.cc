// quilvex-worker: one matching worker, driven through standard input and
// output in the frames of framing.h. The host (or qvx) starts one per
// page-side worker and ends it by killing its process group; the worker
// itself ends when its input closes.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/json.h"
#include "engines/worker/engine_registry.h"
#include "engines/worker/framing.h"
#include "engines/worker/worker_session.h"

int main() {
  // A driver that went away shows as a failed write, which ends the worker,
  // rather than as a signal in the middle of a frame.
  std::signal(SIGPIPE, SIG_IGN);

  qx::worker::WorkerSession session(qx::worker::BuiltInEngines(), qx::worker::BuiltInPomsky());
  qx::worker::FrameReader reader(STDIN_FILENO);
  const auto post = [](std::string_view message) {
    if (std::optional<qx::Error> failed = qx::worker::WriteFrame(STDOUT_FILENO, message)) {
      std::fprintf(stderr, "quilvex-worker: %s\n", failed->message.c_str());
      std::_Exit(1);
    }
  };
  for (;;) {
    qx::Result<std::optional<std::string>> frame = reader.Next();
    if (!frame.ok()) {
      std::fprintf(stderr, "quilvex-worker: %s\n", frame.error().message.c_str());
      return 1;
    }
    if (!frame.value()) return 0;
    session.Handle(*frame.value(), post);
  }
}
