// The letters an equivalence class [[=x=]] stands for besides x.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_EQUIVALENCE_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_EQUIVALENCE_H_

#include <string_view>

namespace qx::convert::bridge {

// The accented forms of the ASCII letter `letter` in U+00C0–U+024F and
// U+1E00–U+1EFF (those whose canonical decomposition begins with it), in
// code point order; empty for anything else.
[[nodiscard]] std::u16string_view EquivalentLetters(char32_t letter);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_EQUIVALENCE_H_
