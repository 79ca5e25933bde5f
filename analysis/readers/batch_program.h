// For the readers' differential tests: runs an outside program (vim, emacs)
// over a batch of patterns at once, since starting it per pattern would be
// slow. Test-only.

#ifndef QX_ANALYSIS_READERS_BATCH_PROGRAM_H_
#define QX_ANALYSIS_READERS_BATCH_PROGRAM_H_

#include <string>
#include <vector>

namespace qx::readers {

// The full path of `name` found on PATH, else in /usr/bin; empty when there
// is none.
[[nodiscard]] std::string FindProgram(const std::string& name);

struct BatchAnswer {
  bool ok = false;
  std::string failure;             // why the run failed, when !ok
  std::vector<std::string> lines;  // one answer per pattern, in order
};

// Writes `script` and the patterns (UTF-8, one per line, so none may hold a
// line break) to a fresh temporary folder, then runs `command` through the
// shell with QX_SCRIPT, QX_PATTERNS and QX_RESULTS naming the files. The
// program must write one line per pattern to QX_RESULTS.
[[nodiscard]] BatchAnswer RunBatch(const std::string& command, const std::string& script,
                                   const std::vector<std::string>& patterns);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_BATCH_PROGRAM_H_
