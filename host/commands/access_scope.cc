/*
 * Decides which paths the host may touch: the data folder and remembered entries, each either one
 * path or a whole tree, but never the private folder inside the data folder. Allows checks a path
 * as given, then again after resolving it on disk. In desktop mode, Add stores entries and
 * Load/Save keep them in a file in the private folder. Save writes a snapshot taken under mutex_,
 * serialized by save_mutex_ and ordered by a generation counter.
 */
#include "host/commands/access_scope.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "host/commands/atomic_write.h"
#include "host/commands/file_io.h"
#include "host/commands/path_rule.h"

namespace quilvex::host {
namespace {

// The scope's file: this line, then one record per entry: 'T' (a folder's
// tree) or 'F' (one path), the path's bytes, a NUL. Paths may hold any byte but
// NUL, so the file keeps them exactly, invalid UTF-8 included.
constexpr std::string_view kScopeFileHeader = "quilvex allowed paths 1\n";
// A scope file larger than this is not ours; it is ignored.
constexpr std::size_t kMaxScopeFileSize = 16 * 1024 * 1024;

std::optional<std::string> Canonical(const std::string& path) {
  // With a null buffer, realpath allocates the result, which is freed after copying.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  free(real);
  return result;
}

// Resolves the longest existing prefix and appends the missing components unchanged. For
// "/home/u/new/a.txt" with "new" absent, missing grows to "/a.txt", then to "/new/a.txt".
// "/home/u" then resolves, giving "/home/u/new/a.txt".
std::optional<std::string> ResolveAll(std::string_view path) {
  std::string current(path);
  std::string missing;  // the trailing components that do not exist, each with its "/"
  while (true) {
    if (std::optional<std::string> real = Canonical(current)) {
      if (missing.empty()) return real;
      // A prefix that resolves to "/" returns `missing` alone, which avoids "//new".
      return *real == "/" ? missing : *real + missing;
    }
    // Errors other than a missing component, such as a permission error, refuse the path.
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    // The path exists but does not resolve: a dangling link, which an open
    // with O_CREAT would follow to wherever it points.
    struct stat info;
    if (lstat(current.c_str(), &info) == 0) return std::nullopt;
    missing.insert(0, "/" + std::string(NameOf(current)));
    current = std::string(ParentOf(current));  // reaches "/", which always resolves
  }
}

}  // namespace

std::string DefaultDataFolder() {
  // Cleaned, so a doubled slash in XDG_DATA_HOME does not leave the folder
  // breaking the path rule and the scope empty.
  return JoinPathPieces({g_get_user_data_dir(), "org.quilvex.Quilvex"});
}

std::optional<std::string> ResolveOnDisk(std::string_view path, AccessScope::Follow follow) {
  // kParentOnly resolves only the parent and keeps the last name as given, so a final symlink is
  // not followed.
  if (follow == AccessScope::Follow::kAll || path == "/") return ResolveAll(path);
  std::optional<std::string> parent = ResolveAll(ParentOf(path));
  if (!parent) return std::nullopt;
  return JoinPath(*parent, NameOf(path));
}

AccessScope::AccessScope(std::string data_folder, Mode mode)
    : data_folder_(std::move(data_folder)),
      mode_(mode),
      valid_(FollowsPathRule(data_folder_)) {
  if (valid_ && mode_ == Mode::kDesktop) Load();
}

std::string AccessScope::ScopeFilePath() const {
  return JoinPath(JoinPath(data_folder_, kPrivateFolderName), kScopeFileName);
}

// The data folder may be reached through a symlink, so both its given and its resolved forms are
// checked.
bool AccessScope::InPrivateFolder(std::string_view path, std::string_view canonical_data) const {
  return IsWithin(path, JoinPath(data_folder_, kPrivateFolderName)) ||
         IsWithin(path, JoinPath(canonical_data, kPrivateFolderName));
}

bool AccessScope::MatchesEntry(std::string_view path) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.tree ? IsWithin(path, entry.path) : path == entry.path;
  });
}

bool AccessScope::Allows(std::string_view path, Follow follow) const {
  if (!valid_ || !FollowsPathRule(path)) return false;
  // This lexical check refuses the private folder before the disk is touched.
  if (IsWithin(path, JoinPath(data_folder_, kPrivateFolderName))) return false;
  bool listed;
  {
    std::lock_guard lock(mutex_);
    listed = IsWithin(path, data_folder_) || MatchesEntry(path);
  }
  if (!listed) return false;

  std::optional<std::string> resolved = ResolveOnDisk(path, follow);
  if (!resolved) return false;
  // When the data folder cannot be resolved, its given form stands in for the resolved one.
  std::string canonical_data = ResolveAll(data_folder_).value_or(data_folder_);
  if (InPrivateFolder(*resolved, canonical_data)) return false;
  if (IsWithin(*resolved, data_folder_) || IsWithin(*resolved, canonical_data)) return true;
  std::lock_guard lock(mutex_);
  // The resolved path must match an entry too, so a link inside an allowed tree that points
  // elsewhere is refused.
  return MatchesEntry(*resolved);
}

bool AccessScope::InDataFolder(std::string_view path, Follow follow) const {
  if (!valid_ || !FollowsPathRule(path)) return false;
  std::optional<std::string> resolved = ResolveOnDisk(path, follow);
  if (!resolved) return false;
  std::string canonical_data = ResolveAll(data_folder_).value_or(data_folder_);
  // Both the given and the resolved path are checked, so neither form can name the private folder.
  if (InPrivateFolder(path, canonical_data) || InPrivateFolder(*resolved, canonical_data)) {
    return false;
  }
  return IsWithin(*resolved, canonical_data) || IsWithin(*resolved, data_folder_);
}

qx::Result<std::monostate> AccessScope::Add(std::string_view path) {
  if (mode_ == Mode::kServe) return qx::Error{kDesktopOnlyMessage};
  const std::string given(path);
  const std::string refused = "Quilvex can’t remember " + given;
  if (!valid_ || !FollowsPathRule(given)) return qx::Error{refused};
  std::string canonical_data = ResolveAll(data_folder_).value_or(data_folder_);
  if (InPrivateFolder(given, canonical_data)) return qx::Error{refused};

  struct stat info;
  // stat follows links, so a link to a folder is remembered as a tree.
  const bool tree = stat(given.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  std::vector<Entry> added{{given, tree}};
  // The resolved forms are stored alongside the given path, so a later check of the resolved path
  // finds a match. If any resolved form lands in the private folder, the whole Add is refused.
  for (Follow follow : {Follow::kAll, Follow::kParentOnly}) {
    std::optional<std::string> resolved = ResolveOnDisk(given, follow);
    if (!resolved) continue;
    if (InPrivateFolder(*resolved, canonical_data)) return qx::Error{refused};
    added.push_back({*resolved, tree});
  }

  std::vector<Entry> snapshot;
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    for (Entry& entry : added) {
      // Duplicates are skipped, and the generation rises only when something new is added.
      if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end()) {
        entries_.push_back(std::move(entry));
        ++generation_;
      }
    }
    snapshot = entries_;
    generation = generation_;
  }
  // Saving happens outside mutex_. If a newer snapshot is already saved, this one returns success
  // without writing. An Add that adds nothing also writes nothing.
  return Save(snapshot, generation);
}

qx::Result<std::monostate> AccessScope::SaveIfNeeded() {
  if (mode_ == Mode::kServe) return qx::Error{kDesktopOnlyMessage};
  std::vector<Entry> snapshot;
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    snapshot = entries_;
    generation = generation_;
  }
  return Save(snapshot, generation);
}

qx::Result<std::monostate> AccessScope::Save(const std::vector<Entry>& entries,
                                             std::uint64_t generation) {
  std::lock_guard lock(save_mutex_);
  if (saved_generation_ >= generation) return std::monostate{};
  std::string bytes(kScopeFileHeader);
  for (const Entry& entry : entries) {
    bytes += entry.tree ? 'T' : 'F';
    bytes += entry.path;
    bytes += '\0';
  }
  const std::string folder = JoinPath(data_folder_, kPrivateFolderName);
  // The private folder is created owner-only.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return SystemError(errno);
  auto written = WriteAtomically(folder, kScopeFileName, ScopeFilePath(), bytes);
  if (!written.ok()) return written.error();
  // The generation is recorded only after a successful write, so a failed write is retried by the
  // next Save.
  saved_generation_ = generation;
  return std::monostate{};
}

// A missing file, wrong header, record without a NUL or unknown tag abandons the whole load,
// leaving entries_ as it was. Records whose path breaks the rule are skipped one by one.
void AccessScope::Load() {
  auto read = ReadWholeFile(ScopeFilePath(), kMaxScopeFileSize);
  if (!read.ok()) return;
  std::string_view rest = read.value();
  if (rest.substr(0, kScopeFileHeader.size()) != kScopeFileHeader) return;
  rest.remove_prefix(kScopeFileHeader.size());
  std::vector<Entry> loaded;
  while (!rest.empty()) {
    std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return;  // cut short: not a file we wrote
    std::string_view record = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (record.empty() || (record[0] != 'T' && record[0] != 'F')) return;
    std::string_view path = record.substr(1);
    if (!FollowsPathRule(path)) continue;
    Entry entry{std::string(path), record[0] == 'T'};
    if (std::find(loaded.begin(), loaded.end(), entry) == loaded.end()) {
      loaded.push_back(std::move(entry));
    }
  }
  std::lock_guard lock(mutex_);
  entries_ = std::move(loaded);
}

}  // namespace quilvex::host
