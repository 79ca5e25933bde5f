// The reader of VBScript's RegExp object ("Microsoft VBScript Regular
// Expressions 5.5"): JavaScript's syntax of about 1999. Its messages carry
// the titles of VBScript's own errors (5017 to 5021), so that the VBScript*
// engine can raise the error VBScript would.
//
//   ParsedPattern parsed = ReadVbscript(u"(\\d+)\\s*\\1");
//   std::optional<VbscriptError> error = VbscriptErrorCode(parsed);  // none

#ifndef QX_ANALYSIS_READERS_VBSCRIPT_READER_H_
#define QX_ANALYSIS_READERS_VBSCRIPT_READER_H_

#include <optional>
#include <string_view>

#include "analysis/tree/pattern_node.h"

namespace qx::readers {

// Reads `source`. Never fails: errors are nodes in place, an unclosed group
// is unterminated. The group list is in number order.
[[nodiscard]] tree::ParsedPattern ReadVbscript(std::u16string_view source);

// A VBScript run-time error: its number and title.
struct VbscriptError {
  int number = 0;
  std::u16string_view title;  // static text
};

// The error VBScript raises for a pattern read by ReadVbscript: the first error
// node met in the pattern's order (sequence items, alternatives, quantified
// targets, class items, group bodies), by the title its message starts with
// (5017 for a message with no known title); with no error node, 5020 when a
// group is unterminated; otherwise none.
[[nodiscard]] std::optional<VbscriptError> VbscriptErrorCode(const tree::ParsedPattern& parsed);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_VBSCRIPT_READER_H_
