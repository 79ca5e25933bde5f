// The Perl-like family reader: the checks and renumberings that need the
// whole tree — .NET's and Ruby's group numbers, Perl's and Ruby's references
// and lookbehinds, Swift's references, ICU's wording.
//
// Every walk here uses an explicit stack: a tree is as deep as its pattern's
// nesting.

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "analysis/readers/family_state.h"
#include "base/utf16.h"

namespace qx::readers {
namespace {

using tree::ConditionKind;
using tree::GroupEntry;
using tree::Written;

constexpr std::int64_t kUnbounded = INT64_MAX / 4;

std::int64_t Add(std::int64_t a, std::int64_t b) { return std::min(kUnbounded, a + b); }
std::int64_t Mul(std::int64_t a, std::int64_t b) {
  if (a == 0 || b == 0) return 0;
  if (a >= kUnbounded / b) return kUnbounded;
  return a * b;
}

// Every node in the order its text opens, condition assertions before the
// conditional's body, class items included. `fn` may change a node in
// place but not its children's number.
void Preorder(PatternNode& root, const std::function<void(PatternNode&)>& fn) {
  std::vector<PatternNode*> stack{&root};
  while (!stack.empty()) {
    PatternNode* node = stack.back();
    stack.pop_back();
    fn(*node);
    std::vector<PatternNode*> kids;
    for (PatternNode& child : node->children) kids.push_back(&child);
    if (node->type == NodeType::kGroup && kids.size() > 1) std::swap(kids[0], kids[1]);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
}

bool IsCapturing(const PatternNode& node) {
  return node.type == NodeType::kGroup && node.number.has_value() &&
         (node.group_kind == GroupKind::kCapture || node.group_kind == GroupKind::kNamed ||
          node.group_kind == GroupKind::kBalancing);
}

bool IsLookbehind(const PatternNode& node) {
  return node.type == NodeType::kGroup && (node.group_kind == GroupKind::kLookbehind ||
                                           node.group_kind == GroupKind::kNegLookbehind);
}

bool IsLookaround(const PatternNode& node) {
  return node.type == NodeType::kGroup &&
         (node.group_kind == GroupKind::kLookahead || node.group_kind == GroupKind::kNegLookahead ||
          IsLookbehind(node));
}

// Computes a value per node bottom-up over NodeChildren, without recursion.
// `leaf(node, kids)` gets the values of the node's walk children.
template <typename Rule>
std::optional<std::int64_t> BottomUp(const PatternNode& root, Rule rule) {
  struct Item {
    const PatternNode* node;
    std::vector<const PatternNode*> kids;
    std::size_t next = 0;
    std::vector<std::optional<std::int64_t>> values;
  };
  std::vector<Item> stack;
  stack.push_back({&root, tree::NodeChildren(root), 0, {}});
  std::optional<std::int64_t> result;
  while (!stack.empty()) {
    Item& top = stack.back();
    if (top.next < top.kids.size()) {
      const PatternNode* child = top.kids[top.next++];
      stack.push_back({child, tree::NodeChildren(*child), 0, {}});
      continue;
    }
    std::optional<std::int64_t> value = rule(*top.node, top.values);
    stack.pop_back();
    if (stack.empty()) {
      result = value;
    } else {
      stack.back().values.push_back(value);
    }
  }
  return result;
}

std::int64_t CodePoints(std::u16string_view text) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------- .NET

void RenumberDotnet(tree::ParsedPattern& parsed) {
  std::vector<PatternNode*> numbered;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsCapturing(node)) numbered.push_back(&node);
  });
  std::vector<GroupEntry> groups;
  std::int64_t next = 1;
  for (PatternNode* node : numbered) {
    if (!node->name) {
      node->number = next;
      groups.push_back({next, std::nullopt});
      ++next;
    }
  }
  std::vector<std::pair<std::u16string, std::int64_t>> names;
  for (PatternNode* node : numbered) {
    if (!node->name) continue;
    auto found = std::find_if(names.begin(), names.end(),
                              [&](const auto& entry) { return entry.first == *node->name; });
    if (found == names.end()) {
      names.push_back({*node->name, next});
      groups.push_back({next, node->name});
      node->number = next++;
    } else {
      node->number = found->second;
    }
  }
  parsed.groups = std::move(groups);
}

// ---------------------------------------------------------------- Perl

struct PerlContext {
  std::u16string_view source;
  std::vector<const PatternNode*> groups;  // capturing groups, in order of opening
  std::int64_t highest = 0;
};

const PatternNode* FindCalled(const PerlContext& context, const PatternNode& call) {
  for (const PatternNode* group : context.groups) {
    if (call.name ? group->name == call.name : group->number == call.number) return group;
  }
  return nullptr;
}

bool Contains(const PatternNode& outer, const PatternNode& inner) {
  return outer.start <= inner.start && inner.end <= outer.end;
}

std::int64_t MaxMatchLength(const PatternNode& node, const PatternNode& whole,
                            const PerlContext& context, std::vector<const PatternNode*>& measuring);

std::int64_t MaxMatchLength(const PatternNode& node, const PatternNode& whole,
                            const PerlContext& context,
                            std::vector<const PatternNode*>& measuring) {
  // Called groups are measured by a nested call; the chain of calls is kept
  // short, and a longer one counts as unbounded.
  static constexpr std::size_t kMaxCallChain = 32;
  std::optional<std::int64_t> value = BottomUp(node, [&](const PatternNode& n,
                                                       const std::vector<std::optional<std::int64_t>>& kids)
                                                       -> std::optional<std::int64_t> {
    switch (n.type) {
      case NodeType::kShorthand:
        if (n.text == u"R") return 2;
        if (n.text == u"X") return kUnbounded;
        return 1;
      case NodeType::kChar:
      case NodeType::kDot:
      case NodeType::kProperty:
      case NodeType::kClass:
        return 1;
      case NodeType::kLiteral:
        return CodePoints(n.text);
      case NodeType::kSequence: {
        std::int64_t sum = 0;
        for (const auto& kid : kids) sum = Add(sum, kid.value_or(0));
        return sum;
      }
      case NodeType::kAlternation: {
        std::int64_t most = 0;
        for (const auto& kid : kids) most = std::max(most, kid.value_or(0));
        return most;
      }
      case NodeType::kGroup:
        if (IsLookaround(n)) return 0;
        if (n.condition && n.condition->kind == ConditionKind::kDefine) return 0;
        return kids.empty() ? 0 : kids[0].value_or(0);
      case NodeType::kQuantified: {
        const std::int64_t target = kids.empty() ? 0 : kids[0].value_or(0);
        if (n.max && n.min > *n.max) return target >= kUnbounded ? kUnbounded : 0;
        if (!n.max) return target == 0 ? 0 : kUnbounded;
        return Mul(target, *n.max);
      }
      case NodeType::kRecursion: {
        const PatternNode* called =
            (!n.name && n.number == 0) ? &whole : FindCalled(context, n);
        if (called == nullptr || Contains(*called, n) ||
            std::find(measuring.begin(), measuring.end(), called) != measuring.end() ||
            measuring.size() >= kMaxCallChain) {
          return kUnbounded;
        }
        measuring.push_back(called);
        const std::int64_t length = MaxMatchLength(*called, whole, context, measuring);
        measuring.pop_back();
        return length;
      }
      case NodeType::kBackref:
        return kUnbounded;
      default:
        return 0;
    }
  });
  return value.value_or(0);
}

void PerlPass(tree::ParsedPattern& parsed, std::u16string_view source) {
  PerlContext context{source, {}, 0};
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsCapturing(node)) {
      context.groups.push_back(&node);
      context.highest = std::max(context.highest, *node.number);
    }
  });
  std::vector<std::u16string> names;
  for (const PatternNode* group : context.groups) {
    if (group->name) names.push_back(*group->name);
  }
  auto has_name = [&](const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };

  // Lookbehinds are measured before any node inside them can change.
  std::vector<PatternNode*> lookbehinds;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsLookbehind(node)) lookbehinds.push_back(&node);
  });
  std::vector<std::pair<PatternNode*, bool>> too_long;
  for (PatternNode* node : lookbehinds) {
    std::vector<const PatternNode*> measuring;
    too_long.push_back({node, MaxMatchLength(node->body(), parsed.root, context, measuring) > 255});
  }

  // References and \K, with the count of enclosing lookarounds and
  // (*atomic:…) groups.
  struct Item {
    PatternNode* node;
    int guarded;
  };
  std::vector<Item> stack{{&parsed.root, 0}};
  std::vector<std::pair<PatternNode*, std::u16string>> refusals;
  while (!stack.empty()) {
    auto [node, guarded] = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kAnchor && node->anchor_kind == AnchorKind::kKeep && guarded > 0) {
      refusals.push_back({node, u"\\K not permitted in lookahead/lookbehind"});
    }
    if (node->type == NodeType::kBackref || node->type == NodeType::kRecursion) {
      if (node->written == Written::kRelative || node->written == Written::kRelativeNegative) {
        std::int64_t before = 0;
        for (const PatternNode* group : context.groups) {
          if (group->start < node->start) ++before;
        }
        const std::int64_t index = before + node->relative + (node->relative < 0 ? 1 : 0);
        if (index < 1 || index > static_cast<std::int64_t>(context.groups.size())) {
          refusals.push_back({node, node->type == NodeType::kBackref && node->relative < 0
                                        ? u"Reference to nonexistent or unclosed group"
                                        : u"Reference to nonexistent group"});
        } else {
          node->number = context.groups[index - 1]->number;
        }
      } else if (node->name) {
        if (!has_name(*node->name)) refusals.push_back({node, u"Reference to nonexistent named group"});
      } else if (node->number && *node->number > context.highest) {
        refusals.push_back({node, u"Reference to nonexistent group"});
      }
    }
    if (node->type == NodeType::kGroup && node->condition && node->condition->name &&
        (node->condition->kind == ConditionKind::kGroup ||
         node->condition->kind == ConditionKind::kRecursion) &&
        !has_name(*node->condition->name)) {
      refusals.push_back({node, u"Reference to nonexistent named group"});
    }
    const bool guards =
        IsLookaround(*node) || (node->type == NodeType::kGroup &&
                                node->group_kind == GroupKind::kAtomic &&
                                source.substr(node->start).starts_with(u"(*"));
    for (PatternNode& child : node->children) stack.push_back({&child, guarded + (guards ? 1 : 0)});
  }
  for (auto& [node, is_long] : too_long) {
    if (is_long) refusals.push_back({node, u"Lookbehind longer than 255 not implemented"});
  }
  // Outer nodes first, so that refusing one doesn't touch a refused child
  // through a stale pointer: refuse from the innermost (latest start) out.
  std::stable_sort(refusals.begin(), refusals.end(), [](const auto& a, const auto& b) {
    return a.first->start > b.first->start ||
           (a.first->start == b.first->start && a.first->end < b.first->end);
  });
  for (auto& [node, message] : refusals) {
    *node = tree::MakeError(node->start, node->end, std::move(message));
  }
}

// ---------------------------------------------------------------- Ruby

std::optional<std::int64_t> FixedMatchLength(const PatternNode& node) {
  return BottomUp(node, [](const PatternNode& n, const std::vector<std::optional<std::int64_t>>& kids)
                            -> std::optional<std::int64_t> {
    switch (n.type) {
      case NodeType::kChar:
      case NodeType::kDot:
      case NodeType::kClass:
      case NodeType::kProperty:
        return 1;
      case NodeType::kLiteral:
        return CodePoints(n.text);
      case NodeType::kShorthand:
        if (n.text == u"R" || n.text == u"X") return std::nullopt;
        return 1;
      case NodeType::kAnchor:
        if (n.anchor_kind == AnchorKind::kTextEnd || n.anchor_kind == AnchorKind::kTextEndNewline) {
          return std::nullopt;
        }
        return 0;
      case NodeType::kComment:
      case NodeType::kFlags:
        return 0;
      case NodeType::kSequence: {
        std::int64_t sum = 0;
        for (const auto& kid : kids) {
          if (!kid) return std::nullopt;
          sum = Add(sum, *kid);
        }
        return sum;
      }
      case NodeType::kAlternation: {
        if (kids.empty() || !kids[0]) return std::nullopt;
        for (const auto& kid : kids) {
          if (kid != kids[0]) return std::nullopt;
        }
        return kids[0];
      }
      case NodeType::kQuantified:
        if (!n.max || n.min != *n.max || kids.empty() || !kids[0]) return std::nullopt;
        return Mul(*kids[0], n.min);
      case NodeType::kGroup:
        if (IsLookbehind(n)) return 0;
        if (n.group_kind == GroupKind::kLookahead || n.group_kind == GroupKind::kNegLookahead ||
            n.group_kind == GroupKind::kAtomic || n.group_kind == GroupKind::kAbsent ||
            n.group_kind == GroupKind::kConditional) {
          return std::nullopt;
        }
        return kids.empty() ? std::optional<std::int64_t>(0) : kids[0];
      default:
        return std::nullopt;
    }
  });
}

// Whether `node` can match a character whose case folding is several
// characters (ß, ﬁ, …).
bool CanMatchMultiFold(const PatternNode& root) {
  static constexpr std::u16string_view kMulti = u"ßſﬀﬁﬂﬃﬄﬅﬆ";
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case NodeType::kProperty:
        if (!node->negated) return true;
        break;
      case NodeType::kChar:
      case NodeType::kLiteral:
        for (char16_t c : node->text) {
          if (kMulti.find(c) != std::u16string_view::npos) return true;
        }
        break;
      case NodeType::kRange: {
        const char16_t from = node->children[0].text.empty() ? 0 : node->children[0].text[0];
        const char16_t to = node->children[1].text.empty() ? 0 : node->children[1].text[0];
        if (from <= u'ß' && u'ß' <= to) return true;
        break;
      }
      case NodeType::kShorthand:
        if (node->text == u"S" || node->text == u"W" || node->text == u"D" || node->text == u"H") {
          return true;
        }
        break;
      case NodeType::kPosix: {
        static constexpr std::u16string_view kNames[] = {u"alpha", u"alnum", u"word", u"lower",
                                                         u"upper", u"graph", u"print"};
        if (std::find(std::begin(kNames), std::end(kNames), node->text) != std::end(kNames)) {
          return true;
        }
        break;
      }
      default:
        break;
    }
    for (const PatternNode& child : node->children) stack.push_back(&child);
  }
  return false;
}

bool HoldsCapture(const PatternNode& root) {
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (IsCapturing(*node)) return true;
    for (const PatternNode& child : node->children) stack.push_back(&child);
  }
  return false;
}

bool HoldsFlags(const PatternNode& root) {
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kFlags) return true;
    for (const PatternNode& child : node->children) stack.push_back(&child);
  }
  return false;
}

bool RubyRefusesLookbehind(const PatternNode& group, bool case_ignored) {
  const PatternNode* body = &group.body();
  // Enclosing non-capturing groups don't count.
  for (;;) {
    if (body->type == NodeType::kSequence && body->children.size() == 1 &&
        body->children[0].type == NodeType::kGroup &&
        body->children[0].group_kind == GroupKind::kNoncapture) {
      body = &body->children[0].body();
      continue;
    }
    if (body->type == NodeType::kGroup && body->group_kind == GroupKind::kNoncapture) {
      body = &body->body();
      continue;
    }
    break;
  }
  if (group.group_kind == GroupKind::kNegLookbehind && HoldsCapture(*body)) return true;
  std::vector<const PatternNode*> alternatives;
  if (body->type == NodeType::kAlternation) {
    for (const PatternNode& alternative : body->children) alternatives.push_back(&alternative);
  } else {
    alternatives.push_back(body);
  }
  std::vector<std::optional<std::int64_t>> lengths;
  for (const PatternNode* alternative : alternatives) {
    std::optional<std::int64_t> length = FixedMatchLength(*alternative);
    if (!length) return true;
    if (case_ignored && (*length > 1 || HoldsCapture(*alternative)) &&
        CanMatchMultiFold(*alternative)) {
      return true;
    }
    lengths.push_back(length);
  }
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    if (!HoldsFlags(*alternatives[i])) continue;
    for (std::size_t j = i; j < alternatives.size(); ++j) {
      if (lengths[j] != lengths[i]) return true;
    }
    break;
  }
  return false;
}

void RubyPass(tree::ParsedPattern& parsed, bool case_ignored) {
  std::vector<PatternNode*> captures;
  bool any_named = false;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsCapturing(node)) {
      captures.push_back(&node);
      if (node.name) any_named = true;
    }
  });
  std::int64_t count = static_cast<std::int64_t>(captures.size());
  if (any_named) {
    std::vector<GroupEntry> groups;
    std::int64_t next = 1;
    for (PatternNode* node : captures) {
      if (!node->name) {
        node->group_kind = GroupKind::kNoncapture;
        node->number.reset();
      } else {
        node->number = next;
        groups.push_back({next, node->name});
        ++next;
      }
    }
    count = next - 1;
    parsed.groups = std::move(groups);
  }
  struct NameInfo {
    std::u16string name;
    std::uint32_t first_start;
    int count;
  };
  std::vector<NameInfo> names;
  for (PatternNode* node : captures) {
    if (!node->name) continue;
    auto found = std::find_if(names.begin(), names.end(),
                              [&](const NameInfo& info) { return info.name == *node->name; });
    if (found == names.end()) {
      names.push_back({*node->name, node->start, 1});
    } else {
      ++found->count;
    }
  }
  auto find_name = [&](const std::u16string& name) -> const NameInfo* {
    for (const NameInfo& info : names) {
      if (info.name == name) return &info;
    }
    return nullptr;
  };
  std::vector<std::pair<PatternNode*, std::u16string>> refusals;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (node.type == NodeType::kBackref || node.type == NodeType::kRecursion) {
      const bool backref = node.type == NodeType::kBackref;
      if (node.name) {
        const NameInfo* info = find_name(*node.name);
        if (info == nullptr || (backref && info->first_start > node.start)) {
          refusals.push_back({&node, u"undefined name <" + *node.name + u"> reference"});
        } else if (!backref && info->count > 1) {
          refusals.push_back({&node, u"multiplex definition name <" + *node.name + u"> call"});
        }
      } else {
        const std::int64_t number = node.number.value_or(0);
        if (any_named && !(!backref && number == 0)) {
          refusals.push_back({&node, u"numbered backref/call is not allowed. (use name)"});
        } else if (number > count || (backref && number < 1)) {
          refusals.push_back({&node, u"invalid backref number/name"});
        }
      }
    }
    if (node.type == NodeType::kGroup && node.condition &&
        node.condition->kind == ConditionKind::kGroup) {
      if (node.condition->name) {
        const NameInfo* info = find_name(*node.condition->name);
        if (info == nullptr || info->first_start > node.start) {
          refusals.push_back({&node, u"undefined name <" + *node.condition->name + u"> reference"});
        }
      } else if (any_named) {
        refusals.push_back({&node, u"numbered backref/call is not allowed. (use name)"});
      } else if (node.condition->number.value_or(0) > count) {
        refusals.push_back({&node, u"invalid backref number/name"});
      }
    }
    if (IsLookbehind(node) && RubyRefusesLookbehind(node, case_ignored)) {
      refusals.push_back({&node, u"invalid pattern in look-behind"});
    }
  });
  // Innermost first, so an outer refusal never leaves an inner pointer stale.
  std::stable_sort(refusals.begin(), refusals.end(), [](const auto& a, const auto& b) {
    return a.first->start > b.first->start ||
           (a.first->start == b.first->start && a.first->end < b.first->end);
  });
  for (auto& [node, message] : refusals) {
    *node = tree::MakeError(node->start, node->end, std::move(message));
  }
}

// ---------------------------------------------------------------- Swift

void SwiftPass(tree::ParsedPattern& parsed) {
  auto has_number = [&](std::int64_t number) {
    return std::any_of(parsed.groups.begin(), parsed.groups.end(),
                       [&](const GroupEntry& entry) { return entry.number == number; });
  };
  auto has_name = [&](const std::u16string& name) {
    return std::any_of(parsed.groups.begin(), parsed.groups.end(),
                       [&](const GroupEntry& entry) { return entry.name == name; });
  };
  // Names shared by several groups keep only the first in the list.
  std::vector<std::u16string> names;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsCapturing(node) && node.name) names.push_back(*node.name);
  });
  Preorder(parsed.root, [&](PatternNode& node) {
    if (node.type != NodeType::kBackref) return;
    if (node.name && !has_name(*node.name) &&
        std::find(names.begin(), names.end(), *node.name) == names.end()) {
      const std::u16string& name = *node.name;
      const bool digits = !name.empty() && std::all_of(name.begin(), name.end(),
                                                       [](char16_t c) { return IsAsciiDigit(c); });
      if (!digits) {
        node = tree::MakeError(node.start, node.end, u"No capture named '" + name + u"'");
        return;
      }
      node.number = std::stoll(std::string(name.begin(), name.end()).substr(0, 15));
      node.name.reset();
    }
    if (!node.name && node.number && !has_number(*node.number)) {
      const std::int64_t number = *node.number;
      node = tree::MakeError(node.start, node.end,
                             u"No capture numbered " + U16(std::to_string(number)));
    }
  });
}

// ---------------------------------------------------------------- ICU

void IcuPass(tree::ParsedPattern& parsed) {
  auto is_word = [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; };
  Preorder(parsed.root, [&](PatternNode& node) {
    if (node.type != NodeType::kError) return;
    std::u16string& text = node.text;
    std::size_t at = 0;
    while ((at = text.find(u"Java", at)) != std::u16string::npos) {
      const bool before = at > 0 && is_word(text[at - 1]);
      const bool after = at + 4 < text.size() && is_word(text[at + 4]);
      if (before || after) {
        at += 4;
        continue;
      }
      text.replace(at, 4, u"ICU");
      at += 3;
    }
  });
}

}  // namespace

void FamilyReader::PostParse(tree::ParsedPattern& parsed) {
  switch (options_.flavor) {
    case Flavor::kDotnet:
      RenumberDotnet(parsed);
      break;
    case Flavor::kIcu:
      IcuPass(parsed);
      break;
    case Flavor::kSwift:
      SwiftPass(parsed);
      break;
    case Flavor::kPerl:
      PerlPass(parsed, src_);
      break;
    case Flavor::kRuby:
      RubyPass(parsed, options_.ignore_case || case_ignored_anywhere_);
      break;
    default:
      break;
  }
}

}  // namespace qx::readers
