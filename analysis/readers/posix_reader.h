// The reader of POSIX extended and basic regular expressions as musl's
// regcomp reads them, GNU additions included (\| and \+ in a BRE, \w, \<, a
// `)` with no group open as a character in an ERE).
//
// Errors are nodes in place; an unclosed group or bracket is marked
// unterminated.
//
//   ParsedPattern parsed = ReadPosix(u"\\(a\\)\\{2\\}", /*bre=*/true);

#ifndef QX_ANALYSIS_READERS_POSIX_READER_H_
#define QX_ANALYSIS_READERS_POSIX_READER_H_

#include <string_view>

#include "analysis/tree/pattern_node.h"

namespace qx::readers {

// Reads `source` as a BRE when `bre`, else as an ERE. Never fails; the group
// list is in number order.
[[nodiscard]] tree::ParsedPattern ReadPosix(std::u16string_view source, bool bre);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_POSIX_READER_H_
