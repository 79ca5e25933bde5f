/*
 * Measures memory for the worker's cap and reports a run that goes past it. The cap comes from the
 * environment or the built-in default. GroupResidentBytes walks /proc and adds up the resident
 * pages of every process in a group. MemoryWatch runs its own thread, which sleeps until Begin
 * names a run, then measures the group every interval. The first time the total exceeds the cap
 * while the same run is still in progress, it calls exceeded_ once and the thread ends.
 */
#include "engines/worker/memory_watch.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qx::worker {

std::size_t WorkerMemoryCap() {
  std::size_t mib = kWorkerMemoryCapMiB;
  // The value must be all decimal digits and above zero: "384" gives 384 MiB, while "0", "12abc"
  // or an empty value keep the default.
  if (const char* given = std::getenv("QUILVEX_WORKER_MEMORY_MIB")) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(given, &end, 10);
    if (end != given && *end == '\0' && value > 0) mib = static_cast<std::size_t>(value);
  }
  // MiB to bytes: 384 << 20 is 402,653,184.
  return mib << 20;
}

std::string OutOfMemoryMessage(const std::string& label, std::size_t cap_bytes) {
  // The cap is shown in whole MiB, rounded down.
  return "The " + label + " engine ran out of its " + std::to_string(cap_bytes >> 20) + " MiB and was stopped.";
}

namespace {

// The process group of `pid` from /proc/PID/stat, whose second field (the
// command) may hold spaces and parentheses: the fields after it start past
// its last ')'.
std::optional<pid_t> ProcessGroupOf(const char* pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  // The "e" mode flag opens the file close-on-exec, so helper processes started later do not
  // inherit it.
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return std::nullopt;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return std::nullopt;
  // The last ')' ends the command field even when the command itself contains ')', so the state,
  // parent and group fields follow it.
  const char* after = std::strrchr(line, ')');
  if (after == nullptr) return std::nullopt;
  char state = 0;
  int parent = 0;
  int group = 0;
  if (std::sscanf(after + 1, " %c %d %d", &state, &parent, &group) != 3) return std::nullopt;
  return static_cast<pid_t>(group);
}

std::size_t ResidentBytesOf(const char* pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/statm", pid);
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return 0;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  const int got = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  // statm's second field counts resident pages, so it is multiplied by the page size; a process
  // that has gone away counts as 0.
  return got == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

std::size_t GroupResidentBytes(pid_t group) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  std::size_t total = 0;
  while (const struct dirent* entry = readdir(proc)) {
    // Only entries whose names start with a digit are processes; a process that exits during the
    // scan adds nothing.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (ProcessGroupOf(entry->d_name) == group) total += ResidentBytesOf(entry->d_name);
  }
  closedir(proc);
  return total;
}

// The thread starts last, in the body, so every field it reads is already set; group_ is this
// process's own group, shared by the helpers it starts.
MemoryWatch::MemoryWatch(std::size_t cap_bytes, Exceeded exceeded, std::chrono::milliseconds interval)
    : cap_(cap_bytes), exceeded_(std::move(exceeded)), interval_(interval), group_(getpgrp()) {
  thread_ = std::thread([this] { Loop(); });
}

// stopping_ is set under the lock and then announced, so the thread wakes from whichever wait it
// is in before the join.
MemoryWatch::~MemoryWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Replaces any run already named; the notify wakes a thread that is idle and waiting for a run.
void MemoryWatch::Begin(double id, std::string label) {
  {
    std::lock_guard lock(mutex_);
    running_.emplace(id, std::move(label));
  }
  changed_.notify_all();
}

// No notify: the thread sees the cleared run when its current interval ends.
void MemoryWatch::End() {
  std::lock_guard lock(mutex_);
  running_.reset();
}

void MemoryWatch::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Idle, nothing is measured: the scan of /proc costs only while a run does.
    if (!running_) {
      changed_.wait(lock, [this] { return stopping_ || running_.has_value(); });
      continue;
    }
    // Only stopping_ cuts the interval short, so a run is measured at most once per interval.
    changed_.wait_for(lock, interval_, [this] { return stopping_; });
    if (stopping_ || !running_) continue;
    // Copies the run so the /proc scan can happen without the lock, leaving Begin and End free to
    // proceed meanwhile.
    const auto run = *running_;
    lock.unlock();
    const std::size_t used = GroupResidentBytes(group_);
    lock.lock();
    // The measurement is thrown away if the run ended or another id started while the scan was in
    // progress, so a late total is never blamed on the wrong run.
    if (used <= cap_ || !running_ || running_->first != run.first) continue;
    // The run is cleared and the lock released before exceeded_ is called; returning afterwards
    // ends the thread, so the callback runs at most once for each watch.
    running_.reset();
    lock.unlock();
    exceeded_(run.first, run.second);
    return;
  }
}

}  // namespace qx::worker
