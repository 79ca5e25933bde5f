// The reader of std::regex's POSIX-based grammars as libc++ reads them:
// basic and grep (BRE), extended, awk and egrep (ERE). grep and egrep take
// each line of the pattern as an alternative of its own.
//
// libc++ gives up at its first error, and so does this reader: the tree holds
// what was finished before the error, then one error node from the error to
// the pattern's end. The one exception is libc++'s own: an egrep line it can
// read only in part keeps what it read and ignores the rest, which becomes a
// comment node.
//
//   ParsedPattern parsed = ReadStdRegex(u"\\(ab\\)\\{2\\}", StdGrammar::kBasic);

#ifndef QX_ANALYSIS_READERS_STD_REGEX_READER_H_
#define QX_ANALYSIS_READERS_STD_REGEX_READER_H_

#include <cstdint>
#include <string_view>

#include "analysis/tree/pattern_node.h"

namespace qx::readers {

enum class StdGrammar : std::uint8_t { kBasic, kExtended, kAwk, kGrep, kEgrep };

// Reads `source` in `grammar`. Never fails; the group list is in number order
// and holds only the groups the tree kept.
[[nodiscard]] tree::ParsedPattern ReadStdRegex(std::u16string_view source, StdGrammar grammar);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_STD_REGEX_READER_H_
