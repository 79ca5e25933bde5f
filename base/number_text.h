// Doubles to and from JSON's number text, independent of the C locale.
//
// The desktop host runs with the user's locale (GTK sets it), where strtod and
// printf may use a decimal comma. Natively the conversions therefore go through
// std::from_chars/std::to_chars; emscripten's libc++ has neither for floating
// point, so the WebAssembly build uses strtod/snprintf, whose locale there is
// always "C".

#ifndef QX_BASE_NUMBER_TEXT_H_
#define QX_BASE_NUMBER_TEXT_H_

#include <string>
#include <string_view>

namespace qx {

// Reads `text`, which must already be a valid JSON number, as the nearest
// double; magnitudes beyond the double range become ±infinity (as JSON.parse
// gives). REQUIRES: text matches JSON's number grammar.
[[nodiscard]] double ParseJsonNumber(std::string_view text);

// Appends the shortest text that reads back as exactly `value`: a whole number
// of magnitude below 9·10^18 as plain digits, -0 as "0", NaN and infinities as
// "null", other values with at most 17 significant digits (an exponent where
// that is shorter).
void AppendJsonNumber(std::string& out, double value);

}  // namespace qx

#endif  // QX_BASE_NUMBER_TEXT_H_
