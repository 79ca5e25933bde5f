#include "analysis/lint/scanners.h"

#include <algorithm>

#include "base/utf16.h"

namespace qx::lint {

std::vector<ColourSpan> SpanSink::TakeSorted() {
  std::stable_sort(spans_.begin(), spans_.end(),
                   [](const ColourSpan& a, const ColourSpan& b) { return a.start < b.start; });
  std::vector<ColourSpan> out;
  out.reserve(spans_.size());
  for (const ColourSpan& span : spans_) {
    if (!out.empty() && span.start < out.back().end) continue;
    out.push_back(span);
  }
  spans_.clear();
  return out;
}

std::size_t CharEnd(std::u16string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  if (IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) return at + 2;
  return at + 1;
}

bool IsHexDigit(char16_t c) { return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

std::size_t PastDelimited(std::u16string_view text, std::size_t at, char16_t open, char16_t close) {
  if (at >= text.size() || text[at] != open) return at;
  const std::size_t found = text.find(close, at + 1);
  return found == std::u16string_view::npos ? at : found + 1;
}

std::size_t PastBraceQuantifier(std::u16string_view text, std::size_t at, bool spaces) {
  if (at >= text.size() || text[at] != u'{') return at;
  const auto skip_spaces = [&](std::size_t i) {
    return spaces ? SkipWhile(text, i, text.size(), [](char16_t c) { return c == u' '; }) : i;
  };
  std::size_t i = skip_spaces(at + 1);
  const std::size_t min_end = SkipWhile(text, i, text.size(), IsAsciiDigit);
  const bool has_min = min_end > i;
  i = skip_spaces(min_end);
  bool has_max = false;
  if (i < text.size() && text[i] == u',') {
    i = skip_spaces(i + 1);
    const std::size_t max_end = SkipWhile(text, i, text.size(), IsAsciiDigit);
    has_max = max_end > i;
    i = skip_spaces(max_end);
  }
  if (i >= text.size() || text[i] != u'}') return at;
  if (!has_min && !(spaces && has_max)) return at;
  return i + 1;
}

}  // namespace qx::lint
