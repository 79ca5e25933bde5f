// The marks under the pattern: what the reader refused or found unfinished,
// and references to groups that do not exist.
//
//   tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, u"(a", u"");
//   std::vector<PatternDiagnostic> marks = DiagnosePattern(parsed, u"(a");
//   // {0, 1, "Missing “)” to close this group", kError, unfinished}

#ifndef QX_ANALYSIS_LINT_DIAGNOSE_H_
#define QX_ANALYSIS_LINT_DIAGNOSE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tree/pattern_node.h"

namespace qx::lint {

enum class Severity : std::uint8_t { kError, kWarning };

// "error" or "warning", as the page names them.
[[nodiscard]] std::u16string_view SeverityName(Severity severity);

struct PatternDiagnostic {
  std::uint32_t start = 0;  // UTF-16 units of the pattern, `end` exclusive
  std::uint32_t end = 0;
  std::u16string message;
  Severity severity = Severity::kError;
  // Something the user has not finished writing yet (an open group or
  // class, a trailing backslash) rather than a mistake.
  bool unfinished = false;
};

// The diagnostics of the tree `parsed`, read from `source`, sorted by start.
// Each spans at least one character (a point at the very end of the pattern
// becomes its last character). Looks at sequences, alternatives, quantified
// targets, group bodies, conditions' assertions and class items (nested
// classes too), and the parts of Vim's and Lua's own constructs. Walks with an
// explicit stack: any nesting is safe.
[[nodiscard]] std::vector<PatternDiagnostic> DiagnosePattern(const tree::ParsedPattern& parsed,
                                                             std::u16string_view source);

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_DIAGNOSE_H_
