// The page's matching workers, as the host owns them: one quilvex-worker
// process per page-side worker, started, fed and killed through the bridge
// (`worker_start`, `worker_post`, `worker_terminate`), answering with the
// events `worker-message` {id, message} and `worker-exit` {id, status}.
//
// Each worker belongs to the page that started it. When that page goes away
// (it reloads, its event stream closes), its workers are killed with it, so a
// runaway pattern never outlives the page that asked for it.
#ifndef QUILVEX_HOST_BRIDGE_WORKERS_H_
#define QUILVEX_HOST_BRIDGE_WORKERS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/worker/worker_process.h"

namespace quilvex::host {

// Sends an event to one page.
using PageEventSink = std::function<void(std::string_view page, std::string_view name, std::string_view payload)>;

// The most workers one page may have at once: its main run, a side runner per
// panel, the compare pool, the files and debugger workers, and room to spare.
inline constexpr std::size_t kMaxWorkersPerPage = 24;

class WorkerRegistry {
 public:
  explicit WorkerRegistry(PageEventSink emit, std::string worker_program = {});
  ~WorkerRegistry();
  WorkerRegistry(const WorkerRegistry&) = delete;
  WorkerRegistry& operator=(const WorkerRegistry&) = delete;

  // Starts a worker for `page` and returns its id, or the reason it could not
  // start: among them a page that isn't there (`is_live` says no: its event
  // stream is closed, so nothing would ever end its workers) and a page that
  // already has kMaxWorkersPerPage.
  [[nodiscard]] qx::Result<std::int64_t> Start(std::string page);

  // Decides which pages may start workers; every page, until set.
  void SetLivePages(std::function<bool(std::string_view page)> is_live);

  // Queues one message (a JSON value as UTF-8) for worker `id` of `page`.
  // Fails when the page has no such worker.
  [[nodiscard]] qx::Result<std::monostate> Post(std::string_view page, std::int64_t id, std::string message);

  // Kills worker `id` of `page` and everything it started; unknown ids are ignored.
  void Terminate(std::string_view page, std::int64_t id);

  // Kills every worker of `page`.
  void PageGone(std::string_view page);

 private:
  struct Entry {
    std::string page;
    std::unique_ptr<qx::worker::WorkerProcess> process;
  };
  // Destroys entries away from the workers' own threads, which may not destroy them.
  void Reap(std::unique_ptr<qx::worker::WorkerProcess> process);

  PageEventSink emit_;
  std::string program_;
  std::function<bool(std::string_view)> is_live_;  // guarded by mutex_
  std::mutex mutex_;
  std::map<std::int64_t, Entry> workers_;  // guarded by mutex_
  std::int64_t next_id_ = 1;               // guarded by mutex_
};

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_BRIDGE_WORKERS_H_
