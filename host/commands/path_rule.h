// The path rule every host command applies to the paths the page names, and
// the small lexical path helpers built on it.
//
// A path the page sends is compared with the file-access scope as text before
// anything touches the disk, so each location must have exactly one spelling.
// The rule therefore asks for an absolute path whose every component after the
// root is a plain name: no "." or "..", and no empty component. A doubled slash
// ("/a//b") or a trailing slash ("/a/b/") makes an empty component and breaks
// the rule; so does a NUL byte, which the system would read as the end of the
// path. The root "/" itself follows the rule (it has no components).
#ifndef QUILVEX_HOST_COMMANDS_PATH_RULE_H_
#define QUILVEX_HOST_COMMANDS_PATH_RULE_H_

#include <string>
#include <string_view>
#include <vector>

namespace quilvex::host {

// True when `path` is absolute and every component after the root is a normal
// name (see the file comment). Pure: never touches the disk.
[[nodiscard]] bool FollowsPathRule(std::string_view path);

// True when `path` is `root` or lies below it, compared component by component
// ("/a/bc" is not below "/a/b"). REQUIRES: both follow the path rule.
[[nodiscard]] bool IsWithin(std::string_view path, std::string_view root);

// The folder part of a rule-following path ("/a/b" → "/a", "/a" → "/"), or
// an empty string for "/", which has no parent.
[[nodiscard]] std::string_view ParentOf(std::string_view path);

// The last component of a rule-following path, or an empty string for "/".
[[nodiscard]] std::string_view NameOf(std::string_view path);

// `folder` and `name` joined by one slash ("/" + "a" → "/a").
[[nodiscard]] std::string JoinPath(std::string_view folder, std::string_view name);

// Joins path pieces with "/" and cleans the result lexically, as Node's
// path.posix.join does, except that no trailing slash is kept: empty pieces
// and "." components vanish, ".." removes the component before it (never
// above the root), an absolute first piece makes the result absolute. An
// empty result is "." ("/" when absolute).
[[nodiscard]] std::string JoinPathPieces(const std::vector<std::string>& pieces);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_COMMANDS_PATH_RULE_H_
