// Fixtures for the host commands' tests: a temporary folder removed with all
// its contents, and small file helpers that fail the test on error.
#ifndef QUILVEX_HOST_COMMANDS_TEST_SUPPORT_H_
#define QUILVEX_HOST_COMMANDS_TEST_SUPPORT_H_

#include <string>
#include <string_view>
#include <vector>

namespace quilvex::host::testing {

// A fresh folder under $TMPDIR (or /tmp), given by its canonical path.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` below the folder.
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Creates or replaces the file `path` with `contents`; parent folders are made.
void WriteFile(const std::string& path, std::string_view contents);
// The whole content of `path`, or "<unreadable>".
std::string ReadFile(const std::string& path);
// Makes `path` and its parents.
void MakeFolder(const std::string& path);
// The names in `folder`, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& folder);
// True when lstat finds `path`.
bool Exists(const std::string& path);

}  // namespace quilvex::host::testing

#endif  // QUILVEX_HOST_COMMANDS_TEST_SUPPORT_H_
