// The Pomsky scanner: the pomsky-* flavors, whose source is Pomsky's own
// language rather than a regex.

#include <array>
#include <optional>

#include "analysis/lint/scanners.h"

namespace qx::lint {
namespace {

// Past the string whose quote is at `at`: '…' takes no escapes, "…" takes
// backslash escapes. The end of the text when unclosed.
std::size_t PastString(std::u16string_view p, std::size_t at) {
  const char16_t quote = p[at];
  std::size_t i = at + 1;
  while (i < p.size()) {
    if (quote == u'"' && p[i] == u'\\') {
      i = CharEnd(p, i + 1);
    } else if (p[i] == quote) {
      return i + 1;
    } else {
      ++i;
    }
  }
  return p.size();
}

// Past the class whose `[` is at `at`, strings inside skipped.
std::size_t PastClass(std::u16string_view p, std::size_t at) {
  std::size_t i = at + 1;
  while (i < p.size()) {
    if (p[i] == u'\'' || p[i] == u'"') {
      i = PastString(p, i);
    } else if (p[i] == u']') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return p.size();
}

// Past a repetition in braces ({2}, { 2 , 5 }, {3,}), or `at`.
std::size_t PastBraces(std::u16string_view p, std::size_t at) {
  std::size_t i = at + 1;
  bool digits = false;
  for (; i < p.size() && (IsAsciiDigit(p[i]) || p[i] == u',' || p[i] == u' '); ++i) {
    if (IsAsciiDigit(p[i])) digits = true;
  }
  return digits && i < p.size() && p[i] == u'}' ? i + 1 : at;
}

constexpr std::array<std::u16string_view, 14> kKeywords = {
    u"let", u"enable", u"disable", u"lazy", u"greedy", u"unicode", u"range",
    u"atomic", u"regex", u"test", u"recursion", u"if", u"else", u"base"};

bool IsKeyword(std::u16string_view word) {
  for (std::u16string_view keyword : kKeywords) {
    if (word == keyword) return true;
  }
  return false;
}

// The colour of a word, if it has one. `lazy` and `greedy` are a
// repetition's mode, except after `enable` or `disable`, where they name the
// setting.
std::optional<Colour> WordColour(std::u16string_view word, std::u16string_view previous_word) {
  if (word == u"lazy" || word == u"greedy") {
    return previous_word == u"enable" || previous_word == u"disable" ? Colour::kEscape : Colour::kQuantifier;
  }
  if (word == u"Start" || word == u"End") return Colour::kAnchor;
  if (word == u"Codepoint" || word == u"C" || word == u"Grapheme" || word == u"G") return Colour::kDot;
  if (IsKeyword(word)) return Colour::kEscape;
  return std::nullopt;
}

}  // namespace

std::vector<ColourSpan> ScanPomsky(std::u16string_view p) {
  SpanSink out;
  const std::size_t n = p.size();
  std::u16string_view previous_word;
  std::size_t i = 0;
  const auto at = [&](std::size_t k, char16_t c) { return k < n && p[k] == c; };
  while (i < n) {
    const std::size_t start = i;
    const char16_t c = p[i];
    if (c == u'#') {
      const std::size_t line_end = p.find(u'\n', i);
      i = line_end == std::u16string_view::npos ? n : line_end;
      out.Add(start, i, Colour::kComment);
    } else if (c == u'\'' || c == u'"') {
      i = PastString(p, i);
    } else if (c == u'[') {
      i = PastClass(p, i);
      out.Add(start, i, Colour::kClass);
    } else if (c == u':' && at(i + 1, u':')) {
      i += 2;
      out.Add(start, i, Colour::kGroup);
    } else if (c == u':') {
      // A colon opens a capture only with its name (possibly empty) and "(".
      const std::size_t name_end = SkipWhile(p, i + 1, n, IsWordChar);
      i = at(name_end, u'(') ? name_end + 1 : i + 1;
      if (i > start + 1) out.Add(start, i, Colour::kGroup);
    } else if (c == u'(' || c == u')' || c == u'|') {
      out.Add(start, ++i, Colour::kGroup);
    } else if ((c == u'<' && at(i + 1, u'<')) || (c == u'>' && at(i + 1, u'>'))) {
      i += 2;
      out.Add(start, i, Colour::kGroup);
    } else if ((c == u'<' && at(i + 1, u'%')) || (c == u'%' && at(i + 1, u'>')) || (c == u'!' && at(i + 1, u'%'))) {
      i += 2;
      out.Add(start, i, Colour::kAnchor);
    } else if (c == u'^' || c == u'$' || c == u'%') {
      out.Add(start, ++i, Colour::kAnchor);
    } else if (c == u'*' || c == u'+' || c == u'?') {
      out.Add(start, ++i, Colour::kQuantifier);
    } else if (c == u'{') {
      const std::size_t end = PastBraces(p, i);
      i = end > i ? end : i + 1;
      if (end > start) out.Add(start, end, Colour::kQuantifier);
    } else if (c == u'.') {
      out.Add(start, ++i, Colour::kDot);
    } else if (c == u'U' && at(i + 1, u'+')) {
      i = SkipWhile(p, i + 2, n, IsHexDigit);
      out.Add(start, i, Colour::kEscape);
    } else if (IsAsciiLetter(c) || c == u'_') {
      i = SkipWhile(p, i, n, IsWordChar);
      const std::u16string_view word = p.substr(start, i - start);
      if (std::optional<Colour> colour = WordColour(word, previous_word)) out.Add(start, i, *colour);
      previous_word = word;
      continue;
    } else {
      i = CharEnd(p, i);
    }
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') previous_word = {};
  }
  return out.Take();
}

}  // namespace qx::lint
