// Finding the helper process an adapter under test started, and killing it
// in the middle of a call to see the next call start another.
#ifndef QX_ENGINES_ADAPTERS_TESTING_HELPER_PROCESS_H_
#define QX_ENGINES_ADAPTERS_TESTING_HELPER_PROCESS_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "engines/adapters/engine_adapter.h"
#include "engines/adapters/testing/adapter_test_support.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::testing {

// The pid of a live child of this process whose command line holds
// `program` (the helper's script or program name); -1 when there is none.
inline pid_t ChildRunning(std::string_view program) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name in parentheses may hold spaces: the fields start after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    if (ppid != ::getpid() || state == 'Z') continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (command.find(program) != std::string::npos) return std::stoi(entry.path().filename());
  }
  return -1;
}

// Kills the helper running `program` while `adapter` runs `runaway` (a
// search still going after 300 ms), and expects `trap` as that run's error;
// then the next run, `next`, must start a fresh helper and find `spans`.
inline void ExpectAFreshHelperAfterACrash(EngineAdapter& adapter, std::string_view program,
                                          const RunInput& runaway, std::string_view trap, const RunInput& next,
                                          const Spans& spans) {
  const pid_t helper = ChildRunning(program);
  ASSERT_GT(helper, 0) << program;
  std::thread killer([helper] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(helper, SIGKILL);
  });
  const protocol::RunAnswer stopped = adapter.Run(runaway, protocol::kMaxMatches);
  killer.join();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message, trap);

  const protocol::RunAnswer answer = adapter.Run(next, protocol::kMaxMatches);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(SpansOf(answer), spans);
  const pid_t fresh = ChildRunning(program);
  EXPECT_GT(fresh, 0);
  EXPECT_NE(fresh, helper);
}

}  // namespace qx::adapters::testing

#endif  // QX_ENGINES_ADAPTERS_TESTING_HELPER_PROCESS_H_
