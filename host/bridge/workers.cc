/*
 * Keeps the table of worker processes, keyed by id and guarded by mutex_. Start registers a
 * process whose messages and exit become page events carrying its id. The exit callback removes
 * the entry and hands the process to Reap. Post, Terminate and PageGone act only on entries whose
 * page matches.
 */
#include "host/bridge/workers.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace quilvex::host {

WorkerRegistry::WorkerRegistry(PageEventSink emit, std::string worker_program)
    : emit_(std::move(emit)), program_(std::move(worker_program)) {}

WorkerRegistry::~WorkerRegistry() {
  std::map<std::int64_t, Entry> workers;
  {
    std::lock_guard lock(mutex_);
    // The table is swapped out under the lock and cleared outside it. Exit callbacks that run
    // while processes are destroyed take mutex_, and holding it here would deadlock them.
    workers.swap(workers_);
  }
  workers.clear();  // each destructor kills its process and waits for its threads
}

qx::Result<std::int64_t> WorkerRegistry::Start(std::string page) {
  // Held until the worker is in the table: a worker that ends at once must
  // find its entry when its exit callback comes.
  std::unique_lock lock(mutex_);
  // An unset is_live_ lets every page start workers.
  if (is_live_ && !is_live_(page)) return qx::Error{"This page isn’t connected to Quilvex any more; reload it."};
  const auto own = static_cast<std::size_t>(
      std::count_if(workers_.begin(), workers_.end(), [&](const auto& entry) { return entry.second.page == page; }));
  if (own >= kMaxWorkersPerPage) {
    return qx::Error{"This page already has " + std::to_string(kMaxWorkersPerPage) + " workers running."};
  }
  // Ids start at 1 and are never reused while the registry lives.
  const std::int64_t id = next_id_++;
  const std::string prefix = "{\"id\":" + std::to_string(id);
  auto started = qx::worker::WorkerProcess::Start(
      [this, page, prefix](std::string message) {
        // The worker's message is spliced in as raw JSON text. With id 3, this yields
        // {"id":3,"message":<message>}.
        emit_(page, "worker-message", prefix + ",\"message\":" + message + "}");
      },
      [this, page, prefix, id](qx::worker::WorkerExit exit) {
        emit_(page, "worker-exit", prefix + ",\"status\":" + std::to_string(exit.status()) + "}");
        std::unique_ptr<qx::worker::WorkerProcess> ended;
        {
          std::lock_guard lock(mutex_);
          auto found = workers_.find(id);
          if (found != workers_.end()) {
            // The process is moved out under the lock and destroyed after the lock is released,
            // through Reap.
            ended = std::move(found->second.process);
            workers_.erase(found);
          }
        }
        if (ended) Reap(std::move(ended));
      },
      qx::worker::WorkerProcess::Options{program_});
  if (!started.ok()) return started.error();
  // Insertion happens while the lock from Start is still held, so an exit callback waiting on
  // mutex_ finds the entry.
  workers_[id] = Entry{std::move(page), std::move(started.value())};
  return id;
}

qx::Result<std::monostate> WorkerRegistry::Post(std::string_view page, std::int64_t id, std::string message) {
  std::lock_guard lock(mutex_);
  auto found = workers_.find(id);
  // A worker of another page gets the same answer as a missing id.
  if (found == workers_.end() || found->second.page != page) {
    return qx::Error{"There is no worker " + std::to_string(id) + " for this page."};
  }
  found->second.process->Post(std::move(message));
  return std::monostate{};
}

void WorkerRegistry::Terminate(std::string_view page, std::int64_t id) {
  std::lock_guard lock(mutex_);
  auto found = workers_.find(id);
  // The entry goes when the exit callback reports the end.
  if (found != workers_.end() && found->second.page == page) found->second.process->Terminate();
}

void WorkerRegistry::SetLivePages(std::function<bool(std::string_view page)> is_live) {
  std::lock_guard lock(mutex_);
  is_live_ = std::move(is_live);
}

void WorkerRegistry::PageGone(std::string_view page) {
  std::lock_guard lock(mutex_);
  for (auto& [id, entry] : workers_) {
    // Only Terminate is called here; each entry leaves the table when its exit callback runs.
    if (entry.page == page) entry.process->Terminate();
  }
}

void WorkerRegistry::Reap(std::unique_ptr<qx::worker::WorkerProcess> process) {
  // Called from the worker's own reader thread, which its destructor joins.
  std::thread([process = std::move(process)]() mutable { process.reset(); }).detach();
}

}  // namespace quilvex::host
