/*
 * Queues file paths under a mutex and fills the queue from program arguments: TakeArguments
 * filters and canonicalizes them, records each in the access scope, then passes all survivors to
 * one Append, and Take drains the queue.
 */
#include "host/commands/open_requests.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/utf16.h"
#include "host/commands/path_rule.h"

namespace quilvex::host {

void OpenRequests::Append(std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  for (std::string& path : paths) paths_.push_back(std::move(path));
}

std::vector<std::string> OpenRequests::Take() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> taken;
  // Swapping empties the list and hands over its strings in one step, with no copies.
  taken.swap(paths_);
  return taken;
}

bool TakeArguments(const std::vector<std::string>& arguments,
                   std::string_view working_directory, AccessScope& scope,
                   OpenRequests& requests) {
  std::vector<std::string> found;
  for (const std::string& argument : arguments) {
    if (argument.empty()) continue;
    std::string joined = argument.front() == '/' ? argument
                         : working_directory.empty()
                             ? argument
                             : JoinPath(working_directory, argument);
    // Only a joined absolute path can be meant; a relative one would be read
    // against whatever folder this process happens to be in.
    if (joined.front() != '/') continue;
    struct stat info;
    // stat follows links, so a link to a regular file passes, while folders and missing names are
    // dropped.
    if (stat(joined.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    char* real = realpath(joined.c_str(), nullptr);
    if (real == nullptr) continue;
    std::string canonical(real);
    free(real);
    (void)scope.Add(canonical);
    // The UTF-16 round trip replaces invalid UTF-8 only in the queued text; the scope above was
    // given the raw bytes.
    found.push_back(qx::Utf16ToUtf8(qx::Utf8ToUtf16(canonical)));
  }
  if (found.empty()) return false;
  requests.Append(std::move(found));
  return true;
}

}  // namespace quilvex::host
