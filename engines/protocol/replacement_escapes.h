// Escapes in a replacement template: \n, \t, \x41, \u{1F600} and the like.
//
// When the user turns replacement escapes on, every flavor's adapter decodes
// the whole template with DecodeReplacementEscapes before its engine reads it;
// the `javascript` run instead walks the escapes found by
// ScanReplacementEscapes, so that a decoded "$" is never read as the start of
// a reference. The replacement's explanation names each escape.
//
// The escapes:
//   \n \r \t \v \f   line feed, carriage return, tab, vertical tab, form feed
//   \0               the null character
//   \\               one backslash
//   \xHH             exactly two hexadecimal digits
//   \uHHHH           exactly four hexadecimal digits
//   \u{H…}           one to six hexadecimal digits, at most U+10FFFF
// Any other backslash is no escape and stays as it is, along with whatever
// follows it. All offsets are UTF-16 code units; a code point above U+FFFF
// decodes to a surrogate pair, and \uD800 to that lone unit.

#ifndef QX_ENGINES_PROTOCOL_REPLACEMENT_ESCAPES_H_
#define QX_ENGINES_PROTOCOL_REPLACEMENT_ESCAPES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::protocol {

struct ReplacementEscape {
  std::size_t start = 0;  // the backslash
  std::size_t end = 0;    // just past the escape
  std::u16string value;   // what it stands for: one unit, or a surrogate pair
  // For the explanation: "line feed", "carriage return", "tab", "vertical
  // tab", "form feed", "null character", "backslash", or for the numeric
  // forms "character U+0041" (at least four upper-case hexadecimal digits).
  std::string name;
};

// The escape that begins at `at`, or nullopt when text[at] is not a backslash
// or the backslash begins no escape. REQUIRES: at <= text.size().
[[nodiscard]] std::optional<ReplacementEscape> ReadReplacementEscape(std::u16string_view text,
                                                                     std::size_t at);

// Every escape of `text`, left to right, without overlaps: the backslash of
// "\\" is consumed by it, so in "\\n" only the "\\" is an escape.
[[nodiscard]] std::vector<ReplacementEscape> ScanReplacementEscapes(std::u16string_view text);

// `text` with each escape replaced by its value; everything else unchanged.
[[nodiscard]] std::u16string DecodeReplacementEscapes(std::u16string_view text);

}  // namespace qx::protocol

#endif  // QX_ENGINES_PROTOCOL_REPLACEMENT_ESCAPES_H_
