// The refusals libc++'s ECMAScript grammar adds to JavaScript's. The walk
// goes through sequence items, alternatives, group bodies and quantified
// targets; the first refusal that applies to a node replaces it, and nothing
// inside a replaced node is looked at. Classes are left as JavaScript reads
// them.

#include "analysis/readers/cpp_ecmascript.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/readers/code_points.h"
#include "analysis/readers/family_reader.h"
#include "analysis/readers/family_state.h"

namespace qx::readers {
namespace {

std::u16string Number(std::int64_t n) { return AsciiToUtf16(std::to_string(n)); }

// The first backslash escape, brace or bracket in a char's or literal's text
// that libc++ refuses, as its message. In a class, braces and brackets are
// characters and \b is a backspace.
std::optional<std::u16string> TextRefusal(std::u16string_view text, bool in_class) {
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (in_class && c != u'\\') {
      ++i;
      continue;
    }
    if (c == u'{') {
      return u"std::regex reads { as the start of a repetition like {2,3}: write \\{ for the brace itself";
    }
    if (c == u'}' || c == u']') {
      const std::u16string lone(1, c);
      return u"std::regex’s ECMAScript wants a lone " + lone + u" escaped: \\" + lone;
    }
    if (c != u'\\' || i + 1 >= text.size()) {
      ++i;
      continue;
    }
    const auto hex_run = [&](std::size_t from, std::size_t count) {
      for (std::size_t k = 0; k < count; ++k) {
        if (from + k >= text.size() || !IsHexDigit(text[from + k])) return false;
      }
      return true;
    };
    std::uint32_t units = 1;
    const char32_t e = CodePointAt(text, i + 1, &units);
    std::size_t length = 1 + units;
    bool accepted = false;
    switch (e) {
      case 'x': accepted = hex_run(i + 2, 2), length = 4; break;
      case 'u': accepted = hex_run(i + 2, 4), length = 6; break;
      case 'c': accepted = i + 2 < text.size() && IsAsciiLetter(text[i + 2]), length = 3; break;
      case 'b': accepted = in_class; break;
      case 'f':
      case 'n':
      case 'r':
      case 't':
      case 'v':
      case '0': accepted = true; break;
      // libc++ takes any escaped character but an ASCII letter or digit or _
      // (its classification in the C locale), so \$ and \é too, which
      // ECMAScript itself would refuse.
      default: accepted = e != '_' && !(e < 0x80 && IsWordChar(e)); break;
    }
    if (!accepted) {
      return u"std::regex’s ECMAScript has no \\" + std::u16string(text.substr(i + 1, units)) +
             u": only punctuation may be escaped";
    }
    i += length;
  }
  return std::nullopt;
}

class Checker {
 public:
  Checker(std::u16string_view source, const tree::ParsedPattern& parsed) : src_(source) {
    for (const tree::GroupEntry& group : parsed.groups) group_count_ = std::max(group_count_, group.number);
    std::vector<const PatternNode*> stack{&parsed.root};
    while (!stack.empty()) {
      const PatternNode* node = stack.back();
      stack.pop_back();
      if (node->type == NodeType::kGroup && node->number &&
          (node->group_kind == GroupKind::kCapture || node->group_kind == GroupKind::kNamed)) {
        opened_at_.emplace(*node->number, node->start);
        starts_.push_back(node->start);
      }
      for (const PatternNode* child : tree::NodeChildren(*node)) stack.push_back(child);
    }
    std::sort(starts_.begin(), starts_.end());
  }

  void Check(PatternNode& root) const {
    // Each node with the innermost lookahead around it (null: none).
    std::vector<std::pair<PatternNode*, const PatternNode*>> stack{{&root, nullptr}};
    while (!stack.empty()) {
      auto [node, lookahead] = stack.back();
      stack.pop_back();
      std::optional<std::u16string> message = Refusal(*node);
      if (!message && lookahead != nullptr) message = LookaheadRefusal(*node, *lookahead);
      if (message) {
        *node = tree::MakeError(node->start, node->end, std::move(*message));
        continue;
      }
      if (node->type == NodeType::kGroup &&
          (node->group_kind == GroupKind::kLookahead || node->group_kind == GroupKind::kNegLookahead)) {
        lookahead = node;
      }
      switch (node->type) {
        case NodeType::kClass:
          CheckClass(*node);
          break;
        case NodeType::kSequence:
        case NodeType::kAlternation:
          for (PatternNode& child : node->children) stack.push_back({&child, lookahead});
          break;
        case NodeType::kGroup:
        case NodeType::kQuantified:
          if (!node->children.empty()) stack.push_back({&node->children[0], lookahead});
          break;
        default:
          break;
      }
    }
  }

 private:
  // libc++ compiles a lookahead as a pattern of its own, numbering its groups
  // from 1, so a reference inside it counts only the groups opened inside it
  // before the reference.
  std::optional<std::u16string> LookaheadRefusal(const PatternNode& node, const PatternNode& lookahead) const {
    if (node.type != NodeType::kBackref || !node.number) return std::nullopt;
    const auto inside = std::lower_bound(starts_.begin(), starts_.end(), node.start) -
                        std::upper_bound(starts_.begin(), starts_.end(), lookahead.start);
    if (*node.number <= inside) return std::nullopt;
    return u"\\" + Number(*node.number) +
           u" refers to a group outside the lookahead it’s in: std::regex reads a lookahead on its own, counting only "
           u"the groups opened inside it";
  }

  // libc++ reads escapes in a class by the same rule as outside, so an
  // escaped letter JavaScript takes as itself is refused there too; the item
  // becomes the error, and the class stays.
  void CheckClass(PatternNode& set) const {
    std::vector<PatternNode*> stack{&set};
    while (!stack.empty()) {
      PatternNode* node = stack.back();
      stack.pop_back();
      RefuseSetRanges(*node);
      for (PatternNode& item : node->children) {
        if (item.type == NodeType::kClass) {
          stack.push_back(&item);
          continue;
        }
        // A range is refused whole when either end is.
        std::optional<std::u16string> message;
        if (item.type == NodeType::kChar) {
          message = TextRefusal(src_.substr(item.start, item.end - item.start), /*in_class=*/true);
        } else if (item.type == NodeType::kRange) {
          for (const PatternNode& end : item.children) {
            if (!message) message = TextRefusal(src_.substr(end.start, end.end - end.start), /*in_class=*/true);
          }
        }
        if (message) item = tree::MakeError(item.start, item.end, std::move(*message));
      }
    }
  }

  // JavaScript reads [\d-z] and [a-\d] as three items; libc++ reads a range
  // there and refuses it, as a range can only run between characters. Items
  // are taken as libc++ takes terms: a start, then a - and an end when
  // something other than the closing ] follows the -.
  void RefuseSetRanges(PatternNode& set) const {
    std::vector<PatternNode> items;
    for (std::size_t i = 0; i < set.children.size(); ++i) {
      PatternNode& start = set.children[i];
      const bool dash = start.type != NodeType::kRange && i + 2 < set.children.size() &&
                        set.children[i + 1].type == NodeType::kChar &&
                        src_.substr(set.children[i + 1].start, 1) == u"-";
      const auto is_set = [](const PatternNode& node) {
        return node.type == NodeType::kShorthand || node.type == NodeType::kProperty;
      };
      if (dash && (is_set(start) || is_set(set.children[i + 2]))) {
        items.push_back(tree::MakeError(
            start.start, set.children[i + 2].end,
            u"std::regex makes no range from a class like \\d: write the - first or last for the character itself"));
        i += 2;
        continue;
      }
      if (dash) {
        items.push_back(std::move(start));
        items.push_back(std::move(set.children[++i]));
        items.push_back(std::move(set.children[++i]));
        continue;
      }
      items.push_back(std::move(start));
    }
    set.children = std::move(items);
  }

  std::optional<std::u16string> Refusal(const PatternNode& node) const {
    switch (node.type) {
      case NodeType::kGroup:
        switch (node.group_kind) {
          case GroupKind::kLookbehind:
          case GroupKind::kNegLookbehind:
            return u"std::regex’s ECMAScript has no lookbehind";
          case GroupKind::kNamed:
            return u"std::regex has no named groups: (?<name>…) is a plain group, numbered";
          case GroupKind::kModifiers:
            return u"std::regex has no modes for a part, as (?i:…)";
          default:
            return std::nullopt;
        }
      case NodeType::kProperty:
        return u"std::regex has no \\p{…}";
      case NodeType::kBackref: {
        if (node.name) return u"std::regex has no named backreferences like \\k<name>";
        if (!node.number) return std::nullopt;
        const std::int64_t n = *node.number;
        if (n > group_count_) return u"\\" + Number(n) + u" refers to a group the pattern doesn’t have";
        const auto opened = opened_at_.find(n);
        if (opened != opened_at_.end() && opened->second > node.start) {
          return u"\\" + Number(n) + u" refers to a group that hasn’t begun yet: std::regex needs it opened first";
        }
        return std::nullopt;
      }
      case NodeType::kQuantified: {
        if (node.max && *node.max < node.min) {
          return u"The repetition’s range is backwards: the smaller number comes first";
        }
        const PatternNode& target = node.children[0];
        if (target.type == NodeType::kAnchor ||
            (target.type == NodeType::kGroup &&
             (target.group_kind == GroupKind::kLookahead || target.group_kind == GroupKind::kNegLookahead))) {
          return u"std::regex repeats no anchor or lookahead";
        }
        return std::nullopt;
      }
      case NodeType::kChar:
      case NodeType::kLiteral:
        return TextRefusal(src_.substr(node.start, node.end - node.start), /*in_class=*/false);
      default:
        return std::nullopt;
    }
  }

  std::u16string_view src_;
  std::int64_t group_count_ = 0;
  std::unordered_map<std::int64_t, std::uint32_t> opened_at_;
  std::vector<std::uint32_t> starts_;  // where each capturing group opens, in order
};

}  // namespace

tree::ParsedPattern ReadCppEcmascript(std::u16string_view source, std::u16string_view flags) {
  std::u16string kept;
  for (char16_t letter : flags) {
    if (std::u16string_view(u"uvsdy").find(letter) == std::u16string_view::npos) kept.push_back(letter);
  }
  tree::ParsedPattern parsed = ReadFamily(source, FamilyOptionsFor(catalogue::Flavor::kJavascript, kept));
  Checker(source, parsed).Check(parsed.root);
  return parsed;
}

}  // namespace qx::readers
