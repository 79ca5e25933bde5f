// Small helpers the readers of the std::regex, POSIX and VBScript* flavors
// share: reading UTF-16 a code point at a time, and the group list a finished
// tree implies. Private to analysis/readers.

#ifndef QX_ANALYSIS_READERS_CODE_POINTS_H_
#define QX_ANALYSIS_READERS_CODE_POINTS_H_

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/tree/pattern_node.h"
#include "base/utf16.h"

namespace qx::readers {

// The code point at `at` (a surrogate pair is one; a lone surrogate is itself)
// and, in *units, how many code units it takes. REQUIRES: at < text.size().
inline char32_t CodePointAt(std::u16string_view text, std::size_t at, std::uint32_t* units) {
  const char32_t c = text[at];
  if (IsHighSurrogate(c) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
    *units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  }
  *units = 1;
  return c;
}

// The capturing groups of a tree, by number: for readers that number groups
// in opening order and may leave some out of the tree (a reader that stops
// at its first error keeps only finished groups). Walks without recursion.
inline std::vector<tree::GroupEntry> GroupsOfTree(const tree::PatternNode& root) {
  std::vector<tree::GroupEntry> groups;
  std::vector<const tree::PatternNode*> stack{&root};
  while (!stack.empty()) {
    const tree::PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == tree::NodeType::kGroup && node->number &&
        (node->group_kind == tree::GroupKind::kCapture || node->group_kind == tree::GroupKind::kNamed)) {
      groups.push_back({*node->number, node->name});
    }
    for (const tree::PatternNode* child : tree::NodeChildren(*node)) stack.push_back(child);
  }
  std::sort(groups.begin(), groups.end(),
            [](const tree::GroupEntry& a, const tree::GroupEntry& b) { return a.number < b.number; });
  return groups;
}

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_CODE_POINTS_H_
