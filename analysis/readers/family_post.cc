// The Perl-like family reader: the checks and renumberings that need the
// whole tree — .NET's and Ruby's group numbers, Perl's and Ruby's references
// and lookbehinds, Swift's references, ICU's wording.
//
// Every walk here uses an explicit stack: a tree is as deep as its pattern's
// nesting.

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "analysis/readers/family_state.h"
#include "base/utf16.h"

namespace qx::readers {
namespace {

using tree::ConditionKind;
using tree::GroupEntry;
using tree::Written;

// Stands for "no bound". It is a quarter of the range, so the sum of two such values fits before
// Add clamps it.
constexpr std::int64_t kUnbounded = INT64_MAX / 4;

std::int64_t Add(std::int64_t a, std::int64_t b) { return std::min(kUnbounded, a + b); }
std::int64_t Mul(std::int64_t a, std::int64_t b) {
  if (a == 0 || b == 0) return 0;
  // Clamps instead of overflowing. Mul(4, 5) is 20, while Mul(kUnbounded, 3) stays kUnbounded
  // because a reaches kUnbounded / 3.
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
    // fn runs before the children are gathered. If fn replaces the node, the walk goes on into the
    // replacement's children, not the old ones.
    fn(*node);
    std::vector<PatternNode*> kids;
    for (PatternNode& child : node->children) kids.push_back(&child);
    // Swapping a group's first two children makes the second one come before the first. Pushing in
    // reverse then pops the children left to right.
    if (node->type == NodeType::kGroup && kids.size() > 1) std::swap(kids[0], kids[1]);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
}

// A group counts only while it holds a number, so Ruby groups that lose theirs in RubyPass stop
// counting.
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
// `rule(node, kids)` gets the values of the node's walk children. Values that
// `keep` accepts are remembered in `cache` and not computed again, so nested
// measures (a lookbehind inside a lookbehind) stay linear.
template <typename V, typename Rule, typename Keep>
V BottomUp(const PatternNode& root, Rule rule, std::unordered_map<const PatternNode*, V>* cache,
           Keep keep) {
  struct Item {
    const PatternNode* node;
    std::vector<const PatternNode*> kids;
    std::size_t next;
    std::vector<V> values;
  };
  // A cached root is returned at once. A cached child is used in place, without descending into
  // it.
  if (cache != nullptr) {
    if (auto found = cache->find(&root); found != cache->end()) return found->second;
  }
  std::vector<Item> stack;
  stack.push_back({&root, tree::NodeChildren(root), 0, {}});
  V result{};
  while (!stack.empty()) {
    Item& top = stack.back();
    if (top.next < top.kids.size()) {
      const PatternNode* child = top.kids[top.next++];
      if (cache != nullptr) {
        if (auto found = cache->find(child); found != cache->end()) {
          top.values.push_back(found->second);
          continue;
        }
      }
      stack.push_back({child, tree::NodeChildren(*child), 0, {}});
      continue;
    }
    // A node's rule runs only after every one of its children has a value, and the values follow
    // the order NodeChildren gives.
    V value = rule(*top.node, top.values);
    if (cache != nullptr && keep(value)) (*cache)[top.node] = value;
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
    // A surrogate pair counts once, but an unpaired surrogate counts on its own. So "a" plus one
    // emoji is 3 code units and 2 code points.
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
  std::unordered_map<std::u16string, std::int64_t> names;
  for (PatternNode* node : numbered) {
    if (!node->name) continue;
    auto [entry, added] = names.try_emplace(*node->name, next);
    if (added) {
      groups.push_back({next, node->name});
      ++next;
    }
    node->number = entry->second;
  }
  parsed.groups = std::move(groups);
}

// ---------------------------------------------------------------- Perl

// A length, and whether it holds for any caller: a measure that went through
// a call depends on which groups were being measured.
struct Length {
  // Holds the longest match found. `pure` is false once the measure passed through a call, and
  // only pure lengths are cached.
  std::int64_t value = 0;
  bool pure = true;
};

struct PerlContext {
  std::u16string_view source;
  std::vector<const PatternNode*> groups;  // capturing groups, in order of opening
  std::vector<std::uint32_t> starts;       // their starts, rising
  // emplace keeps the first group for a number or a name. Later duplicates don't replace it.
  std::unordered_map<std::int64_t, const PatternNode*> by_number;  // the first of each
  std::unordered_map<std::u16string, const PatternNode*> by_name;
  std::int64_t highest = 0;
  std::unordered_map<const PatternNode*, Length> lengths;  // pure lengths measured so far
};

// Returns the group a call names, or nullptr if none. A call with neither a name nor a number
// looks up -1, which is never stored.
const PatternNode* FindCalled(const PerlContext& context, const PatternNode& call) {
  if (call.name) {
    auto found = context.by_name.find(*call.name);
    return found == context.by_name.end() ? nullptr : found->second;
  }
  auto found = context.by_number.find(call.number.value_or(-1));
  return found == context.by_number.end() ? nullptr : found->second;
}

// Compares text spans only. A call inside the group it calls is a recursion without end.
bool Contains(const PatternNode& outer, const PatternNode& inner) {
  return outer.start <= inner.start && inner.end <= outer.end;
}

// Measures the longest match of `node` in code points, or kUnbounded. A call is measured by
// measuring the called group. `measuring` holds the chain of called groups, so a cycle ends as
// kUnbounded.
std::int64_t MaxMatchLength(const PatternNode& node, const PatternNode& whole,
                            PerlContext& context, std::vector<const PatternNode*>& measuring) {
  // Called groups are measured by a nested call; the chain of calls is kept
  // short, and a longer one counts as unbounded.
  static constexpr std::size_t kMaxCallChain = 32;
  auto rule = [&](const PatternNode& n, const std::vector<Length>& kids) -> Length {
    bool pure = true;
    for (const Length& kid : kids) pure = pure && kid.pure;
    const std::int64_t value = [&]() -> std::int64_t {
    switch (n.type) {
      case NodeType::kShorthand:
        // \R can match two characters (a carriage return and a line feed). \X has no length limit.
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
        for (const Length& kid : kids) sum = Add(sum, kid.value);
        return sum;
      }
      case NodeType::kAlternation: {
        std::int64_t most = 0;
        for (const Length& kid : kids) most = std::max(most, kid.value);
        return most;
      }
      case NodeType::kGroup:
        if (IsLookaround(n)) return 0;
        if (n.condition && n.condition->kind == ConditionKind::kDefine) return 0;
        // A lookaround consumes nothing and a DEFINE body never matches in place, so both count 0.
        return kids.empty() ? 0 : kids[0].value;
      case NodeType::kQuantified: {
        const std::int64_t target = kids.empty() ? 0 : kids[0].value;
        // When min exceeds max, the quantifier counts 0 unless its target is already unbounded.
        if (n.max && n.min > *n.max) return target >= kUnbounded ? kUnbounded : 0;
        // Without an upper bound, a* over a nonempty target is unbounded, and over a zero-length
        // target it stays 0.
        if (!n.max) return target == 0 ? 0 : kUnbounded;
        return Mul(target, *n.max);
      }
      case NodeType::kRecursion: {
        pure = false;
        const PatternNode* called =
            (!n.name && n.number == 0) ? &whole : FindCalled(context, n);
        // A call is unbounded when its target is missing, when it sits inside its target, when its
        // target is already in the chain, or when the chain has reached 32 calls.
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
    }();
    return Length{value, pure};
  };
  // Only pure lengths enter the cache. A length found through calls depends on `measuring` and
  // could differ for another caller.
  return BottomUp<Length>(node, rule, &context.lengths, [](const Length& l) { return l.pure; }).value;
}

void PerlPass(tree::ParsedPattern& parsed, std::u16string_view source) {
  PerlContext context;
  context.source = source;
  // Preorder visits in text order, so starts is sorted, which the lower_bound below needs.
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsCapturing(node)) {
      context.groups.push_back(&node);
      context.starts.push_back(node.start);
      context.by_number.emplace(*node.number, &node);
      if (node.name) context.by_name.emplace(*node.name, &node);
      context.highest = std::max(context.highest, *node.number);
    }
  });
  auto has_name = [&](const std::u16string& name) { return context.by_name.contains(name); };

  // Lookbehinds are measured before any node inside them can change.
  std::vector<PatternNode*> lookbehinds;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsLookbehind(node)) lookbehinds.push_back(&node);
  });
  std::vector<std::pair<PatternNode*, bool>> too_long;
  for (PatternNode* node : lookbehinds) {
    std::vector<const PatternNode*> measuring;
    // Example: "(?<=ab{2,3})" measures 1 + 3 = 4. "(?<=a{256})" measures 256, which is over 255,
    // so it is marked too long.
    too_long.push_back({node, MaxMatchLength(node->body(), parsed.root, context, measuring) > 255});
  }

  // References and \K, with the count of enclosing lookarounds and
  // (*atomic:…) groups.
  struct Item {
    PatternNode* node;
    int guarded;
  };
  // `guarded` counts the lookarounds and spelled-out atomic groups around a node. Each child
  // inherits its parent's count, plus one if the parent guards.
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
        const std::int64_t before =
            std::lower_bound(context.starts.begin(), context.starts.end(), node->start) -
            context.starts.begin();
        // `before` is the number of groups that open before the reference. Negative offsets count
        // back from there plus one, and positive ones count forward. In "(a)(?-1)", 1 - 1 + 1
        // gives 1. In "(?+1)(b)", 0 + 1 gives 1. A lone "(?-1)" gives 0 and is refused.
        const std::int64_t index = before + node->relative + (node->relative < 0 ? 1 : 0);
        if (index < 1 || index > static_cast<std::int64_t>(context.groups.size())) {
          refusals.push_back({node, node->type == NodeType::kBackref && node->relative < 0
                                        ? u"Reference to nonexistent or unclosed group"
                                        : u"Reference to nonexistent group"});
        } else {
          // A valid relative reference takes the number of the group it lands on, so later passes
          // see an absolute number.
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
    // A later start sorts first. On an equal start, the node that ends earlier, which is the inner
    // one, sorts first. So a node is overwritten only after every refused node inside it.
    return a.first->start > b.first->start ||
           (a.first->start == b.first->start && a.first->end < b.first->end);
  });
  for (auto& [node, message] : refusals) {
    *node = tree::MakeError(node->start, node->end, std::move(message));
  }
}

// ---------------------------------------------------------------- Ruby

using Fixed = std::optional<std::int64_t>;

// The fixed lengths measured so far (every one holds wherever it is asked).
using FixedCache = std::unordered_map<const PatternNode*, Fixed>;

// Returns the one length every match of `node` has, or nullopt if the length can vary. Every value
// is cached, since a fixed length never depends on where it is asked.
Fixed FixedMatchLength(const PatternNode& node, FixedCache& cache) {
  return BottomUp<Fixed>(node, [](const PatternNode& n, const std::vector<std::optional<std::int64_t>>& kids)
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
        // These two end anchors give no fixed length here. Every other anchor counts 0.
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
          // An alternation is fixed only if every branch has the same length. "ab|cd" gives 2,
          // while "a|bc" gives nullopt.
          if (kid != kids[0]) return std::nullopt;
        }
        return kids[0];
      }
      case NodeType::kQuantified:
        // Only an exact count such as {3} is fixed: "a{3}" gives Mul(1, 3) = 3.
        if (!n.max || n.min != *n.max || kids.empty() || !kids[0]) return std::nullopt;
        return Mul(*kids[0], n.min);
      case NodeType::kGroup:
        if (IsLookbehind(n)) return 0;
        // Lookaheads, atomic groups, absent groups and conditionals have no fixed length here, so
        // a lookbehind that holds one of them is refused.
        if (n.group_kind == GroupKind::kLookahead || n.group_kind == GroupKind::kNegLookahead ||
            n.group_kind == GroupKind::kAtomic || n.group_kind == GroupKind::kAbsent ||
            n.group_kind == GroupKind::kConditional) {
          return std::nullopt;
        }
        return kids.empty() ? std::optional<std::int64_t>(0) : kids[0];
      default:
        return std::nullopt;
    }
  }, &cache, [](const Fixed&) { return true; });
}

// Whether a node itself (not counting its children) can match a character
// whose case folding is several characters (ß, ﬁ, …).
bool MatchesMultiFold(const PatternNode& node) {
  static constexpr std::u16string_view kMulti = u"ßſﬀﬁﬂﬃﬄﬅﬆ";
  switch (node.type) {
    case NodeType::kProperty:
      return !node.negated;
    case NodeType::kChar:
    case NodeType::kLiteral:
      return std::any_of(node.text.begin(), node.text.end(),
                         [](char16_t c) { return kMulti.find(c) != std::u16string_view::npos; });
    case NodeType::kRange: {
      // Only the first code unit of each end is compared, and an empty end counts as 0.
      const char16_t from = node.children[0].text.empty() ? 0 : node.children[0].text[0];
      const char16_t to = node.children[1].text.empty() ? 0 : node.children[1].text[0];
      return from <= u'ß' && u'ß' <= to;
    }
    case NodeType::kShorthand:
      return node.text == u"S" || node.text == u"W" || node.text == u"D" || node.text == u"H";
    case NodeType::kPosix: {
      static constexpr std::u16string_view kNames[] = {u"alpha", u"alnum", u"word", u"lower",
                                                       u"upper", u"graph", u"print"};
      return std::find(std::begin(kNames), std::end(kNames), node.text) != std::end(kNames);
    }
    default:
      return false;
  }
}

// What a subtree holds, for Ruby's lookbehind check, computed once for the
// whole tree.
enum Trait : std::uint8_t { kHoldsCapture = 1, kHoldsFlags = 2, kMultiFold = 4 };
using Traits = std::unordered_map<const PatternNode*, std::uint8_t>;

// Gives every node the OR of its own trait bits and all of its descendants' bits, computed
// children first, so the lookbehind check can query any subtree in one lookup.
Traits ComputeTraits(const PatternNode& root) {
  Traits traits;
  struct Item {
    const PatternNode* node;
    std::size_t next;
  };
  std::vector<Item> stack{{&root, 0}};
  while (!stack.empty()) {
    Item& top = stack.back();
    if (top.next < top.node->children.size()) {
      const PatternNode* child = &top.node->children[top.next++];
      stack.push_back({child, 0});
      continue;
    }
    const PatternNode& node = *top.node;
    std::uint8_t bits = 0;
    if (IsCapturing(node)) bits |= kHoldsCapture;
    if (node.type == NodeType::kFlags) bits |= kHoldsFlags;
    if (MatchesMultiFold(node)) bits |= kMultiFold;
    // Every child was finished before its parent, so operator[] always finds a value that is
    // already set.
    for (const PatternNode& child : node.children) bits |= traits[&child];
    traits[&node] = bits;
    stack.pop_back();
  }
  return traits;
}

bool RubyRefusesLookbehind(const PatternNode& group, bool case_ignored, const Traits& traits,
                           FixedCache& cache) {
  auto has = [&](const PatternNode* node, Trait trait) {
    auto found = traits.find(node);
    return found != traits.end() && (found->second & trait) != 0;
  };
  // The body is unwrapped from groups of the form (?:(?:…)) until something else is found, so a
  // lookbehind's own alternatives can be reached.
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
  // In Ruby, a negative lookbehind that holds a capture is always refused.
  if (group.group_kind == GroupKind::kNegLookbehind && has(body, kHoldsCapture)) return true;
  std::vector<const PatternNode*> alternatives;
  if (body->type == NodeType::kAlternation) {
    for (const PatternNode& alternative : body->children) alternatives.push_back(&alternative);
  } else {
    alternatives.push_back(body);
  }
  std::vector<Fixed> lengths;
  // Every top-level alternative must have a fixed length of its own. While case is ignored, an
  // alternative that could match a multi-character fold is refused if it is longer than 1 or holds
  // a capture.
  for (const PatternNode* alternative : alternatives) {
    Fixed length = FixedMatchLength(*alternative, cache);
    if (!length) return true;
    if (case_ignored && (*length > 1 || has(alternative, kHoldsCapture)) &&
        has(alternative, kMultiFold)) {
      return true;
    }
    lengths.push_back(length);
  }
  // From the first alternative that holds inline flags onward, every length must match its length.
  // In "(?<=(?i)a|bc)", 1 and 2 differ, so the lookbehind is refused. In "(?<=a|(?i)bc)", only
  // "bc" is compared with itself.
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    if (!has(alternatives[i], kHoldsFlags)) continue;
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
  // Once any group is named, Ruby's unnamed groups stop capturing, and the named groups are
  // numbered 1, 2, … in order of opening. Each group gets its own number even when names repeat,
  // and count becomes the number of named groups.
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
  // After the renumbering: Ruby's plain groups no longer capture then.
  const Traits traits = ComputeTraits(parsed.root);
  FixedCache fixed_cache;
  struct NameInfo {
    std::uint32_t first_start;
    int count;
  };
  std::unordered_map<std::u16string, NameInfo> names;
  for (PatternNode* node : captures) {
    if (!node->name) continue;
    // first_start is the start of the first group with that name, and count is the number of
    // groups that share it.
    auto [entry, added] = names.try_emplace(*node->name, NameInfo{node->start, 0});
    ++entry->second.count;
  }
  auto find_name = [&](const std::u16string& name) -> const NameInfo* {
    auto found = names.find(name);
    return found == names.end() ? nullptr : &found->second;
  };
  std::vector<std::pair<PatternNode*, std::u16string>> refusals;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (node.type == NodeType::kBackref || node.type == NodeType::kRecursion) {
      const bool backref = node.type == NodeType::kBackref;
      if (node.name) {
        const NameInfo* info = find_name(*node.name);
        // A named backreference must come after its first group. A named call may come earlier,
        // but it is refused when the name is shared by more than one group.
        if (info == nullptr || (backref && info->first_start > node.start)) {
          refusals.push_back({&node, u"undefined name <" + *node.name + u"> reference"});
        } else if (!backref && info->count > 1) {
          refusals.push_back({&node, u"multiplex definition name <" + *node.name + u"> call"});
        }
      } else {
        const std::int64_t number = node.number.value_or(0);
        // With named groups present, every numbered reference is refused except a call numbered 0,
        // which calls the whole pattern.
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
    // Refusals are only collected during the walk and written afterwards, so the pointers stay
    // valid while Preorder runs.
    if (IsLookbehind(node) && RubyRefusesLookbehind(node, case_ignored, traits, fixed_cache)) {
      refusals.push_back({&node, u"invalid pattern in look-behind"});
    }
  });
  // Innermost first, so an outer refusal never leaves an inner pointer stale.
  std::stable_sort(refusals.begin(), refusals.end(), [](const auto& a, const auto& b) {
    // Same ordering as in PerlPass: a node is overwritten only after every refused node inside it.
    return a.first->start > b.first->start ||
           (a.first->start == b.first->start && a.first->end < b.first->end);
  });
  for (auto& [node, message] : refusals) {
    *node = tree::MakeError(node->start, node->end, std::move(message));
  }
}

// ---------------------------------------------------------------- Swift

void SwiftPass(tree::ParsedPattern& parsed) {
  std::unordered_set<std::int64_t> numbers;
  // Numbers come from the group list, and names from the nodes, so a name on a group that reuses
  // an earlier number is also found.
  for (const GroupEntry& entry : parsed.groups) numbers.insert(entry.number);
  auto has_number = [&](std::int64_t number) { return numbers.contains(number); };
  // Every group's name, also those that share a number with an earlier one.
  std::unordered_set<std::u16string> names;
  Preorder(parsed.root, [&](PatternNode& node) {
    if (IsCapturing(node) && node.name) names.insert(*node.name);
  });
  Preorder(parsed.root, [&](PatternNode& node) {
    if (node.type != NodeType::kBackref) return;
    if (node.name && !names.contains(*node.name)) {
      const std::u16string& name = *node.name;
      // An unknown name made only of ASCII digits is read as a number, up to its first 15 digits.
      // "2" becomes backreference 2. An empty name is not digits, so it gets the "No capture
      // named" message.
      const bool digits = !name.empty() && std::all_of(name.begin(), name.end(),
                                                       [](char16_t c) { return IsAsciiDigit(c); });
      if (!digits) {
        // The replaced node is still walked, and its children come from the error node.
        node = tree::MakeError(node.start, node.end, u"No capture named '" + name + u"'");
        return;
      }
      node.number = std::stoll(std::string(name.begin(), name.end()).substr(0, 15));
      node.name.reset();
    }
    // Numbered references, including digit names converted above, must match a number in the group
    // list.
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
    // Only a whole-word "Java" becomes "ICU". "JavaScript" is skipped because a word character
    // follows, and "at" moves past the three code units written.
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

// Runs each flavor's whole-tree pass after reading, and flavors without a pass are left as read.
// Ruby ignores case if the flag row asks for it or if any inline i turned it on.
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
