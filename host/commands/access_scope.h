// The file-access scope: which paths the page may read and write.
//
// The application data folder and everything below it are always in scope.
// Other paths join when the user picks them in a dialog or names them on the
// command line: a folder grants its whole tree, a file only itself. Names that
// begin with a dot are matched like any other. Added paths are kept in a file
// in the data folder and read back at the next start.
//
// A check first compares the path as text, so a path that breaks the path
// rule, or lies outside every entry, is refused without touching the disk.
// Only a path that passes is then resolved on the disk (symbolic links
// followed), and the resolved path must be in scope as well: a link inside a
// picked folder cannot lead the page out of it.
//
// The scope keeps its own file in a private folder of the data folder
// (kPrivateFolderName) that is never in scope, so the page cannot grant itself
// access by rewriting that file.
//
// In serve mode (quilvex-serve, a page in a browser) nothing can be added and
// only the data folder is in scope; the persisted entries are not read.
//
// Thread-safe: checks and additions may come from any thread.
#ifndef QUILVEX_HOST_COMMANDS_ACCESS_SCOPE_H_
#define QUILVEX_HOST_COMMANDS_ACCESS_SCOPE_H_

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace quilvex::host {

// The name of the data folder's subfolder that holds the host's own state.
inline constexpr char kPrivateFolderName[] = "quilvex-host";
// The scope's file inside that subfolder.
inline constexpr char kScopeFileName[] = "allowed-paths";

// The message of every facility that only the desktop window offers.
inline constexpr char kDesktopOnlyMessage[] = "This needs the Quilvex desktop app.";

// $XDG_DATA_HOME/org.quilvex.Quilvex (GLib's user data folder).
[[nodiscard]] std::string DefaultDataFolder();

class AccessScope {
 public:
  enum class Mode { kDesktop, kServe };

  // How much of a path is resolved on the disk before the second check.
  enum class Follow {
    // Every component, the last one included: for operations that open the
    // path (read, write in place, list, open a folder).
    kAll,
    // Only the parent folder: for operations that act on the last component
    // itself (lstat, rename over it).
    kParentOnly,
  };

  // A scope rooted at `data_folder`, which should follow the path rule; when
  // it does not, nothing at all is in scope. In desktop mode the persisted
  // entries are read now; an unreadable or malformed file counts as empty.
  AccessScope(std::string data_folder, Mode mode);

  AccessScope(const AccessScope&) = delete;
  AccessScope& operator=(const AccessScope&) = delete;

  const std::string& data_folder() const { return data_folder_; }
  bool serve_mode() const { return mode_ == Mode::kServe; }

  // True when the page may use `path` (see the file comment).
  [[nodiscard]] bool Allows(std::string_view path, Follow follow = Follow::kAll) const;

  // True when `path` follows the path rule and lies in the data folder (and
  // not in its private folder), compared as text or after resolving it.
  [[nodiscard]] bool InDataFolder(std::string_view path, Follow follow) const;

  // Adds `path`: its whole tree when it is a folder now, else the path alone.
  // Its forms resolved on the disk (whole, and parent only) are added too, so
  // a path reached through a link passes the second check of Allows. The new
  // entries are saved at once.
  // Errors: kDesktopOnlyMessage in serve mode; "Quilvex can’t remember
  // {path}" when the path breaks the path rule or lies in the private folder;
  // the system's text when saving failed (the entries stay in force for this
  // run, and the next successful save keeps them).
  [[nodiscard]] qx::Result<std::monostate> Add(std::string_view path);

  // Saves the entries when a previous save failed or was never made.
  // Errors: the system's text.
  [[nodiscard]] qx::Result<std::monostate> SaveIfNeeded();

  // The path of the scope's file.
  std::string ScopeFilePath() const;

 private:
  struct Entry {
    std::string path;
    bool tree = false;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  bool InPrivateFolder(std::string_view path, std::string_view canonical_data) const;
  bool MatchesEntry(std::string_view path) const;  // REQUIRES: mutex_ held.
  void Load();
  // Writes `entries`, the state of generation `generation`, unless a later
  // generation is already on the disk.
  qx::Result<std::monostate> Save(const std::vector<Entry>& entries, std::uint64_t generation);

  const std::string data_folder_;
  const Mode mode_;
  const bool valid_;

  // Guards the entries; held only briefly, never across disk access, since
  // every file check takes it.
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t generation_ = 0;  // counts changes of entries_

  // Orders the saves, so an older list never overwrites a newer one.
  std::mutex save_mutex_;
  std::uint64_t saved_generation_ = 0;
};

// Resolves `path` on the disk: every existing component is made canonical
// (links followed), and the components that do not exist yet are appended as
// they are. With kParentOnly the last component is appended without being
// resolved. Nothing when a component exists but cannot be resolved (a dangling
// or looping link, no permission). REQUIRES: `path` follows the path rule.
[[nodiscard]] std::optional<std::string> ResolveOnDisk(std::string_view path,
                                                       AccessScope::Follow follow);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_COMMANDS_ACCESS_SCOPE_H_
