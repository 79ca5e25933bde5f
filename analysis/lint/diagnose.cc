/*
 * Walks a parsed pattern tree depth-first and turns what it finds into diagnostics with spans into
 * the source text. The findings are errors the parser recorded, unclosed groups and classes, \p{…}
 * or \P{…} read as plain text, and references to groups that do not exist. Run drives the walk
 * with an explicit stack and hands each node to Look, which passes groups on to LookAtGroup. Every
 * finding goes through Add, which widens an empty span to one character. The result is sorted by
 * start; the stable sort keeps findings at the same start in walk order.
 */
#include "analysis/lint/diagnose.h"

#include <algorithm>
#include <optional>

#include "analysis/tree/pattern_node.h"

namespace qx::lint {
namespace {

using tree::GroupEntry;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

// Linear scan over every group entry; any entry with this number counts.
bool HasNumber(const std::vector<GroupEntry>& groups, std::int64_t number) {
  return std::any_of(groups.begin(), groups.end(), [&](const GroupEntry& g) { return g.number == number; });
}

// Entries without a name never match, so an empty name only finds an entry whose name is present
// and empty.
bool HasName(const std::vector<GroupEntry>& groups, std::u16string_view name) {
  return std::any_of(groups.begin(), groups.end(), [&](const GroupEntry& g) { return g.name && *g.name == name; });
}

// {ref}: the number, or "named “{name}”".
std::u16string RefText(std::optional<std::int64_t> number, const std::optional<std::u16string>& name) {
  // A name takes precedence over the number, as it does in Missing.
  if (name) return u"named “" + *name + u"”";
  std::u16string digits;
  // Callers reach this only after Missing returned true, which needs a name or a number, so the
  // fallback 0 is not printed in practice.
  const std::string ascii = std::to_string(number.value_or(0));
  // The decimal digits are ASCII, so each char widens one-to-one into UTF-16.
  digits.assign(ascii.begin(), ascii.end());
  return digits;
}

// True when a reference by `number` or `name` finds no group.
bool Missing(const std::vector<GroupEntry>& groups, std::optional<std::int64_t> number,
             const std::optional<std::u16string>& name) {
  if (name) return !HasName(groups, *name);
  // With neither a name nor a number nothing is looked up, and nothing is reported missing.
  return number && !HasNumber(groups, *number);
}

// A balancing group's `balance` as written: a number when all digits.
std::optional<std::int64_t> AsNumber(std::u16string_view text) {
  // Up to 15 digits keeps the value below 10^15, far inside int64. Longer or empty text is treated
  // as a name, so "12" gives 12 while "a1" or a 16-digit run gives nullopt.
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// Holds references to the parsed tree and the source, so both must outlive Run. Run moves out_
// away, so each Diagnoser is meant to run once.
class Diagnoser {
 public:
  Diagnoser(const tree::ParsedPattern& parsed, std::u16string_view source) : parsed_(parsed), source_(source) {}

  std::vector<PatternDiagnostic> Run() {
    std::vector<const PatternNode*> stack{&parsed_.root};
    while (!stack.empty()) {
      const PatternNode& node = *stack.back();
      stack.pop_back();
      Look(node);
      // Every child is looked at: the common walk's children, a condition's
      // assertion, class items, and Vim's and Lua's own constructs.
      if (node.type != NodeType::kRange) {
        // Children are pushed in reverse so that the first child is popped first, and the walk
        // visits siblings left to right.
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back(&*it);
      }
    }
    // A stable sort, so diagnostics that share a start keep the order the walk produced them in.
    std::stable_sort(out_.begin(), out_.end(),
                     [](const PatternDiagnostic& a, const PatternDiagnostic& b) { return a.start < b.start; });
    return std::move(out_);
  }

 private:
  void Add(std::uint32_t start, std::uint32_t end, std::u16string message, Severity severity, bool unfinished) {
    const auto length = static_cast<std::uint32_t>(source_.size());
    // An empty span becomes one character so it can still be shown. For example, an empty error at
    // 3 in "ab(" (length 3) becomes [2,3). With an empty source the span stays [start, start+1).
    if (end <= start) {
      if (start < length) {
        end = start + 1;
      } else if (length > 0) {
        start = length - 1;
        end = length;
      } else {
        end = start + 1;
      }
    }
    out_.push_back({start, end, std::move(message), severity, unfinished});
  }

  void Look(const PatternNode& node) {
    const std::vector<GroupEntry>& groups = parsed_.groups;
    switch (node.type) {
      case NodeType::kError:
        // Only the ends-with-backslash error is marked unfinished; every other parser error is a
        // plain error.
        Add(node.start, node.end, node.text, Severity::kError, node.text == tree::kEndsWithBackslash);
        break;
      case NodeType::kGroup:
        LookAtGroup(node);
        break;
      case NodeType::kClass:
        if (node.unterminated) {
          // For a negated unclosed class the span covers "[^", not only the "[".
          std::uint32_t end = node.start + 1;
          if (node.negated && end < source_.size() && source_[end] == u'^') ++end;
          Add(node.start, end, u"Missing “]” to close this class", Severity::kError, true);
        }
        break;
      case NodeType::kProperty:
        // literal marks a property escape the parser read as plain text; the message depends on
        // whether it was \p or \P.
        if (node.literal) {
          Add(node.start, node.end,
              node.negated ? u"\\P{…} needs the u flag; without it this is plain text"
                           : u"\\p{…} needs the u flag; without it this is plain text",
              Severity::kWarning, false);
        }
        break;
      case NodeType::kBackref:
      case NodeType::kRecursion:
        // A reference with number 0 and no name is never reported.
        if (!node.name && node.number == 0) break;
        if (Missing(groups, node.number, node.name)) {
          Add(node.start, node.end, u"There is no group " + RefText(node.number, node.name), Severity::kWarning,
              false);
        }
        break;
      default:
        break;
    }
  }

  void LookAtGroup(const PatternNode& group) {
    // A group without children has no body, so the span for its opening runs to the group's end.
    const std::uint32_t body_start = group.children.empty() ? group.end : group.body().start;
    if (group.unterminated) {
      Add(group.start, body_start, u"Missing “)” to close this group", Severity::kError, true);
    }
    // Only conditions that test a group are checked, such as (?(1)…) or (?(<n>)…); the span is the
    // condition's own.
    if (group.group_kind == GroupKind::kConditional && group.condition &&
        group.condition->kind == tree::ConditionKind::kGroup &&
        Missing(parsed_.groups, group.condition->number, group.condition->name)) {
      Add(group.condition->start, group.condition->end,
          u"There is no group " + RefText(group.condition->number, group.condition->name), Severity::kWarning,
          false);
    }
    if (group.group_kind == GroupKind::kBalancing && group.arg) {
      // An all-digit argument is looked up as a group number and anything else as a name. For
      // example, "2" checks group 2 and "x" checks the name x. A missing target is an error, not a
      // warning.
      const std::optional<std::int64_t> number = AsNumber(*group.arg);
      const std::optional<std::u16string> name = number ? std::nullopt : group.arg;
      if (Missing(parsed_.groups, number, name)) {
        Add(group.start, body_start, u"There is no group " + RefText(number, name) + u" to balance against",
            Severity::kError, false);
      }
    }
  }

  const tree::ParsedPattern& parsed_;
  std::u16string_view source_;
  std::vector<PatternDiagnostic> out_;
};

}  // namespace

// The switch covers both enumerators; the return after it handles a value outside the enum.
std::u16string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError: return u"error";
    case Severity::kWarning: return u"warning";
  }
  return u"error";
}

std::vector<PatternDiagnostic> DiagnosePattern(const tree::ParsedPattern& parsed, std::u16string_view source) {
  return Diagnoser(parsed, source).Run();
}

}  // namespace qx::lint
