// The scanners behind ColourPattern, and what they share. Internal to
// analysis/lint.
//
// A scanner walks the text once, left to right, and appends spans in order;
// every helper takes the text and an offset and answers the offset just past
// what it recognised, so a half-written construct simply ends early.

#ifndef QX_ANALYSIS_LINT_SCANNERS_H_
#define QX_ANALYSIS_LINT_SCANNERS_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "analysis/lint/colour.h"
#include "engines/catalogue/catalogue.h"

namespace qx::lint {

// Collects spans. Empty spans are dropped, so a helper may add what it found
// without checking.
class SpanSink {
 public:
  void Add(std::size_t start, std::size_t end, Colour colour) {
    if (end > start) {
      spans_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), colour});
    }
  }
  // The spans in the order they were added. REQUIRES: added in order.
  std::vector<ColourSpan> Take() { return std::move(spans_); }
  // The spans sorted by start; a span that overlaps one before it is dropped.
  std::vector<ColourSpan> TakeSorted();

 private:
  std::vector<ColourSpan> spans_;
};

// Characters, with a code point above U+FFFF counted as its two units.
[[nodiscard]] std::size_t CharEnd(std::u16string_view text, std::size_t at);
[[nodiscard]] inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
[[nodiscard]] inline bool IsOctalDigit(char16_t c) { return c >= u'0' && c <= u'7'; }
[[nodiscard]] inline bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
[[nodiscard]] bool IsHexDigit(char16_t c);
[[nodiscard]] inline bool IsWordChar(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_'; }

// Past up to `most` characters from `at` that satisfy `pred`.
template <typename Pred>
[[nodiscard]] std::size_t SkipWhile(std::u16string_view text, std::size_t at, std::size_t most, Pred pred) {
  while (at < text.size() && most > 0 && pred(text[at])) {
    ++at;
    --most;
  }
  return at;
}

// When text[at] is `open`: past the first `close` after it. Otherwise, or
// when no `close` follows, `at` itself.
[[nodiscard]] std::size_t PastDelimited(std::u16string_view text, std::size_t at, char16_t open, char16_t close);

// When text[at] is `{` and the text up to the next `}` is a repetition:
// past that `}`; otherwise `at`. `spaces` allows spaces around the numbers
// and an empty minimum ({,n}), as PCRE2 does.
[[nodiscard]] std::size_t PastBraceQuantifier(std::u16string_view text, std::size_t at, bool spaces);

// The scanners, each for the whole pattern.
[[nodiscard]] std::vector<ColourSpan> ScanJavascript(std::u16string_view pattern);
// `flavor` decides the escapes (Python's are its own), whether \Q…\E quotes
// (not in python and dotnet) and whether x can apply at all (not in go, re2).
[[nodiscard]] std::vector<ColourSpan> ScanPcre(std::u16string_view pattern, catalogue::Flavor flavor,
                                               bool x_flag);
[[nodiscard]] std::vector<ColourSpan> ScanPomsky(std::u16string_view pattern);
// Parses `pattern` as `flavor` with no flags and colours its tree.
[[nodiscard]] std::vector<ColourSpan> ColourTree(std::u16string_view pattern, catalogue::Flavor flavor);

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_SCANNERS_H_
