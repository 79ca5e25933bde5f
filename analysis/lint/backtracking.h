// Repetitions that can make a backtracking engine seem to hang.
//
//   tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, u"(a+)+$", u"");
//   std::vector<BacktrackingRisk> risks = FindBacktrackingRisks(parsed, u"(a+)+$", Flavor::kPcre2);
//   // risks[0]: {0, 5, "(a+)+", "(a+)+ repeats a+, which repeats too, …", safer "(a+)"}
//
// Four shapes are reported, each on a non-possessive repetition of a group
// (other than an atomic group or a lookaround), the first that applies:
// - unbounded, its body covered by another unbounded repetition ((a+)+,
//   (\w+\s?)*): a run of text can be split between the two in
//   exponentially many ways;
// - unbounded, a choice two of whose one-character alternatives accept the
//   same character ((a|a)*, (\w|\d)+);
// - unbounded, a choice of two runs of single characters where the longer is
//   a run of the shorter ((a|aa)*): a run of a's splits into a and aa in
//   Fibonacci-many ways;
// - unbounded or of at least five repetitions, a body with an unbounded
//   repetition of one character that can also match the character after it
//   ((.*?,){11}): each repetition can end at any such character, so the
//   text divides between them in as many ways as a power of its length.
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
