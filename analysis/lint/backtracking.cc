#include "analysis/lint/backtracking.h"

#include <span>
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

// A repetition found risky: `inner` is the repetition it repeats, or null
// for a repeated choice.
struct Finding {
  const PatternNode* outer;
  const PatternNode* inner;
};

// One pass over the tree, children before parents, with explicit stacks:
// each node's facts are made from its children's, which wait on a stack of
// their own; an unbounded repetition of a group is checked as soon as its
// group's facts are known.
class RiskFinder {
 public:
  RiskFinder(std::u16string_view source, Flavor flavor) : source_(source), flavor_(flavor) {}

  std::vector<BacktrackingRisk> Run(const PatternNode& root) {
    struct Frame {
      const PatternNode* node;
      std::size_t next_child;
    };
    std::vector<Frame> frames{{&root, 0}};
    std::vector<Facts> values;
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (IsWalked(*frame.node) && frame.next_child < frame.node->children.size()) {
        const PatternNode* child = &frame.node->children[frame.next_child++];
        frames.push_back({child, 0});
        continue;
      }
      const PatternNode& node = *frame.node;
      frames.pop_back();
      const std::size_t count = IsWalked(node) ? node.children.size() : 0;
      const std::span<const Facts> children(values.data() + values.size() - count, count);
      const Facts facts = Compute(node, children);
      if (IsUnboundedRepetition(node) && node.body().type == NodeType::kGroup &&
          node.body().group_kind != GroupKind::kAtomic && !IsLookaround(node.body().group_kind) &&
          !node.body().children.empty()) {
        if (std::optional<Finding> finding = Check(node, children[0])) {
          // A risk is reported for its outermost repetition only: those
          // found inside it, the last ones found, give way.
          while (!findings_.empty() && findings_.back().outer->start >= node.start) findings_.pop_back();
          findings_.push_back(*finding);
        }
      }
      values.resize(values.size() - count);
      values.push_back(facts);
    }
    std::vector<BacktrackingRisk> risks;
    risks.reserve(findings_.size());
    for (const Finding& finding : findings_) risks.push_back(Write(finding));
    return risks;
  }

 private:
  std::u16string_view Source(const PatternNode& node) const {
    if (node.start >= source_.size() || node.end <= node.start) return {};
    return source_.substr(node.start, std::min<std::size_t>(node.end, source_.size()) - node.start);
  }

  const std::optional<ProbeSet>& TestOf(const PatternNode& node) {
    auto [it, inserted] = tests_.try_emplace(&node);
    if (inserted) it->second = SingleCharacterTest(node, source_);
    return it->second;
  }

  // `children`: the facts of the node's children, when it is walked.
  Facts Compute(const PatternNode& node, std::span<const Facts> children) {
    Facts facts;
    switch (node.type) {
      case NodeType::kSequence: {
        facts.can_empty = true;
        std::size_t found = children.size();
        for (std::size_t k = 0; k < children.size(); ++k) {
          facts.can_empty = facts.can_empty && children[k].can_empty;
          if (found == children.size() && children[k].inner != nullptr) found = k;
        }
        if (found < children.size()) facts.inner = SequenceInner(node, children, found);
        break;
      }
      case NodeType::kAlternation:
        for (const Facts& each : children) {
          facts.can_empty = facts.can_empty || each.can_empty;
          if (facts.inner == nullptr) facts.inner = each.inner;
        }
        break;
      case NodeType::kQuantified: {
        if (children.empty()) break;
        const Facts& target = children[0];
        facts.can_empty = node.min == 0 || target.can_empty;
        if (!node.max && !node.possessive && !target.can_empty) {
          facts.inner = &node;
        } else if (node.max == 1) {
          facts.inner = target.inner;
        }
        break;
      }
      case NodeType::kGroup: {
        if (children.empty()) break;
        const Facts& body = children[0];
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
  const PatternNode* SequenceInner(const PatternNode& sequence, std::span<const Facts> items, std::size_t found) {
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (k != found && !items[k].can_empty) return nullptr;
    }
    const PatternNode* inner = items[found].inner;
    if (found > 0) {
      const PatternNode& before = sequence.children[found - 1];
      if (before.type == NodeType::kGroup && before.group_kind == GroupKind::kLookbehind && !before.children.empty()) {
        const std::optional<ProbeSet> behind = TestOf(before.body());
        const std::optional<ProbeSet>& repeated = TestOf(inner->body());
        if (behind && repeated && (*behind & *repeated).none()) return nullptr;
      }
    }
    return inner;
  }

  // The risk of the repetition `outer`, as a finding to be written out
  // later: its texts are made only for the risks that are kept, so that a
  // deep nest of repetitions, each found in turn, costs no copies.
  // `group_facts`: the facts of the repeated group.
  std::optional<Finding> Check(const PatternNode& outer, const Facts& group_facts) {
    if (group_facts.inner != nullptr) return Finding{&outer, group_facts.inner};
    if (HasOverlappingChoice(Unwrap(outer.body().body()))) return Finding{&outer, nullptr};
    return std::nullopt;
  }

  BacktrackingRisk Write(const Finding& finding) {
    const PatternNode& outer = *finding.outer;
    const PatternNode& group = outer.body();
    BacktrackingRisk risk;
    risk.start = outer.start;
    risk.end = outer.end;
    risk.text = ShortenSource(Source(outer));
    if (const PatternNode* inner = finding.inner) {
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
    const ProbeSet& choice = ChoiceProbes();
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
  std::unordered_map<const PatternNode*, std::optional<ProbeSet>> tests_;
  std::vector<Finding> findings_;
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
