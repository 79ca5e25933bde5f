// std::regex's default grammar, ECMAScript as libc++ knows it: JavaScript of
// 1999. The pattern is read by the family reader as JavaScript (without the
// flags std::regex lacks), then what libc++ refuses is turned into errors in
// place: lookbehind, named groups, \p{…}, references to groups that don't
// exist or aren't open yet, a repeated lookahead, and escapes and braces that
// JavaScript's web compatibility accepts but libc++ doesn't.
//
//   ParsedPattern parsed = ReadCppEcmascript(u"(?<y>\\d+)", u"g");  // the group is an error

#ifndef QX_ANALYSIS_READERS_CPP_ECMASCRIPT_H_
#define QX_ANALYSIS_READERS_CPP_ECMASCRIPT_H_

#include <string_view>

#include "analysis/tree/pattern_node.h"

namespace qx::readers {

// Reads `source` under the flag letters `flags` (u, v, s, d and y are
// ignored). Never fails; the group list is JavaScript's.
[[nodiscard]] tree::ParsedPattern ReadCppEcmascript(std::u16string_view source, std::u16string_view flags);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_CPP_ECMASCRIPT_H_
