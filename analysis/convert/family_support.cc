// The family core's small facts about flavors and trees, and its group-number
// map.

#include <algorithm>

#include "analysis/convert/family_internal.h"
#include "base/utf16.h"

namespace qx::convert::internal {

// Notes are UTF-16, so the catalogue's UTF-8 label is converted here.
std::u16string Label(Flavor flavor) { return Utf8ToUtf16(catalogue::Info(flavor).label); }

bool IsPosix(Flavor flavor) { return catalogue::IsPosixFlavor(flavor); }
bool InGoFamily(Flavor flavor) { return catalogue::IsGoFamily(flavor); }
// The Go family and Rust; KeepsPosixClasses builds on this group.
bool IsLinear(Flavor flavor) { return InGoFamily(flavor) || flavor == Flavor::kRust; }
bool SwapsGreed(Flavor flavor) {
  return flavor == Flavor::kPcre2 || flavor == Flavor::kGo || flavor == Flavor::kRe2 || flavor == Flavor::kRust;
}
// For these targets a POSIX class can stay as [[:alpha:]]. The tests show JavaScript and Python
// receiving ASCII ranges instead.
bool KeepsPosixClasses(Flavor flavor) {
  return flavor == Flavor::kPcre2 || IsLinear(flavor) || IsPosix(flavor);
}
// For these five flavors, $ may also match just before a final \n. The tests note where a target
// such as Go lacks this.
bool DollarBeforeFinalNewline(Flavor flavor) {
  return flavor == Flavor::kPcre2 || flavor == Flavor::kPython || flavor == Flavor::kDotnet ||
         flavor == Flavor::kJava || flavor == Flavor::kIcu;
}

// An empty result means no inline letters at all: JavaScript, and any flavor not listed here.
std::u16string_view InlineLetters(Flavor flavor) {
  switch (flavor) {
    case Flavor::kJavascript: return u"";  // modifier groups (?i:…) are too new for its engines
    case Flavor::kPcre2: return u"imnsxJU";  // 10.42 has no a
    case Flavor::kGo: return u"imsU";
    case Flavor::kPython: return u"aimsux";
    case Flavor::kDotnet: return u"imnsx";
    case Flavor::kJava: return u"idmsuxU";
    case Flavor::kRust: return u"imsUxR";
    case Flavor::kRuby: return u"imx";
    case Flavor::kPerl: return u"imnsxa";
    case Flavor::kSwift: return u"imnsxU";
    case Flavor::kRe2: return u"imsU";
    case Flavor::kIcu: return u"imswx";
    default: return u"";
  }
}

// Reads the catalogue's flag list, which is kept apart from InlineLetters. A letter can therefore
// appear in one and not the other.
bool HasFlag(Flavor flavor, char letter) {
  for (const catalogue::Flag& flag : catalogue::Info(flavor).flags) {
    if (flag.letter == letter) return true;
  }
  return false;
}

// Refuses, in order: C0 controls, DEL through U+00A0, the soft hyphen and several invisible spaces
// and format characters, the line and paragraph separators, surrogates, private use (U+E000–U+F8FF
// and everything from U+F0000 up), and noncharacters. The test (c & 0xFFFE) == 0xFFFE catches the
// last two code points of every plane, such as U+1FFFF. Space is accepted first because the
// control test below would otherwise reject it.
bool IsPlainVisible(char32_t c) {
  if (c == 0x20) return true;
  if (c < 0x20 || (c >= 0x7F && c <= 0xA0)) return false;
  if (c == 0xAD || c == 0x1680 || c == 0x180E) return false;
  if (c >= 0x2000 && c <= 0x200F) return false;
  if (c >= 0x2028 && c <= 0x202F) return false;
  if (c >= 0x205F && c <= 0x206F) return false;
  if (c == 0x3000 || c == 0xFEFF) return false;
  if (IsSurrogate(c)) return false;
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
  return true;
}

namespace {

// Named groups capture too, so both kinds count.
bool IsCapturing(const PatternNode& node) {
  return node.type == tree::NodeType::kGroup &&
         (node.group_kind == tree::GroupKind::kCapture || node.group_kind == tree::GroupKind::kNamed);
}

// Every group node in tree order (by where it opens), through the common walk.
std::vector<const PatternNode*> GroupsInOrder(const PatternNode& root) {
  // Uses an explicit stack rather than recursion. Children are pushed in reverse so they pop left
  // to right, which yields preorder: each group comes before the groups nested inside it.
  std::vector<const PatternNode*> groups;
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == tree::NodeType::kGroup) groups.push_back(node);
    std::vector<const PatternNode*> children = tree::NodeChildren(*node);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return groups;
}

}  // namespace

GroupMap GroupMap::Build(const PatternNode& root, Flavor from, Flavor to) {
  GroupMap map;
  using tree::GroupKind;
  // For a POSIX target, every parenthesised group counts toward numbering: capture, named,
  // noncapture and modifier groups. In (?:a)(b), the noncapture group takes position 1 and (b)
  // takes 2, so source group 1 maps to 2. Lookarounds and other kinds take no position. A group
  // without a number takes a position but gets no entry.
  if (IsPosix(to) && !IsPosix(from)) {
    map.mode_ = Mode::kToPosix;
    std::int64_t position = 0;
    for (const PatternNode* group : GroupsInOrder(root)) {
      const GroupKind kind = group->group_kind;
      if (kind != GroupKind::kCapture && kind != GroupKind::kNamed && kind != GroupKind::kNoncapture &&
          kind != GroupKind::kModifiers) {
        continue;
      }
      ++position;
      if (IsCapturing(*group) && group->number) map.table_.push_back({*group->number, TargetGroup{position, {}}});
    }
    return map;
  }
  // If both sides are .NET or neither is, the numbering is kept and the map stays identity.
  if ((from == Flavor::kDotnet) == (to == Flavor::kDotnet)) return map;
  // Tree order, first occurrence of each number.
  std::vector<const PatternNode*> listed;
  for (const PatternNode* group : GroupsInOrder(root)) {
    if (!IsCapturing(*group) || !group->number) continue;
    bool seen = false;
    // A number seen again keeps the first group that had it, in tree order.
    for (const PatternNode* other : listed) seen = seen || *other->number == *group->number;
    if (!seen) listed.push_back(group);
  }
  // Toward .NET, an unnamed group is renumbered 1, 2, … in order. A named group keeps its source
  // number and its name, so references to it are written by name. In (?<a>x)(y) from PCRE2, a
  // stays 1 with its name and (y) also becomes 1.
  if (to == Flavor::kDotnet) {
    map.mode_ = Mode::kToDotnet;
    std::int64_t unnamed = 0;
    for (const PatternNode* group : listed) {
      if (group->group_kind == GroupKind::kNamed && group->name) {
        map.table_.push_back({*group->number, TargetGroup{*group->number, group->name}});
      } else {
        map.table_.push_back({*group->number, TargetGroup{++unnamed, {}}});
      }
    }
  } else {
    // From .NET, each group takes its place in tree order. In (?<a>x)(y), a is 2 in .NET and
    // becomes 1; (y) becomes 2.
    map.mode_ = Mode::kFromDotnet;
    std::int64_t position = 0;
    for (const PatternNode* group : listed) map.table_.push_back({*group->number, TargetGroup{++position, {}}});
  }
  return map;
}

TargetGroup GroupMap::Map(std::int64_t number, const std::optional<std::u16string>& name) const {
  if (mode_ == Mode::kIdentity) return TargetGroup{number, name};
  // Linear search over one entry per distinct capture number.
  for (const auto& [source, target] : table_) {
    if (source != number) continue;
    TargetGroup mapped = target;
    // A name keeps naming its group wherever the target has names.
    if (!mapped.name && name && mode_ != Mode::kToPosix) mapped.name = name;
    return mapped;
  }
  // A number absent from the table, such as a reference to a group that doesn't exist, passes
  // through unchanged; a POSIX target drops its name.
  return TargetGroup{number, mode_ == Mode::kToPosix ? std::nullopt : name};
}

bool CanMatchEmpty(const PatternNode& node, int depth) {
  using tree::NodeType;
  // Past the depth limit the answer is true, as the header states.
  if (depth > kMaxWriteDepth) return true;
  switch (node.type) {
    case NodeType::kSequence:
    case NodeType::kOptionalSequence:
      for (const PatternNode& item : node.children) {
        if (!CanMatchEmpty(item, depth + 1)) return false;
      }
      return true;
    case NodeType::kAlternation:
      for (const PatternNode& item : node.children) {
        if (CanMatchEmpty(item, depth + 1)) return true;
      }
      // An alternation with no branches counts as matching empty; otherwise one branch that can
      // match empty is enough.
      return node.children.empty();
    case NodeType::kAnd:
      // For kAnd, only the last child decides.
      return !node.children.empty() && CanMatchEmpty(node.children.back(), depth + 1);
    case NodeType::kGroup:
      switch (node.group_kind) {
        case tree::GroupKind::kLookahead:
        case tree::GroupKind::kNegLookahead:
        case tree::GroupKind::kLookbehind:
        case tree::GroupKind::kNegLookbehind:
        case tree::GroupKind::kConditional:
        case tree::GroupKind::kAbsent:
          return true;
        default:
          // Lookarounds, conditionals and absent groups count as able to match empty. Any other
          // group follows its first child, and an empty group counts as empty.
          return node.children.empty() || CanMatchEmpty(node.children[0], depth + 1);
      }
    case NodeType::kQuantified:
      // A minimum of 0 is enough by itself: (ab)* can match empty even though ab can't.
      return node.min == 0 || node.children.empty() || CanMatchEmpty(node.children[0], depth + 1);
    case NodeType::kChar:
    case NodeType::kLiteral:
      // A kChar never matches empty; a kLiteral does only when its text is empty.
      return node.text.empty() && node.type == NodeType::kLiteral;
    case NodeType::kDot:
    case NodeType::kShorthand:
    case NodeType::kProperty:
    case NodeType::kClass:
    case NodeType::kRange:
    case NodeType::kPosix:
    case NodeType::kEquivalence:
    case NodeType::kSetop:
    case NodeType::kBalanced:
      return false;
    case NodeType::kAnchor:
    case NodeType::kBackref:
    case NodeType::kRecursion:
    case NodeType::kPosition:
    case NodeType::kFlags:
    case NodeType::kComment:
    case NodeType::kVerb:
    case NodeType::kCallout:
    case NodeType::kFrontier:
    case NodeType::kError:
      return true;
  }
  return true;
}

namespace {
// A surrogate pair counts as one character, and so does a lone surrogate. "a😀" has three code
// units and gives 2.
std::int64_t CodeUnitsToChars(std::u16string_view text) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    ++count;
  }
  return count;
}
}  // namespace

// *length is reset first, so every false return leaves it at 0. A sequence sums its parts: a(bc)
// gives 3.
bool FixedLength(const PatternNode& node, std::int64_t* length, int depth) {
  using tree::NodeType;
  *length = 0;
  if (depth > kMaxWriteDepth) return false;
  switch (node.type) {
    case NodeType::kSequence: {
      std::int64_t total = 0;
      for (const PatternNode& item : node.children) {
        std::int64_t part = 0;
        if (!FixedLength(item, &part, depth + 1)) return false;
        total += part;
      }
      *length = total;
      return true;
    }
    case NodeType::kAlternation: {
      std::optional<std::int64_t> common;
      for (const PatternNode& item : node.children) {
        std::int64_t part = 0;
        if (!FixedLength(item, &part, depth + 1)) return false;
        // The branches must agree: ab|cd gives 2, while a|bc fails. An empty alternation gives 0.
        if (common && *common != part) return false;
        common = part;
      }
      *length = common.value_or(0);
      return true;
    }
    case NodeType::kGroup:
      switch (node.group_kind) {
        case tree::GroupKind::kLookahead:
        case tree::GroupKind::kNegLookahead:
        case tree::GroupKind::kLookbehind:
        case tree::GroupKind::kNegLookbehind:
          // Lookarounds are zero width: true with length 0.
          return true;
        case tree::GroupKind::kConditional:
        case tree::GroupKind::kAbsent:
        case tree::GroupKind::kBalancing:
          return false;
        default:
          // A capture or noncapture group takes its first child's length; an empty group gives 0.
          return node.children.empty() || FixedLength(node.children[0], length, depth + 1);
      }
    case NodeType::kQuantified: {
      // Only an exact count qualifies: (ab){3} gives 6, while a{2,3} and a* fail.
      if (!node.max || *node.max != node.min || node.children.empty()) return false;
      std::int64_t part = 0;
      if (!FixedLength(node.children[0], &part, depth + 1)) return false;
      *length = part * node.min;
      return true;
    }
    case NodeType::kLiteral:
      *length = CodeUnitsToChars(node.text);
      return true;
    case NodeType::kChar:
    case NodeType::kDot:
    case NodeType::kProperty:
    case NodeType::kClass:
      *length = 1;
      return true;
    case NodeType::kShorthand:
      // \R may match \r\n or a single character, and \X a cluster of any length, so neither has
      // one length.
      if (node.text == u"R" || node.text == u"X") return false;
      *length = 1;
      return true;
    case NodeType::kAnchor:
    case NodeType::kFlags:
    case NodeType::kComment:
    case NodeType::kVerb:
    case NodeType::kCallout:
    case NodeType::kPosition:
      // Zero-width nodes give true with length 0.
      return true;
    default:
      return false;
  }
}

// Walks every node below `node` with an explicit stack, returning on the first capture found, so
// visiting order doesn't matter.
bool HoldsCapture(const PatternNode& node, bool skip_self) {
  std::vector<const PatternNode*> stack{&node};
  while (!stack.empty()) {
    const PatternNode* at = stack.back();
    stack.pop_back();
    if (IsCapturing(*at) && !(skip_self && at == &node)) return true;
    for (const PatternNode* child : tree::NodeChildren(*at)) stack.push_back(child);
  }
  return false;
}

}  // namespace qx::convert::internal
