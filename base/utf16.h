// UTF-16 helpers. The core keeps every string the page gives it as UTF-16 code
// units, exactly as JavaScript holds them, so that a lone surrogate in a pattern
// or a text arrives unchanged. These helpers convert at the edges: UTF-8 from
// pipes and source literals, UTF-16 towards the page.

#ifndef QX_BASE_UTF16_H_
#define QX_BASE_UTF16_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Appends `code_point` as one unit, or as a surrogate pair above U+FFFF.
// A surrogate code point is appended as that single unit (a lone surrogate is a
// legitimate JavaScript string). REQUIRES: code_point <= kMaxCodePoint.
void AppendUtf16(std::u16string& out, char32_t code_point);

// Appends `code_point` as UTF-8. Surrogates, which UTF-8 cannot carry, become
// U+FFFD. REQUIRES: code_point <= kMaxCodePoint.
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes the code point of `utf8` that starts at *pos and moves *pos past it.
// An ill-formed sequence gives U+FFFD and *pos moves past its maximal
// ill-formed subsequence, as in Utf8ToUtf16. REQUIRES: *pos < utf8.size().
[[nodiscard]] char32_t DecodeUtf8(std::string_view utf8, std::size_t* pos);

// Decodes UTF-8 to UTF-16. Each maximal ill-formed subsequence (an invalid or
// truncated byte sequence, an overlong form, an encoded surrogate) becomes one
// U+FFFD, as the WHATWG decoder does; decoding never fails.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16 as UTF-8. Surrogate pairs become one code point; a lone
// surrogate becomes U+FFFD. Use this only for text meant to be read (messages):
// it loses lone surrogates.
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view utf16);

// Widens ASCII (or any text known to be ASCII) unit by unit.
// REQUIRES: every byte < 0x80.
[[nodiscard]] std::u16string AsciiToUtf16(std::string_view ascii);

// True when `utf16` holds exactly the ASCII text `ascii`; false for any
// non-ASCII unit. Lets UTF-16 input be compared with ASCII keys without copying.
[[nodiscard]] bool EqualsAscii(std::u16string_view utf16, std::string_view ascii);

}  // namespace qx

#endif  // QX_BASE_UTF16_H_
