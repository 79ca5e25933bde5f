// The small phrases every explanation is built from. Private to
// analysis/explain.

#ifndef QX_ANALYSIS_EXPLAIN_PHRASES_H_
#define QX_ANALYSIS_EXPLAIN_PHRASES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qx::explain {

// A character or text in curly quotes (“x”); a lone space is "a space".
[[nodiscard]] std::u16string QuoteChar(std::u16string_view character);
[[nodiscard]] std::u16string Quote(std::u16string_view text);

// True for a letter that has an upper- and a lower-case form.
[[nodiscard]] bool HasCase(char32_t code_point);
[[nodiscard]] bool HasCasedLetter(std::u16string_view text);

// `noun` with the indefinite article its first word takes by its sound ("an
// escape character", "a Unicode character", "an uppercase letter"), or as it
// is when it brings its own ("the tab character", "a space", "any character").
[[nodiscard]] std::u16string WithArticle(std::u16string_view noun);
// `phrase` without a leading "a " or "an ".
[[nodiscard]] std::u16string_view WithoutArticle(std::u16string_view phrase);

// " (case insensitive)" or " (case sensitive)" when `text` holds a letter
// with case; nothing otherwise.
[[nodiscard]] std::u16string CaseTail(std::u16string_view text, bool ignore_case);

// A count: zero to ten as words, others as digits.
[[nodiscard]] std::u16string CountText(std::int64_t n);
// A number as digits; with `thousands`, grouped by commas (100,000).
[[nodiscard]] std::u16string Digits(std::int64_t n, bool thousands = false);

// The phrase with its first letter made upper or lower case (ASCII letters
// only; every phrase this applies to begins with one).
[[nodiscard]] std::u16string Capitalized(std::u16string phrase);
[[nodiscard]] std::u16string Uncapitalized(std::u16string phrase);

// `text` without `prefix` when it begins with it, else unchanged.
[[nodiscard]] std::u16string_view WithoutPrefix(std::u16string_view text,
                                                std::u16string_view prefix);

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_PHRASES_H_
