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

// The fewest repetitions at which a part that can match the character
// ending its repetition is reported: with fewer, the ways to divide a text
// between them grow only as a small power of its length.
constexpr std::int64_t kManyRepetitions = 5;

// A repetition of a group that the checks start from: not possessive, and
// of a group that gives back what it matched (neither atomic nor a
// lookaround). Which checks apply depends on its maximum.
bool IsCheckedRepetition(const PatternNode& node) {
  if (node.type != NodeType::kQuantified || node.possessive || node.children.empty()) return false;
  if (node.max && *node.max < kManyRepetitions) return false;
  const PatternNode& group = node.body();
  return group.type == NodeType::kGroup && group.group_kind != GroupKind::kAtomic && !IsLookaround(group.group_kind) &&
         !group.children.empty();
}

// The code point of `text` at `*at`, moving `*at` past it; a lone surrogate
// is itself.
char32_t NextCodePoint(std::u16string_view text, std::size_t* at) {
  const char32_t unit = text[(*at)++];
  if (IsHighSurrogate(unit) && *at < text.size() && IsLowSurrogate(text[*at])) {
    return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[(*at)++]) - 0xDC00);
  }
  return unit;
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

enum class Shape {
  kNested,        // (a+)+: a repetition of a repetition
  kChoice,        // (a|a)*: one-character alternatives that overlap
  kRunOfChoice,   // (a|aa)*: one alternative matches a run of the other
  kSwallowedEnd,  // (.*?,){11}: a part that can match the character after it
};

// A repetition found risky. `inner`: the repetition it repeats (kNested) or
// the part that can match what follows it (kSwallowedEnd, then `after` is
// that next item); null otherwise.
struct Finding {
  const PatternNode* outer;
  Shape shape;
  const PatternNode* inner = nullptr;
  const PatternNode* after = nullptr;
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
      if (IsCheckedRepetition(node)) {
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
    const PatternNode& body = Unwrap(outer.body().body());
    if (!outer.max) {
      if (group_facts.inner != nullptr) return Finding{&outer, Shape::kNested, group_facts.inner};
      if (HasOverlappingChoice(body)) return Finding{&outer, Shape::kChoice};
      if (HasRunOfChoice(body)) return Finding{&outer, Shape::kRunOfChoice};
    }
    if (std::optional<std::size_t> at = SwallowedEnd(body)) {
      return Finding{&outer, Shape::kSwallowedEnd, &body.children[*at], &body.children[*at + 1]};
    }
    return std::nullopt;
  }

  BacktrackingRisk Write(const Finding& finding) {
    const PatternNode& outer = *finding.outer;
    const PatternNode& group = outer.body();
    BacktrackingRisk risk;
    risk.start = outer.start;
    risk.end = outer.end;
    risk.text = ShortenSource(Source(outer));
    switch (finding.shape) {
      case Shape::kNested: {
        const std::u16string inner_text = ShortenSource(Source(*finding.inner));
        risk.message = risk.text + u" repeats " + inner_text +
                       u", which repeats too, so a run of text can be shared between them in very many ways. When "
                       u"what follows fails, the engine tries them all: on a long enough text it seems to hang.";
        risk.safer = SaferText(outer, group, *finding.inner);
        if (!risk.safer) {
          risk.advice = OffersAtomicAdvice(flavor_)
                            ? u"Make the inner part match one way only: atomic, as (?>" +
                                  ShortenSource(Source(group.body())) + u"), or possessive, as " + inner_text + u"+."
                            : u"Write it so each character can only be matched one way, as (?:\\w+\\s)*\\w+ for "
                              u"words with spaces between.";
        }
        break;
      }
      case Shape::kChoice:
        risk.message = risk.text +
                       u" repeats a choice where more than one alternative can match the same character, so a text "
                       u"can be matched in very many ways. When what follows fails, the engine tries them all: on a "
                       u"long enough text it seems to hang.";
        risk.advice =
            u"Make the alternatives exclusive, or merge them into one class, as [\\w\\s] instead of (\\w|\\s).";
        break;
      case Shape::kRunOfChoice:
        risk.message = risk.text +
                       u" repeats a choice where one alternative matches what a run of another matches, so a text "
                       u"can be matched in very many ways. When what follows fails, the engine tries them all: on a "
                       u"long enough text it seems to hang.";
        risk.advice =
            u"Make the alternatives exclusive, so each text can be matched only one way: (?:a|aa)* matches what a* "
            u"matches.";
        break;
      case Shape::kSwallowedEnd: {
        const std::u16string inner_text = ShortenSource(Source(*finding.inner));
        const std::u16string after_text = ShortenSource(Source(*finding.after));
        risk.message = risk.text + u" repeats " + inner_text + u", which can also match the " + after_text +
                       u" after it, so the text can be divided between the repetitions in very many ways. When what "
                       u"follows fails, the engine tries them all: on a long enough text it seems to hang.";
        risk.advice = u"Keep " + inner_text + u" from matching " + after_text +
                      (OffersAtomicAdvice(flavor_) ? u", as a class without it, or make it possessive or atomic."
                                                   : u", as a class without it.");
        break;
      }
    }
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

  // The single-character tests that `part` is a fixed-length run of, one
  // per character (a literal gives one per character); nullopt when it is
  // anything else.
  std::optional<std::vector<ProbeSet>> CharacterRun(const PatternNode& part) {
    const PatternNode& at = Unwrap(part);
    std::span<const PatternNode> items(&at, 1);
    if (at.type == NodeType::kSequence) items = at.children;
    std::vector<ProbeSet> run;
    for (const PatternNode& item : items) {
      if (item.type == NodeType::kLiteral) {
        for (std::size_t k = 0; k < item.text.size();) run.push_back(CharacterProbes(NextCodePoint(item.text, &k)));
        continue;
      }
      const std::optional<ProbeSet>& test = TestOf(item);
      if (!test) return std::nullopt;
      run.push_back(*test);
    }
    return run;
  }

  // True when `body` is a choice of two runs of single characters, the
  // longer a whole number of times (two or more) as long as the shorter, and
  // each of its characters can be the one the shorter run has at that place:
  // a run of one is then also a run of the other, (a|aa), (x\d|x\dx\d).
  bool HasRunOfChoice(const PatternNode& body) {
    if (body.type != NodeType::kAlternation || body.children.size() != 2) return false;
    std::optional<std::vector<ProbeSet>> first = CharacterRun(body.children[0]);
    if (!first) return false;
    std::optional<std::vector<ProbeSet>> second = CharacterRun(body.children[1]);
    if (!second) return false;
    if (first->size() > second->size()) std::swap(first, second);
    const std::vector<ProbeSet>& shorter = *first;
    const std::vector<ProbeSet>& longer = *second;
    if (shorter.empty() || longer.size() < 2 * shorter.size() || longer.size() % shorter.size() != 0) return false;
    const ProbeSet& choice = ChoiceProbes();
    for (std::size_t k = 0; k < longer.size(); ++k) {
      if ((longer[k] & shorter[k % shorter.size()] & choice).none()) return false;
    }
    return true;
  }

  // The probes the first character of `part` can be: a literal's first
  // character, or the part's own single-character test.
  std::optional<ProbeSet> FirstCharacterTest(const PatternNode& part) {
    const PatternNode& at = Unwrap(part);
    if (at.type == NodeType::kLiteral) {
      if (at.text.empty()) return std::nullopt;
      std::size_t k = 0;
      return CharacterProbes(NextCodePoint(at.text, &k));
    }
    return TestOf(at);
  }

  // The index of the first item of the sequence `body` that is an
  // unbounded, non-possessive repetition of one character which can also be
  // the first character of the item after it: each repetition of the body
  // can then end at any of those characters, (.*?,){11}.
  std::optional<std::size_t> SwallowedEnd(const PatternNode& body) {
    if (body.type != NodeType::kSequence) return std::nullopt;
    for (std::size_t k = 0; k + 1 < body.children.size(); ++k) {
      const PatternNode& item = body.children[k];
      if (item.type != NodeType::kQuantified || item.max || item.possessive || item.children.empty()) continue;
      const std::optional<ProbeSet>& repeated = TestOf(item.body());
      if (!repeated) continue;
      const std::optional<ProbeSet> next = FirstCharacterTest(body.children[k + 1]);
      if (next && (*repeated & *next).any()) return k;
    }
    return std::nullopt;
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
