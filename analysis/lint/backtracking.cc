#include "analysis/lint/backtracking.h"

#include <unordered_map>
#include <utility>

#include "analysis/lint/char_test.h"
#include "base/utf16.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

bool IsLookaround(GroupKind kind) {
  return kind == GroupKind::kLookahead || kind == GroupKind::kNegLookahead || kind == GroupKind::kLookbehind ||
         kind == GroupKind::kNegLookbehind;
}

// The nodes the search walks through: sequences, alternations, groups (body
// and a condition's assertion) and quantified nodes.
bool IsWalked(const PatternNode& node) {
  return node.type == NodeType::kSequence || node.type == NodeType::kAlternation || node.type == NodeType::kGroup ||
         node.type == NodeType::kQuantified;
}

const PatternNode& Unwrap(const PatternNode& node) {
  const PatternNode* at = &node;
  while (at->type == NodeType::kSequence && at->children.size() == 1) at = &at->children[0];
  return *at;
}

// An unbounded repetition that the check starts from.
bool IsUnboundedRepetition(const PatternNode& node) {
  return node.type == NodeType::kQuantified && !node.max && !node.possessive && !node.children.empty();
}

bool OffersAtomicAdvice(Flavor flavor) {
  return flavor == Flavor::kPcre2 || flavor == Flavor::kPython || flavor == Flavor::kDotnet ||
         flavor == Flavor::kJava || flavor == Flavor::kIcu;
}

bool Backtracks(Flavor flavor) {
  return flavor != Flavor::kGo && flavor != Flavor::kRe2 && flavor != Flavor::kRust && flavor != Flavor::kPosixEre &&
         flavor != Flavor::kPosixBre;
}

// What the search knows of a node: whether it can match the empty string,
// and the inner repetition that can cover all of it, if any.
struct Facts {
  bool can_empty = false;
  const PatternNode* inner = nullptr;
};

class RiskFinder {
 public:
  RiskFinder(std::u16string_view source, Flavor flavor) : source_(source), flavor_(flavor) {}

  std::vector<BacktrackingRisk> Run(const PatternNode& root) {
    ComputeFacts(root);
    std::vector<BacktrackingRisk> risks;
    std::vector<const PatternNode*> stack{&root};
    while (!stack.empty()) {
      const PatternNode& node = *stack.back();
      stack.pop_back();
      if (IsUnboundedRepetition(node) && node.body().type == NodeType::kGroup &&
          node.body().group_kind != GroupKind::kAtomic && !IsLookaround(node.body().group_kind) &&
          !node.body().children.empty()) {
        if (std::optional<BacktrackingRisk> risk = Check(node)) {
          risks.push_back(std::move(*risk));
          continue;
        }
      }
      if (!IsWalked(node)) continue;
      for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back(&*it);
    }
    return risks;
  }

 private:
  std::u16string_view Source(const PatternNode& node) const {
    if (node.start >= source_.size() || node.end <= node.start) return {};
    return source_.substr(node.start, std::min<std::size_t>(node.end, source_.size()) - node.start);
  }

  const Facts& FactsOf(const PatternNode& node) { return facts_[&node]; }

  const std::optional<ProbeSet>& TestOf(const PatternNode& node) {
    auto [it, inserted] = tests_.try_emplace(&node);
    if (inserted) it->second = SingleCharacterTest(node, source_);
    return it->second;
  }

  // Facts for every walked node, children before parents, without recursion.
  void ComputeFacts(const PatternNode& root) {
    struct Entry {
      const PatternNode* node;
      bool expanded;
    };
    std::vector<Entry> stack{{&root, false}};
    while (!stack.empty()) {
      Entry& top = stack.back();
      if (!top.expanded && IsWalked(*top.node)) {
        top.expanded = true;
        const PatternNode* node = top.node;
        for (const PatternNode& child : node->children) stack.push_back({&child, false});
        continue;
      }
      const PatternNode* node = top.node;
      stack.pop_back();
      facts_[node] = Compute(*node);
    }
  }

  Facts Compute(const PatternNode& node) {
    Facts facts;
    switch (node.type) {
      case NodeType::kSequence: {
        facts.can_empty = true;
        std::size_t found = node.children.size();
        for (std::size_t k = 0; k < node.children.size(); ++k) {
          const Facts& item = FactsOf(node.children[k]);
          facts.can_empty = facts.can_empty && item.can_empty;
          if (found == node.children.size() && item.inner != nullptr) found = k;
        }
        if (found < node.children.size()) facts.inner = SequenceInner(node, found);
        break;
      }
      case NodeType::kAlternation:
        for (const PatternNode& alternative : node.children) {
          const Facts& each = FactsOf(alternative);
          facts.can_empty = facts.can_empty || each.can_empty;
          if (facts.inner == nullptr) facts.inner = each.inner;
        }
        break;
      case NodeType::kQuantified: {
        if (node.children.empty()) break;
        const Facts& target = FactsOf(node.body());
        facts.can_empty = node.min == 0 || target.can_empty;
        if (!node.max && !node.possessive && !target.can_empty) {
          facts.inner = &node;
        } else if (node.max == 1) {
          facts.inner = target.inner;
        }
        break;
      }
      case NodeType::kGroup: {
        if (node.children.empty()) break;
        const Facts& body = FactsOf(node.body());
        const bool lookaround = IsLookaround(node.group_kind);
        facts.can_empty = lookaround || body.can_empty;
        if (!lookaround && node.group_kind != GroupKind::kAtomic) facts.inner = body.inner;
        break;
      }
      case NodeType::kAnchor:
      case NodeType::kFlags:
      case NodeType::kComment: facts.can_empty = true; break;
      case NodeType::kLiteral: facts.can_empty = node.text.empty(); break;
      default: break;
    }
    return facts;
  }

  // The inner repetition of a sequence whose first item holding one is
  // `found`: kept only when every other item can match empty and no
  // lookbehind right before it rules out the repetition's characters.
  const PatternNode* SequenceInner(const PatternNode& sequence, std::size_t found) {
    for (std::size_t k = 0; k < sequence.children.size(); ++k) {
      if (k != found && !FactsOf(sequence.children[k]).can_empty) return nullptr;
    }
    const PatternNode* inner = FactsOf(sequence.children[found]).inner;
    if (found > 0) {
      const PatternNode& before = sequence.children[found - 1];
      if (before.type == NodeType::kGroup && before.group_kind == GroupKind::kLookbehind && !before.children.empty()) {
        const std::optional<ProbeSet>& behind = TestOf(before.body());
        const std::optional<ProbeSet>& repeated = TestOf(inner->body());
        if (behind && repeated && (*behind & *repeated).none()) return nullptr;
      }
    }
    return inner;
  }

  std::optional<BacktrackingRisk> Check(const PatternNode& outer) {
    const PatternNode& group = outer.body();
    BacktrackingRisk risk;
    risk.start = outer.start;
    risk.end = outer.end;
    risk.text = ShortenSource(Source(outer));
    if (const PatternNode* inner = FactsOf(group).inner) {
      const std::u16string inner_text = ShortenSource(Source(*inner));
      risk.message = risk.text + u" repeats " + inner_text +
                     u", which repeats too, so a run of text can be shared between them in very many ways. When "
                     u"what follows fails, the engine tries them all: on a long enough text it seems to hang.";
      risk.safer = SaferText(outer, group, *inner);
      if (!risk.safer) {
        risk.advice = OffersAtomicAdvice(flavor_)
                          ? u"Make the inner part match one way only: atomic, as (?>" +
                                ShortenSource(Source(group.body())) + u"), or possessive, as " + inner_text + u"+."
                          : u"Write it so each character can only be matched one way, as (?:\\w+\\s)*\\w+ for words "
                            u"with spaces between.";
      }
      return risk;
    }
    if (!HasOverlappingChoice(Unwrap(group.body()))) return std::nullopt;
    risk.message = risk.text +
                   u" repeats a choice where more than one alternative can match the same character, so a text can "
                   u"be matched in very many ways. When what follows fails, the engine tries them all: on a long "
                   u"enough text it seems to hang.";
    risk.advice = u"Make the alternatives exclusive, or merge them into one class, as [\\w\\s] instead of (\\w|\\s).";
    return risk;
  }

  // The text that matches what `outer` matches without the nesting, when the
  // body is exactly the inner repetition: (?:a+)* is a*, (a+)+ is (a+).
  // Not offered where it would match otherwise: laziness changes which
  // match is found, a minimum above one on the inner part of a
  // non-capturing group, or on the outer part of any, changes what can match.
  std::optional<std::u16string> SaferText(const PatternNode& outer, const PatternNode& group,
                                          const PatternNode& inner) {
    if (&Unwrap(group.body()) != &inner || outer.lazy || inner.lazy) return std::nullopt;
    if (group.group_kind == GroupKind::kNoncapture) {
      if (inner.min > 1 || outer.min > 1 || inner.body().type == NodeType::kQuantified) return std::nullopt;
      return std::u16string(Source(inner.body())) + (outer.min == 0 || inner.min == 0 ? u"*" : u"+");
    }
    if ((group.group_kind == GroupKind::kCapture || group.group_kind == GroupKind::kNamed) && inner.min > 0 &&
        outer.min == 1) {
      return std::u16string(Source(group));
    }
    return std::nullopt;
  }

  // True when `body` is an alternation two of whose one-character
  // alternatives accept the same choice probe.
  bool HasOverlappingChoice(const PatternNode& body) {
    if (body.type != NodeType::kAlternation) return false;
    const ProbeSet choice = ChoiceProbes();
    ProbeSet seen;
    for (const PatternNode& alternative : body.children) {
      const std::optional<ProbeSet>& test = TestOf(Unwrap(alternative));
      if (!test) continue;
      const ProbeSet accepted = *test & choice;
      if ((accepted & seen).any()) return true;
      seen |= accepted;
    }
    return false;
  }

  std::u16string_view source_;
  Flavor flavor_;
  std::unordered_map<const PatternNode*, Facts> facts_;
  std::unordered_map<const PatternNode*, std::optional<ProbeSet>> tests_;
};

}  // namespace

std::u16string ShortenSource(std::u16string_view text) {
  if (text.size() <= 40) return std::u16string(text);
  std::size_t head = 18;
  if (IsHighSurrogate(text[head - 1])) --head;
  std::size_t tail = text.size() - 12;
  if (IsLowSurrogate(text[tail])) ++tail;
  return std::u16string(text.substr(0, head)) + u"…" + std::u16string(text.substr(tail));
}

std::vector<BacktrackingRisk> FindBacktrackingRisks(const tree::ParsedPattern& parsed, std::u16string_view source,
                                                    Flavor run_flavor) {
  if (!Backtracks(run_flavor)) return {};
  return RiskFinder(source, run_flavor).Run(parsed.root);
}

}  // namespace qx::lint
