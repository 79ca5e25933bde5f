// The JavaScript scanner: javascript and cpp-ecmascript.

#include "analysis/lint/scanners.h"

namespace qx::lint {
namespace {

// Past the escape whose backslash is at `at`: \xHH, \u{…}, \uHHHH, \cX,
// \p{…}, \k<…>, a run of digits, or the one character after the backslash.
std::size_t PastEscape(std::u16string_view p, std::size_t at) {
  const std::size_t n = p.size();
  const std::size_t next = at + 1;
  if (next >= n) return n;
  switch (p[next]) {
    case u'x':
      if (SkipWhile(p, next + 1, 2, IsHexDigit) == next + 3) return next + 3;
      return next + 1;
    case u'u': {
      if (next + 1 < n && p[next + 1] == u'{') {
        const std::size_t digits_end = SkipWhile(p, next + 2, n, IsHexDigit);
        if (digits_end > next + 2 && digits_end < n && p[digits_end] == u'}') return digits_end + 1;
        return next + 1;
      }
      if (SkipWhile(p, next + 1, 4, IsHexDigit) == next + 5) return next + 5;
      return next + 1;
    }
    case u'c':
      if (next + 1 < n && IsAsciiLetter(p[next + 1])) return next + 2;
      return next + 1;
    case u'p':
    case u'P': {
      const std::size_t end = PastDelimited(p, next + 1, u'{', u'}');
      return end > next + 1 ? end : next + 1;
    }
    case u'k': {
      const std::size_t end = PastDelimited(p, next + 1, u'<', u'>');
      return end > next + 1 ? end : next + 1;
    }
    default:
      if (IsAsciiDigit(p[next])) return SkipWhile(p, next, n, IsAsciiDigit);
      return CharEnd(p, next);
  }
}

// Past the class whose `[` is at `at`; the end of the text when unclosed.
std::size_t PastClass(std::u16string_view p, std::size_t at) {
  const std::size_t n = p.size();
  std::size_t i = at + 1;
  if (i < n && p[i] == u'^') ++i;
  if (i < n && p[i] == u']') ++i;
  while (i < n) {
    if (p[i] == u'\\') {
      i = CharEnd(p, i + 1);
    } else if (p[i] == u']') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return n;
}

// Past the opening of the group whose `(` is at `at`: ?:, ?=, ?!, ?<=, ?<!,
// ?<name>, ?letters:, ?-letters: (and ?letters-letters:).
std::size_t PastGroupOpening(std::u16string_view p, std::size_t at) {
  const std::size_t n = p.size();
  std::size_t i = at + 1;
  if (i >= n || p[i] != u'?') return i;
  ++i;
  if (i >= n) return at + 1;
  switch (p[i]) {
    case u':':
    case u'=':
    case u'!': return i + 1;
    case u'<': {
      if (i + 1 < n && (p[i + 1] == u'=' || p[i + 1] == u'!')) return i + 2;
      std::size_t j = i + 1;
      while (j < n && p[j] != u'>' && p[j] != u')' && p[j] != u'(') ++j;
      return j < n && p[j] == u'>' && j > i + 1 ? j + 1 : at + 1;
    }
    default: {
      std::size_t j = SkipWhile(p, i, n, IsAsciiLetter);
      if (j < n && p[j] == u'-') j = SkipWhile(p, j + 1, n, IsAsciiLetter);
      return j < n && p[j] == u':' && j > i ? j + 1 : at + 1;
    }
  }
}

}  // namespace

std::vector<ColourSpan> ScanJavascript(std::u16string_view p) {
  SpanSink out;
  const std::size_t n = p.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    switch (p[i]) {
      case u'\\':
        i = PastEscape(p, i);
        out.Add(start, i, Colour::kEscape);
        break;
      case u'[':
        i = PastClass(p, i);
        out.Add(start, i, Colour::kClass);
        break;
      case u'(':
        i = PastGroupOpening(p, i);
        out.Add(start, i, Colour::kGroup);
        break;
      case u')':
        out.Add(start, ++i, Colour::kGroup);
        break;
      case u'^':
      case u'$':
      case u'|':
        out.Add(start, ++i, Colour::kAnchor);
        break;
      case u'.':
        out.Add(start, ++i, Colour::kDot);
        break;
      case u'*':
      case u'+':
      case u'?':
        ++i;
        if (i < n && p[i] == u'?') ++i;
        out.Add(start, i, Colour::kQuantifier);
        break;
      case u'{': {
        const std::size_t end = PastBraceQuantifier(p, i, /*spaces=*/false);
        if (end == i) {
          ++i;
          break;
        }
        i = end;
        if (i < n && p[i] == u'?') ++i;
        out.Add(start, i, Colour::kQuantifier);
        break;
      }
      default:
        i = CharEnd(p, i);
        break;
    }
  }
  return out.Take();
}

}  // namespace qx::lint
