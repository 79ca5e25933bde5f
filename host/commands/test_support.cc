/*
 * Provides test fixtures: TempDir creates a uniquely named folder and deletes its whole tree on
 * destruction, and the file helpers report failures through gtest assertions instead of returning
 * errors.
 */
#include "host/commands/test_support.h"

#include <dirent.h>
#include <ftw.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quilvex::host::testing {

TempDir::TempDir() {
  const char* base = g_getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/quilvex-commands-XXXXXX";
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  // realpath makes the folder canonical, so it compares equal to paths that code under test passes
  // through realpath, even when the temporary base is a symbolic link.
  char* real = realpath(made, nullptr);
  path_ = real;
  free(real);
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // FTW_DEPTH visits contents before their folder so each folder is empty when removed; FTW_PHYS
  // removes symbolic links themselves rather than what they point to.
  nftw(
      path_.c_str(),
      [](const char* name, const struct stat*, int, struct FTW*) { return remove(name); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void MakeFolder(const std::string& path) {
  ASSERT_EQ(g_mkdir_with_parents(path.c_str(), 0755), 0) << path;
}

void WriteFile(const std::string& path, std::string_view contents) {
  std::string folder = path.substr(0, path.rfind('/'));
  if (!folder.empty()) MakeFolder(folder);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<unreadable>";
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir returns names in no fixed order, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace quilvex::host::testing
