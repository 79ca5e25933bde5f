// For tests that drive real worker processes: a WorkerProcess whose messages
// and exit are collected, to be awaited with a deadline.

#ifndef QX_ENGINES_WORKER_WORKER_TEST_SUPPORT_H_
#define QX_ENGINES_WORKER_WORKER_TEST_SUPPORT_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engines/worker/worker_process.h"

namespace qx::worker {

class CollectedWorker {
 public:
  // Starts `program` (the built quilvex-worker unless told otherwise).
  explicit CollectedWorker(std::string program = QX_TEST_WORKER_PROGRAM) {
    Result<std::unique_ptr<WorkerProcess>> started = WorkerProcess::Start(
        [this](std::string message) {
          std::lock_guard lock(mutex_);
          messages_.push_back(std::move(message));
          changed_.notify_all();
        },
        [this](WorkerExit exit) {
          std::lock_guard lock(mutex_);
          exit_ = exit;
          changed_.notify_all();
        },
        {std::move(program)});
    if (started.ok()) process_ = std::move(started).value();
    else start_error_ = started.error().message;
  }

  WorkerProcess* process() { return process_.get(); }
  const std::string& start_error() const { return start_error_; }

  // The next message, or nullopt when none comes within `wait`.
  std::optional<std::string> Next(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, wait, [this] { return !messages_.empty(); })) return std::nullopt;
    std::string message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

  // How the process ended, or nullopt when it has not within `wait`.
  std::optional<WorkerExit> Exit(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [this] { return exit_.has_value(); });
    return exit_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> messages_;
  std::optional<WorkerExit> exit_;
  std::string start_error_;
  // Last, so it is destroyed (its threads joined) before what they touch.
  std::unique_ptr<WorkerProcess> process_;
};

}  // namespace qx::worker

#endif  // QX_ENGINES_WORKER_WORKER_TEST_SUPPORT_H_
