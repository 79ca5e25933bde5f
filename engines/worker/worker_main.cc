// quilvex-worker: one matching worker, driven through standard input and
// output in the frames of framing.h. The host (or qvx) starts one per
// page-side worker and ends it by killing its process group; the worker
// itself ends when its input closes.

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/json.h"
#include "engines/worker/engine_registry.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/framing.h"
#include "engines/worker/memory_watch.h"
#include "engines/worker/worker_session.h"

int main() {
  // A driver that went away shows as a failed write, which ends the worker,
  // rather than as a signal in the middle of a frame.
  std::signal(SIGPIPE, SIG_IGN);

  qx::worker::WorkerSession session(qx::worker::BuiltInEngines(), qx::worker::BuiltInPomsky());
  qx::worker::FrameReader reader(STDIN_FILENO);
  // The run's answer and the memory watch's may be written from two threads.
  std::mutex output;
  const auto post = [&output](std::string_view message) {
    std::lock_guard lock(output);
    if (std::optional<qx::Error> failed = qx::worker::WriteFrame(STDOUT_FILENO, message)) {
      std::fprintf(stderr, "quilvex-worker: %s\n", failed->message.c_str());
      std::_Exit(1);
    }
  };
  // Past the cap, the run is answered and the whole process group ends: the
  // engine in this process and any helper it started.
  const std::size_t cap = qx::worker::WorkerMemoryCap();
  qx::worker::MemoryWatch watch(cap, [&](double id, const std::string& label) {
    post(qx::protocol::RunResultUtf8(id, qx::protocol::RunAnswer(qx::Error{qx::worker::OutOfMemoryMessage(label, cap)})));
    // The group is ours when we lead it (as our owners start us); otherwise
    // the helpers end with us by their parent-death signal.
    if (getpgrp() == getpid()) kill(0, SIGKILL);
    std::_Exit(1);
  });
  session.SetRunObserver({[&watch](double id, const std::string& label) { watch.Begin(id, label); },
                          [&watch] { watch.End(); }});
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
