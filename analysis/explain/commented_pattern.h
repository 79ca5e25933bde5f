// A pattern rewritten for reading: one part per line, indented by depth, each
// with its explanation as a comment, in the flavor's free-spacing mode.
//
//   tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, u"(a|b c)+", u"");
//   Result<CommentedPattern> out = CommentPattern(parsed, u"", Flavor::kPcre2, u"(a|b c)+");
//   // out.value().pattern:
//   //   (?x)             # Whitespace and # comments ignored from here on (free spacing)
//   //   (                # Capturing group 1
//   //     # Match either of these alternatives
//   //     # Alternative 1
//   //       a            # Match the character “a” literally (case sensitive)
//   //     |            # Alternative 2
//   //       b\ c         # Match the characters “b c” literally (case sensitive)
//   //   )+               # Between one and unlimited times, …
//
// The result matches exactly what the pattern matches: it turns free spacing
// on with an inline (?x) at the start (after the settings PCRE2 wants first),
// and writes every space, other whitespace and # that counted in the pattern
// as an escape, inside classes too, since some flavors' free spacing reaches
// into classes. A mode switch that turned free spacing off keeps its other
// letters. Parts are split only where free spacing allows a line break.

#ifndef QX_ANALYSIS_EXPLAIN_COMMENTED_PATTERN_H_
#define QX_ANALYSIS_EXPLAIN_COMMENTED_PATTERN_H_

#include <string>
#include <string_view>

#include "analysis/tree/pattern_node.h"
#include "base/result.h"
#include "engines/catalogue/catalogue.h"

namespace qx::explain {

struct CommentedPattern {
  std::u16string pattern;  // lines separated by \n
  std::u16string flags;    // the flags it runs with: the given ones (the x is inline)
};

// True for the flavors whose free-spacing mode this can write: those with an
// x flag and an inline (?x), Pomsky's excepted (its patterns are no regex).
[[nodiscard]] bool HasFreeSpacing(catalogue::Flavor flavor);

// `source`, read as `flavor` under `flags` into `parsed`, written one part
// per line with comments. Fails with a message for a flavor without free
// spacing, an empty pattern, or a pattern that doesn't read cleanly (its
// errors would be copied into the result).
[[nodiscard]] Result<CommentedPattern> CommentPattern(const tree::ParsedPattern& parsed,
                                                      std::u16string_view flags,
                                                      catalogue::Flavor flavor,
                                                      std::u16string_view source);

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_COMMENTED_PATTERN_H_
