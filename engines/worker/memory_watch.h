// The worker's memory cap. An engine can take gigabytes within the run's time
// limit (RE2 with 30,000 nested groups, a JVM left to its defaults), so while
// a run is in progress the worker measures the resident memory of its whole
// process group — itself and every helper it started — and past the cap ends
// them all, after answering the run with kOutOfMemory's message. The next
// request goes to a fresh worker, as after any worker that ends.
//
//   MemoryWatch watch(WorkerMemoryCap(), [&](double id, const std::string& label) {
//     post(RunResultUtf8(id, Error{OutOfMemoryMessage(label, cap)}));
//     kill(0, SIGKILL);
//   });
//   watch.Begin(request.id, "RE2");  …run…  watch.End();
#ifndef QX_ENGINES_WORKER_MEMORY_WATCH_H_
#define QX_ENGINES_WORKER_MEMORY_WATCH_H_

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qx::worker {

// The cap of one worker's process group, unless QUILVEX_WORKER_MEMORY_MIB
// names another (tests use a small one).
inline constexpr std::size_t kWorkerMemoryCapMiB = 1536;

// The cap in bytes, from the environment or kWorkerMemoryCapMiB.
[[nodiscard]] std::size_t WorkerMemoryCap();

// "The {label} engine ran out of its {N} MiB and was stopped."
[[nodiscard]] std::string OutOfMemoryMessage(const std::string& label, std::size_t cap_bytes);

// The resident memory of every process in process group `group`, in bytes,
// read from /proc.
[[nodiscard]] std::size_t GroupResidentBytes(pid_t group);

class MemoryWatch {
 public:
  // Called once, from the watch's own thread, with the run that passed the cap.
  using Exceeded = std::function<void(double id, const std::string& label)>;

  MemoryWatch(std::size_t cap_bytes, Exceeded exceeded,
              std::chrono::milliseconds interval = std::chrono::milliseconds(20));
  ~MemoryWatch();
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;

  // A run starts (its engine may load first): measure until End.
  void Begin(double id, std::string label);
  void End();

 private:
  void Loop();

  const std::size_t cap_;
  const Exceeded exceeded_;
  const std::chrono::milliseconds interval_;
  const pid_t group_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::pair<double, std::string>> running_;  // guarded by mutex_
  bool stopping_ = false;                                 // guarded by mutex_
  std::thread thread_;
};

}  // namespace qx::worker

#endif  // QX_ENGINES_WORKER_MEMORY_WATCH_H_
