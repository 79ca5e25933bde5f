/*
 * Runs an outside program once over many patterns. RunBatch writes a script and the patterns,
 * joined by line breaks, to a fresh temporary folder. It passes their paths to a shell command
 * through environment variables and reads back one result line per pattern. FindProgram locates
 * the executable to put in that command.
 */
#include "analysis/readers/batch_program.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qx::readers {

// Searches the non-empty entries of PATH in order, then /usr/bin, and returns the first candidate
// that access reports as executable.
std::string FindProgram(const std::string& name) {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream stream(path);
    std::string folder;
    while (std::getline(stream, folder, ':')) {
      if (!folder.empty()) folders.push_back(folder);
    }
  }
  folders.push_back("/usr/bin");
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

BatchAnswer RunBatch(const std::string& command, const std::string& script,
                     const std::vector<std::string>& patterns) {
  BatchAnswer answer;
  std::string folder = (std::filesystem::temp_directory_path() / "qx-batch-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so after this call folder holds the real path.
  if (mkdtemp(folder.data()) == nullptr) {
    answer.failure = "can't make a temporary folder";
    return answer;
  }
  const std::string script_path = folder + "/script";
  const std::string patterns_path = folder + "/patterns";
  const std::string results_path = folder + "/results";
  std::ofstream(script_path, std::ios::binary) << script;
  {
    std::ofstream out(patterns_path, std::ios::binary);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (i > 0) out << '\n';
      out << patterns[i];
    }
  }
  const std::string full = "export QX_SCRIPT='" + script_path + "' QX_PATTERNS='" +
                           patterns_path + "' QX_RESULTS='" + results_path + "'; " + command +
                           " </dev/null >/dev/null 2>&1";
  // Success depends on the line count alone. The exit status only goes into the failure text.
  const int status = std::system(full.c_str());
  std::ifstream in(results_path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) answer.lines.push_back(line);
  std::filesystem::remove_all(folder);
  if (answer.lines.size() != patterns.size()) {
    answer.failure = "`" + command + "` (status " + std::to_string(status) + ") answered " +
                     std::to_string(answer.lines.size()) + " lines for " +
                     std::to_string(patterns.size()) + " patterns";
    return answer;
  }
  answer.ok = true;
  return answer;
}

}  // namespace qx::readers
