/*
 * Checks and edits paths as text only, never touching the disk: components are walked left to
 * right, and IsWithin compares prefixes only at component boundaries.
 */
#include "host/commands/path_rule.h"

namespace quilvex::host {

bool FollowsPathRule(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.find('\0') != std::string_view::npos) return false;
  if (path.size() == 1) return true;
  std::string_view rest = path.substr(1);
  // Each pass cuts one component; "/home/u/" ends with an empty one after the last slash and is
  // refused.
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

bool IsWithin(std::string_view path, std::string_view root) {
  // Every absolute path lies within "/", which the boundary check below would miss because this
  // root already ends in a slash.
  if (root == "/") return !path.empty() && path.front() == '/';
  if (path.size() < root.size() || path.substr(0, root.size()) != root) return false;
  // Matching "/a/b" as a prefix is not enough: "/a/bc" fails because the next character is "c",
  // not a slash.
  return path.size() == root.size() || path[root.size()] == '/';
}

std::string_view ParentOf(std::string_view path) {
  if (path.size() <= 1) return {};
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // A slash at index 0 means the parent is the root: "/b.txt" gives "/".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string JoinPathPieces(const std::vector<std::string>& pieces) {
  std::string joined;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += piece;
  }
  const bool absolute = !joined.empty() && joined.front() == '/';
  std::vector<std::string_view> kept;
  std::string_view rest = joined;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // For {"a", "..", "..", "b"}: the first ".." pops "a", the second finds nothing to pop and
      // stays, giving "../b"; an absolute path drops it instead.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(component);
      }
      continue;
    }
    kept.push_back(component);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  if (result.empty()) result = ".";
  return result;
}

}  // namespace quilvex::host
