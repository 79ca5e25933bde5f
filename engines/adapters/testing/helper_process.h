// Finding the helper process an adapter under test started, so that a test
// can kill it in the middle of a call and see the next call start another.
#ifndef QX_ENGINES_ADAPTERS_TESTING_HELPER_PROCESS_H_
#define QX_ENGINES_ADAPTERS_TESTING_HELPER_PROCESS_H_

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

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

}  // namespace qx::adapters::testing

#endif  // QX_ENGINES_ADAPTERS_TESTING_HELPER_PROCESS_H_
