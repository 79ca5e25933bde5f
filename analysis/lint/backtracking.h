// Repetitions that can make a backtracking engine seem to hang.
//
//   tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, u"(a+)+$", u"");
//   std::vector<BacktrackingRisk> risks = FindBacktrackingRisks(parsed, u"(a+)+$", Flavor::kPcre2);
//   // risks[0]: {0, 5, "(a+)+", "(a+)+ repeats a+, which repeats too, …", safer "(a+)"}
//
// Two shapes are reported, each on an unbounded, non-possessive repetition of
// a group (other than an atomic group or a lookaround):
// - a repetition whose body is covered by another unbounded repetition
//   ((a+)+, (\w+\s?)*): a run of text can be split between the two in
//   exponentially many ways;
// - a repetition of a choice two of whose one-character alternatives accept
//   the same character ((a|a)*, (\w|\d)+).
// When what follows the repetition fails, a backtracking engine tries every
// way before giving up. A shape found is reported once, for its outermost
// repetition: the search does not go inside it.

#ifndef QX_ANALYSIS_LINT_BACKTRACKING_H_
#define QX_ANALYSIS_LINT_BACKTRACKING_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::lint {

struct BacktrackingRisk {
  std::uint32_t start = 0;  // the outer repetition, UTF-16 units, `end` exclusive
  std::uint32_t end = 0;
  std::u16string text;      // its source, shortened (ShortenSource)
  std::u16string message;
  // Exactly one of these: a replacement for the repetition's text that
  // matches the same without the risk, or advice on how to rewrite it.
  std::optional<std::u16string> safer;
  std::optional<std::u16string> advice;
};

// The risks of the tree `parsed`, read from `source`, for the flavor that
// runs it (`run_flavor`, as catalogue::RunFlavor gives it), in pattern order.
// None for go, re2, rust, posix-ere and posix-bre, whose engines do not
// backtrack. Linear in the tree's size (plus the short reads of the parts
// whose characters it compares); walks with explicit stacks.
[[nodiscard]] std::vector<BacktrackingRisk> FindBacktrackingRisks(const tree::ParsedPattern& parsed,
                                                                  std::u16string_view source,
                                                                  catalogue::Flavor run_flavor);

// `text` as a message quotes it: over 40 UTF-16 units, its first 18, "…" and
// its last 12 (a surrogate pair is never split).
[[nodiscard]] std::u16string ShortenSource(std::u16string_view text);

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_BACKTRACKING_H_
