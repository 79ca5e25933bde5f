// One quilvex-worker process, owned by the host (or by qvx).
//
// The host keeps one WorkerProcess per page-side worker: `worker_start` makes
// one, `worker_post` posts to it, `worker_terminate` terminates it, and its
// callbacks become the `worker-message` and `worker-exit` events.
//
//   Result<std::unique_ptr<WorkerProcess>> worker = WorkerProcess::Start(
//       [](std::string message) { Emit("worker-message", message); },
//       [](WorkerExit exit) { Emit("worker-exit", exit.status()); });
//   worker.value()->Post(R"({"id":1,"flavor":"pcre2","source":"a+","flags":"g","text":"caab"})");
//   …
//   worker.value()->Terminate();  // frees the CPU at once, even mid-match
//
// The process runs in a process group of its own, and every helper it starts
// stays in that group, so Terminate kills them all with one SIGKILL. Nothing
// outlives the host: the worker is started with PR_SET_PDEATHSIG (SIGKILL),
// from a launcher thread that lives as long as the host process (the signal
// follows the thread that forked, not the process). The host therefore need
// not kill workers at shutdown, though destroying a WorkerProcess does.
//
// Messages are frames of framing.h; this class takes and gives their
// payloads, one serialized JSON value each, and does not look inside them.
// No GLib, no GTK: plain POSIX threads and pipes.

#ifndef QX_ENGINES_WORKER_WORKER_PROCESS_H_
#define QX_ENGINES_WORKER_WORKER_PROCESS_H_

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/result.h"

namespace qx::worker {

// How a worker process ended.
struct WorkerExit {
  bool signaled = false;  // killed by a signal (Terminate gives SIGKILL)
  int code = 0;           // the exit status, or the signal's number

  // One number for an event payload, as a shell reports it: the exit status,
  // or 128 + the signal's number.
  [[nodiscard]] int status() const { return signaled ? 128 + code : code; }
};

// Where quilvex-worker is by default: beside the running program
// (the folder of /proc/self/exe).
[[nodiscard]] std::string DefaultWorkerProgram();

class WorkerProcess {
 public:
  // Called with each message the worker posts, in order.
  using MessageCallback = std::function<void(std::string message)>;
  // Called once, after the last message, when the process has ended.
  using ExitCallback = std::function<void(WorkerExit exit)>;

  struct Options {
    // The program to run; empty means DefaultWorkerProgram().
    std::string program;
  };

  // Starts a worker. Both callbacks run on this instance's reader thread
  // (never on the caller's), never concurrently, and never after the
  // destructor has returned; they must not destroy the WorkerProcess.
  // Returns once the program has been exec'd (a few milliseconds: the fork
  // happens on the launcher thread). Fails, with nothing left running, when
  // the program is missing or cannot be started.
  [[nodiscard]] static Result<std::unique_ptr<WorkerProcess>> Start(MessageCallback on_message,
                                                                    ExitCallback on_exit,
                                                                    Options options = {});

  // Queues `message` (one serialized JSON value, UTF-8) for the worker and
  // returns at once: a writer thread feeds the worker, which reads only
  // between runs. Messages queued after the worker ended are dropped.
  // Any thread.
  void Post(std::string message);

  // Kills the worker and its whole process group with SIGKILL, at once.
  // The exit callback still follows. Harmless after the worker ended and
  // when called again. Any thread, including the callbacks.
  void Terminate();

  // The worker's process id, which is also its process group id.
  [[nodiscard]] pid_t pid() const { return pid_; }

  // Terminates the worker and waits for its threads (and so its callbacks)
  // to finish. REQUIRES: not called from one of the callbacks.
  ~WorkerProcess();

  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

 private:
  WorkerProcess(pid_t pid, int to_worker, int from_worker, MessageCallback on_message,
                ExitCallback on_exit);
  void ReadLoop();
  void WriteLoop();
  void WaitLoop();

  const pid_t pid_;
  const int to_worker_;
  const int from_worker_;
  MessageCallback on_message_;
  ExitCallback on_exit_;

  std::mutex mutex_;
  std::condition_variable wake_writer_;
  std::deque<std::string> outgoing_;  // guarded by mutex_
  bool stopping_ = false;             // guarded by mutex_
  bool exited_ = false;               // guarded by mutex_: the process has ended (maybe not reaped)
  std::condition_variable exit_known_;
  std::optional<WorkerExit> exit_;    // guarded by mutex_: set once reaped

  std::thread reader_;  // messages, then the exit callback
  std::thread writer_;  // posts
  std::thread waiter_;  // the process's end
};

}  // namespace qx::worker

#endif  // QX_ENGINES_WORKER_WORKER_PROCESS_H_
