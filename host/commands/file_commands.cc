// The file facilities of the page: stat, read, list, exists, mkdir, write,
// the data folder and path joining. Each checks the scope before it touches
// the disk; a path outside it is refused with the same message whether or not
// it exists, so the page cannot probe the rest of the machine.
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/utf16.h"
#include "host/commands/commands_internal.h"
#include "host/commands/file_io.h"
#include "host/commands/path_rule.h"

namespace quilvex::host::internal {
namespace {

using qx::json::Value;

// Bounds what one read answer can hold in memory (the page gets it whole).
constexpr std::size_t kMaxReadSize = std::size_t{256} << 20;
// A text read whole is JSON-escaped for the page, up to six times its size;
// the largest text the page opens is a 60 MiB project.
constexpr std::size_t kMaxTextReadSize = std::size_t{64} << 20;

// Converts UTF-8 to the UTF-16 that the JSON values hold. Every name and text sent back to the
// page goes through it.
Value Text(std::string_view utf8) { return Value(qx::Utf8ToUtf16(utf8)); }

enum class Access { kRead, kWrite };

// The path argument of a JSON request, checked against the scope.
qx::Result<std::string> ScopedPath(HostContext& context, const Request& request,
                                   std::string_view command, Access access,
                                   AccessScope::Follow follow) {
  // The checks run in this order: a missing or non-string argument, then the path rule, then the
  // scope. Both refusals name the path as it was given.
  auto path = StringArgument(request, command, "path");
  if (!path.ok()) return path.error();
  const std::string refused =
      (access == Access::kRead ? "Quilvex isn’t allowed to read " : "Quilvex isn’t allowed to write ") +
      path.value();
  // A path that breaks the rule keeps the plain refusal even in serve mode, because ScopeRefusal
  // is applied only to scope refusals.
  if (!FollowsPathRule(path.value())) return qx::Error{refused};
  if (!context.scope.Allows(path.value(), follow)) return qx::Error{ScopeRefusal(context, refused)};
  return path;
}

// It is given modes from lstat or from AT_SYMLINK_NOFOLLOW, so a link is reported as a link.
// Anything that is neither a link nor a folder, devices and pipes included, counts as a file.
std::u16string_view KindName(mode_t mode) {
  if (S_ISLNK(mode)) return u"link";
  if (S_ISDIR(mode)) return u"folder";
  return u"file";
}

CommandAnswer StatCommand(HostContext& context, const Request& request) {
  // Describes the link itself, as the page asks whether something is a link.
  auto path = ScopedPath(context, request, "fs_stat", Access::kRead,
                         AccessScope::Follow::kParentOnly);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  struct stat info;
  if (lstat(path.value().c_str(), &info) != 0) {
    return CommandAnswer::Failure(SystemError(errno).message);
  }
  Value answer(qx::json::Object{});
  // st_size is sent as a double, the JSON number type, which is exact up to 2^53 bytes.
  answer.Set(u"size", static_cast<double>(info.st_size));
  answer.Set(u"kind", Value(KindName(info.st_mode)));
  return CommandAnswer::Json(answer);
}

CommandAnswer ReadTextFileCommand(HostContext& context, const Request& request) {
  auto path = ScopedPath(context, request, "fs_read_text_file", Access::kRead,
                         AccessScope::Follow::kAll);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  auto bytes = ReadWholeFile(path.value(), kMaxTextReadSize);
  // The size limit shows up only as the EFBIG text, so comparing the messages is how it is told
  // apart from other errors. It is then given a message stating the limit, 64 MiB from (64 << 20)
  // >> 20.
  if (!bytes.ok() && bytes.error().message == SystemError(EFBIG).message) {
    return CommandAnswer::Failure("This file is larger than Quilvex reads as text (" +
                                  std::to_string(kMaxTextReadSize >> 20) + " MiB).");
  }
  if (!bytes.ok()) return CommandAnswer::Failure(bytes.error().message);
  return CommandAnswer::Json(Text(bytes.value()));
}

CommandAnswer ReadFileCommand(HostContext& context, const Request& request) {
  auto path = ScopedPath(context, request, "fs_read_file", Access::kRead,
                         AccessScope::Follow::kAll);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  // The raw bytes go back unescaped, so the larger 256 MiB bound applies.
  auto bytes = ReadWholeFile(path.value(), kMaxReadSize);
  if (!bytes.ok()) return CommandAnswer::Failure(bytes.error().message);
  return CommandAnswer::Bytes(std::move(bytes).value());
}

CommandAnswer ReadDirCommand(HostContext& context, const Request& request) {
  auto path = ScopedPath(context, request, "fs_read_dir", Access::kRead,
                         AccessScope::Follow::kAll);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  // The scope check used kAll, so a link to a folder is listed as the folder it points to.
  DIR* folder = opendir(path.value().c_str());
  if (folder == nullptr) return CommandAnswer::Failure(SystemError(errno).message);
  std::vector<std::pair<std::string, mode_t>> entries;
  int error = 0;
  while (true) {
    // readdir returns null both at the end of the folder and on an error. Clearing errno first is
    // what tells the two apart.
    errno = 0;
    struct dirent* entry = readdir(folder);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    // An entry that vanished since readdir is left out.
    if (fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.emplace_back(std::string(name), info.st_mode);
  }
  // Closed before the error check, so the DIR is released on both paths.
  closedir(folder);
  if (error != 0) return CommandAnswer::Failure(SystemError(error).message);
  // Pairs compare by name first, and names are unique within a folder, so the list is in the byte
  // order of the names whatever order readdir gave.
  std::sort(entries.begin(), entries.end());
  qx::json::Array answer;
  for (const auto& [name, mode] : entries) {
    Value item(qx::json::Object{});
    item.Set(u"name", Text(name));
    item.Set(u"kind", Value(KindName(mode)));
    answer.push_back(std::move(item));
  }
  return CommandAnswer::Json(Value(std::move(answer)));
}

CommandAnswer ExistsCommand(HostContext& context, const Request& request) {
  auto path = ScopedPath(context, request, "fs_exists", Access::kRead,
                         AccessScope::Follow::kAll);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  struct stat info;
  // stat follows links, so a dangling link reports false. Any stat failure, a permission error
  // included, answers false rather than an error.
  return CommandAnswer::Json(stat(path.value().c_str(), &info) == 0);
}

CommandAnswer MkdirCommand(HostContext& context, const Request& request) {
  auto path = ScopedPath(context, request, "fs_mkdir", Access::kWrite,
                         AccessScope::Follow::kAll);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  // recursive may be missing, null, true or false. Any other value is an error.
  const Value* recursive = request.arguments().Find(u"recursive");
  if (recursive != nullptr && !recursive->is_bool() && !recursive->is_null()) {
    return CommandAnswer::Failure("“fs_mkdir” needs “recursive” as true or false");
  }
  // Missing and null both mean a single mkdir, which fails when the parent is absent or the folder
  // already exists.
  const bool parents = recursive != nullptr && recursive->is_bool() && recursive->as_bool();
  int made = parents ? g_mkdir_with_parents(path.value().c_str(), 0777)
                     : mkdir(path.value().c_str(), 0777);
  if (made != 0) return CommandAnswer::Failure(SystemError(errno).message);
  return CommandAnswer::Json(nullptr);
}

CommandAnswer WriteFileCommand(HostContext& context, const Request& request) {
  // The file's bytes come as the raw body, so the path comes in a header rather than in JSON
  // arguments.
  auto path = PathHeader(request);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  bool create_new = false;
  // An absent header means false. The value is matched case-sensitively, so "True" is refused.
  if (const std::string* header = request.FindHeader("create-new")) {
    if (*header == "true") {
      create_new = true;
    } else if (*header != "false") {
      return CommandAnswer::Failure("The create-new header must be true or false");
    }
  }
  const std::string& target = path.value();
  const std::string refused = "Quilvex isn’t allowed to write " + target;
  if (!FollowsPathRule(target)) return CommandAnswer::Failure(refused);
  if (!context.scope.Allows(target, AccessScope::Follow::kAll)) {
    return CommandAnswer::Failure(ScopeRefusal(context, refused));
  }
  // O_NONBLOCK keeps open() from waiting forever on a FIFO no one reads;
  // only a regular file is written (and truncated only once known to be one).
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (create_new ? O_EXCL : 0);
  int fd = open(target.c_str(), flags, 0666);
  // With O_NONBLOCK, opening a FIFO for writing when it has no reader fails with ENXIO, which is
  // reported as not a regular file.
  if (fd < 0) return CommandAnswer::Failure(errno == ENXIO ? "Not a regular file" : SystemError(errno).message);
  struct stat info;
  // A path that opened but is a device, a socket or a FIFO with a reader is closed without being
  // written.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return CommandAnswer::Failure("Not a regular file");
  }
  // O_TRUNC is left out of the flags so that only a file confirmed to be regular is emptied. With
  // create_new the file was just made and is already empty.
  if (!create_new && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    return CommandAnswer::Failure(SystemError(error).message);
  }
  // Back to blocking writes: a regular file's never wait, and WriteAll expects whole writes.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto written = WriteAll(fd, request.bytes());
  // The close result is kept and checked after the write result, since a failed close can mean the
  // data did not reach the file.
  int closed = close(fd);
  if (!written.ok()) return CommandAnswer::Failure(written.error().message);
  // errno still holds close's error, since nothing has run in between.
  if (closed != 0) return CommandAnswer::Failure(SystemError(errno).message);
  return CommandAnswer::Json(nullptr);
}

CommandAnswer AppDataDirCommand(HostContext& context, const Request&) {
  // The folder is answered as the scope holds it, with no checks of its own.
  return CommandAnswer::Json(Text(context.scope.data_folder()));
}

CommandAnswer PathJoinCommand(HostContext&, const Request& request) {
  const char kNeedsParts[] = "“path_join” needs “parts” as a list of strings";
  // A bytes request has no arguments, so it gets the same failure as a missing parts.
  const Value* parts = request.is_json() ? request.arguments().Find(u"parts") : nullptr;
  if (parts == nullptr || !parts->is_array()) return CommandAnswer::Failure(kNeedsParts);
  std::vector<std::string> pieces;
  for (const Value& part : parts->as_array()) {
    // One element that isn't a string fails the whole call.
    if (!part.is_string()) return CommandAnswer::Failure(kNeedsParts);
    pieces.push_back(qx::Utf16ToUtf8(part.as_string()));
  }
  // An empty list is allowed and goes to JoinPathPieces as it is.
  return CommandAnswer::Json(Text(JoinPathPieces(pieces)));
}

}  // namespace

// TryRunHostCommand searches this table after kHostCommands, taking the first entry whose name
// matches exactly.
const CommandEntry kFileCommands[] = {
    {"fs_stat", StatCommand},
    {"fs_read_text_file", ReadTextFileCommand},
    {"fs_read_file", ReadFileCommand},
    {"fs_read_dir", ReadDirCommand},
    {"fs_exists", ExistsCommand},
    {"fs_mkdir", MkdirCommand},
    {"fs_write_file", WriteFileCommand},
    {"app_data_dir", AppDataDirCommand},
    {"path_join", PathJoinCommand},
};
// Counted here because other files see only an array of unknown size.
const std::size_t kFileCommandCount = std::size(kFileCommands);

}  // namespace quilvex::host::internal
