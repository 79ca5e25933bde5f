// Files waiting to be opened by the page: named on the command line at start,
// or handed over by a second start of the program.
//
// The host appends canonical paths (TakeArguments) and tells the page with the
// event `open-requests`; the page takes the whole list with the command
// `take_open_requests` and opens the last one.
#ifndef QUILVEX_HOST_COMMANDS_OPEN_REQUESTS_H_
#define QUILVEX_HOST_COMMANDS_OPEN_REQUESTS_H_

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/access_scope.h"

namespace quilvex::host {

// A list of paths (UTF-8 text) behind a mutex. Thread-safe.
class OpenRequests {
 public:
  // Appends `paths` in order, all under one lock, so a concurrent Take sees
  // either none or all of them.
  void Append(std::vector<std::string> paths);

  // Returns every waiting path, oldest first, and leaves the list empty.
  [[nodiscard]] std::vector<std::string> Take();

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

// Turns the program's arguments into open requests. For each argument in
// order: join it onto `working_directory` (an absolute argument stays as it
// is; with an empty working directory only absolute arguments can succeed);
// keep it only when it names an existing regular file; replace it by its
// canonical path; add that to `scope` (a failure is ignored, the path is still
// queued); make it text, replacing invalid UTF-8. Everything else, options
// such as "--help" included, is skipped silently.
// Appends the survivors to `requests` at once and returns true when there was
// at least one: the caller then emits `open-requests` (after this returns,
// so never under the list's lock).
[[nodiscard]] bool TakeArguments(const std::vector<std::string>& arguments,
                                 std::string_view working_directory, AccessScope& scope,
                                 OpenRequests& requests);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_COMMANDS_OPEN_REQUESTS_H_
