/*
 * Exercises WorkerProcess with the real worker and with sh scripts acting as one. The tests check
 * that Terminate and destruction end the whole process group quickly and that a worker ending
 * itself reports its status and takes its background helpers along. They also check that a missing
 * program fails to start and where the default program is looked for. LivingInGroup counts a
 * group's running processes from /proc, WaitUntil polls a condition, and Script gives a temporary
 * executable that is deleted with it.
 */
#include "engines/worker/worker_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engines/worker/worker_test_support.h"

namespace qx::worker {
namespace {

using namespace std::chrono_literals;

// Living (not zombie) processes whose process group is `group`.
int LivingInGroup(pid_t group) {
  // Zombies (Z) and dead entries (X) are left out: a killed process that is not yet reaped keeps
  // its group id but no longer runs.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // Entries that are not processes, and processes that vanish meanwhile, give no stat line and
    // are skipped.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp …; comm may hold spaces, so read after ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z' && state != 'X') ++count;
  }
  return count;
}

// The condition is tested before the deadline, so one that already holds returns true at once;
// otherwise it is polled every 10 ms.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A shell script standing in for a worker, in a temporary folder.
class Script {
 public:
  explicit Script(const std::string& body) {
    char folder[] = "/tmp/qx-worker-test-XXXXXX";
    folder_ = ::mkdtemp(folder);
    path_ = folder_ + "/worker.sh";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // chmod and before it runs.
    std::ofstream(path_) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path_.c_str(), 0755);
  }
  ~Script() { std::filesystem::remove_all(folder_); }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// A PCRE2 search that runs for many seconds without reaching any of PCRE2's
// limits: every match scans the rest of the text and backs off again.
std::string LongRunningRequest() {
  // In the JSON, \\w decodes to \w; the text holds no 'b', so the optional group never matches yet
  // is retried from every position.
  return R"({"id":1,"flavor":"pcre2","source":"a(?:\\w*b)?","flags":"g","text":")" +
         std::string(400'000, 'a') + R"("})";
}

TEST(WorkerProcess, TerminateStopsABusyWorkerAtOnce) {
  CollectedWorker worker;
  ASSERT_TRUE(worker.process()) << worker.start_error();
  const pid_t group = worker.process()->pid();
  worker.process()->Post(LongRunningRequest());
  ASSERT_EQ(worker.Next(), R"({"id":1,"loading":"pcre2"})");
  ASSERT_EQ(worker.Next(), R"({"id":1,"loaded":true})");
  // Still matching: no result for a good while.
  EXPECT_FALSE(worker.Next(300ms));

  worker.process()->Terminate();
  const std::optional<WorkerExit> exit = worker.Exit(5s);
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->signaled);
  EXPECT_EQ(exit->code, SIGKILL);
  EXPECT_EQ(exit->status(), 128 + SIGKILL);
  // No polling is needed here: the exit is only known once the worker has been reaped.
  EXPECT_EQ(LivingInGroup(group), 0);
  // Posting to a worker that is gone is harmless.
  worker.process()->Post(R"({"id":2,"flavor":"pcre2","source":"a","flags":""})");
  // After the exit is known, Terminate sends nothing, since exited_ is set.
  worker.process()->Terminate();
}

TEST(WorkerProcess, TerminateKillsWhatTheWorkerStarted) {
  // A "helper" in the background, then the worker itself.
  Script script("sleep 300 &\nexec sleep 300");
  CollectedWorker worker(script.path());
  ASSERT_TRUE(worker.process()) << worker.start_error();
  const pid_t group = worker.process()->pid();
  // Waiting for two living members makes sure the background sleep exists before the kill.
  ASSERT_TRUE(WaitUntil([&] { return LivingInGroup(group) == 2; }, 5s));
  worker.process()->Terminate();
  ASSERT_TRUE(worker.Exit(5s));
  // Polled, because the background sleep is not the reaped worker and may take a moment to die.
  EXPECT_TRUE(WaitUntil([&] { return LivingInGroup(group) == 0; }, 5s));
}

TEST(WorkerProcess, AWorkerThatEndsItselfTakesItsHelpersAlong) {
  Script script("sleep 300 &\nexit 3");
  CollectedWorker worker(script.path());
  ASSERT_TRUE(worker.process()) << worker.start_error();
  const pid_t group = worker.process()->pid();
  // Exit 3 is reported as a plain status, while the waiter's group kill ends the 300-second
  // helper.
  const std::optional<WorkerExit> exit = worker.Exit(5s);
  ASSERT_TRUE(exit);
  EXPECT_FALSE(exit->signaled);
  EXPECT_EQ(exit->code, 3);
  EXPECT_TRUE(WaitUntil([&] { return LivingInGroup(group) == 0; }, 5s));
}

TEST(WorkerProcess, DestroyingABusyWorkerDoesNotWait) {
  const auto started = std::chrono::steady_clock::now();
  pid_t group = 0;
  {
    CollectedWorker worker;
    ASSERT_TRUE(worker.process()) << worker.start_error();
    group = worker.process()->pid();
    worker.process()->Post(LongRunningRequest());
    ASSERT_TRUE(worker.Next());  // loading
  }
  // The destructor kills and joins instead of waiting for the match, which runs for many seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(LivingInGroup(group), 0);
}

TEST(WorkerProcess, AMissingProgramIsAFailureToStart) {
  Result<std::unique_ptr<WorkerProcess>> started =
      WorkerProcess::Start([](std::string) {}, [](WorkerExit) {}, {"/nonexistent/quilvex-worker"});
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().message.find("/nonexistent/quilvex-worker"), std::string::npos)
      << started.error().message;
}

TEST(WorkerProcess, TheDefaultProgramLiesBesideTheRunningOne) {
  const std::string program = DefaultWorkerProgram();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The default keeps the running program's folder and swaps its name: for /opt/q/bin/qvx it is
  // /opt/q/bin/quilvex-worker.
  EXPECT_EQ(program, self.substr(0, self.rfind('/')) + "/quilvex-worker");
}

}  // namespace
}  // namespace qx::worker
