// The PCRE scanner: every Perl-like flavor but javascript and cpp-ecmascript
// (pcre2, go, re2, icu, python, dotnet, java, rust, ruby, perl, swift).

#include "analysis/lint/scanners.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;

struct Options {
  bool python = false;
  bool quoting = false;
  bool extended = false;
};

// Past `open`…`close` right at `at`, or `fallback` when not there.
std::size_t PastOr(std::u16string_view p, std::size_t at, char16_t open, char16_t close, std::size_t fallback) {
  const std::size_t end = PastDelimited(p, at, open, close);
  return end > at ? end : fallback;
}

// Python's escapes: \xHH, \uHHHH, \UHHHHHHHH, \N{…}, \0oo, three octal
// digits, one or two digits, or one character.
std::size_t PastPythonEscape(std::u16string_view p, std::size_t next) {
  const auto exactly_hex = [&](std::size_t count) {
    return SkipWhile(p, next + 1, count, IsHexDigit) == next + 1 + count ? next + 1 + count : next + 1;
  };
  switch (p[next]) {
    case u'x': return exactly_hex(2);
    case u'u': return exactly_hex(4);
    case u'U': return exactly_hex(8);
    case u'N': return PastOr(p, next + 1, u'{', u'}', next + 1);
    case u'0': return SkipWhile(p, next + 1, 2, IsOctalDigit);
    default: break;
  }
  if (IsOctalDigit(p[next]) && SkipWhile(p, next, 3, IsOctalDigit) == next + 3) return next + 3;
  if (IsAsciiDigit(p[next])) return SkipWhile(p, next, 2, IsAsciiDigit);
  return CharEnd(p, next);
}

// The other flavors' escapes: \x{…}, \xHH, \o{…}, \cX, \p{…}, \pL, \g{…},
// \g<…>, \g'…', \g±N, \k<…>, \k'…', \k{…}, \N{U+…}, digits, or one character.
std::size_t PastPerlEscape(std::u16string_view p, std::size_t next) {
  const std::size_t n = p.size();
  const std::size_t after = next + 1;
  switch (p[next]) {
    case u'x':
      if (after < n && p[after] == u'{') return PastOr(p, after, u'{', u'}', after);
      return SkipWhile(p, after, 2, IsHexDigit);
    case u'o': return PastOr(p, after, u'{', u'}', after);
    case u'c': return after < n ? CharEnd(p, after) : after;
    case u'p':
    case u'P':
      if (after < n && p[after] == u'{') return PastOr(p, after, u'{', u'}', after);
      return after < n ? CharEnd(p, after) : after;
    case u'g': {
      if (after >= n) return after;
      if (p[after] == u'{') return PastOr(p, after, u'{', u'}', after);
      if (p[after] == u'<') return PastOr(p, after, u'<', u'>', after);
      if (p[after] == u'\'') return PastOr(p, after, u'\'', u'\'', after);
      std::size_t i = after;
      if (p[i] == u'+' || p[i] == u'-') ++i;
      const std::size_t digits_end = SkipWhile(p, i, n, IsAsciiDigit);
      return digits_end > i ? digits_end : after;
    }
    case u'k':
      if (after >= n) return after;
      if (p[after] == u'<') return PastOr(p, after, u'<', u'>', after);
      if (p[after] == u'\'') return PastOr(p, after, u'\'', u'\'', after);
      return PastOr(p, after, u'{', u'}', after);
    case u'N':
      if (after + 2 < n && p[after] == u'{' && p[after + 1] == u'U' && p[after + 2] == u'+') {
        return PastOr(p, after, u'{', u'}', after);
      }
      return after;
    default:
      if (IsAsciiDigit(p[next])) return SkipWhile(p, next, n, IsAsciiDigit);
      return CharEnd(p, next);
  }
}

std::size_t PastEscape(std::u16string_view p, std::size_t at, const Options& options) {
  if (at + 1 >= p.size()) return p.size();
  return options.python ? PastPythonEscape(p, at + 1) : PastPerlEscape(p, at + 1);
}

// Where the \E that closes a quote opened before `at` starts, or the end.
std::size_t QuoteEnd(std::u16string_view p, std::size_t at) {
  const std::size_t found = p.find(u"\\E", at);
  return found == std::u16string_view::npos ? p.size() : found;
}

// Past the class whose `[` is at `at`, skipping POSIX classes and quotes;
// the end of the text when unclosed.
std::size_t PastClass(std::u16string_view p, std::size_t at, const Options& options) {
  const std::size_t n = p.size();
  std::size_t i = at + 1;
  if (i < n && p[i] == u'^') ++i;
  if (i < n && p[i] == u']') ++i;
  while (i < n) {
    const char16_t c = p[i];
    if (c == u'\\') {
      if (options.quoting && i + 1 < n && p[i + 1] == u'Q') {
        i = QuoteEnd(p, i + 2);
        i = i < n ? i + 2 : n;
      } else {
        i = CharEnd(p, i + 1);
      }
    } else if (c == u'[' && i + 1 < n && (p[i + 1] == u':' || p[i + 1] == u'.' || p[i + 1] == u'=')) {
      const char16_t closer[] = {p[i + 1], u']'};
      const std::size_t found = p.find(std::u16string_view(closer, 2), i + 2);
      i = found == std::u16string_view::npos ? i + 1 : found + 2;
    } else if (c == u']') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return n;
}

// Past a name and its closing `close` starting at `at`, or `fallback`.
std::size_t PastNameThen(std::u16string_view p, std::size_t at, char16_t close, std::size_t fallback) {
  std::size_t i = at;
  while (i < p.size() && p[i] != close && p[i] != u'(' && p[i] != u')') ++i;
  if (close == u')' && i < p.size() && p[i] == u')' && i > at) return i + 1;
  return i < p.size() && p[i] == close && i > at ? i + 1 : fallback;
}

// Past the opening of the group whose `(` is at `at`: ?:, ?>, ?|, ?=, ?!,
// ?*, ?<=, ?<!, ?<*, ?<name>, ?P<name>, ?'name', ?P=name), ?P>name),
// ?&name), ?(cond), ?N), ?R), ?C…), a mode group, *name:.
std::size_t PastGroupOpening(std::u16string_view p, std::size_t at) {
  const std::size_t n = p.size();
  const std::size_t plain = at + 1;
  std::size_t i = at + 1;
  if (i >= n) return plain;
  if (p[i] == u'*') {
    const std::size_t name_end = SkipWhile(p, i + 1, n, IsWordChar);
    return name_end > i + 1 && name_end < n && p[name_end] == u':' ? name_end + 1 : plain;
  }
  if (p[i] != u'?') return plain;
  ++i;
  if (i >= n) return plain;
  switch (p[i]) {
    case u':':
    case u'>':
    case u'|':
    case u'=':
    case u'!':
    case u'*': return i + 1;
    case u'<':
      if (i + 1 < n && (p[i + 1] == u'=' || p[i + 1] == u'!' || p[i + 1] == u'*')) return i + 2;
      return PastNameThen(p, i + 1, u'>', plain);
    case u'\'': return PastNameThen(p, i + 1, u'\'', plain);
    case u'P':
      if (i + 1 < n && p[i + 1] == u'<') return PastNameThen(p, i + 2, u'>', plain);
      if (i + 1 < n && (p[i + 1] == u'=' || p[i + 1] == u'>')) return PastNameThen(p, i + 2, u')', plain);
      return plain;
    case u'&': return PastNameThen(p, i + 1, u')', plain);
    case u'(': {
      std::size_t j = i + 1;
      while (j < n && p[j] != u')' && p[j] != u'(') ++j;
      return j < n && p[j] == u')' ? j + 1 : plain;
    }
    case u'R': return i + 1 < n && p[i + 1] == u')' ? i + 2 : plain;
    case u'C': {
      const std::size_t close = p.find(u')', i);
      return close == std::u16string_view::npos ? plain : close + 1;
    }
    default: break;
  }
  if (p[i] == u'+' || p[i] == u'-' || IsAsciiDigit(p[i])) {
    std::size_t j = p[i] == u'+' || p[i] == u'-' ? i + 1 : i;
    const std::size_t digits_end = SkipWhile(p, j, n, IsAsciiDigit);
    if (digits_end > j && digits_end < n && p[digits_end] == u')') return digits_end + 1;
  }
  // A mode group: (?^…), (?i), (?i-s:…).
  std::size_t j = i;
  if (p[j] == u'^') ++j;
  j = SkipWhile(p, j, n, IsAsciiLetter);
  if (j < n && p[j] == u'-') j = SkipWhile(p, j + 1, n, IsAsciiLetter);
  if (j < n && (p[j] == u')' || p[j] == u':')) return j + 1;
  return plain;
}

// True when some inline mode group turns x on: (?x), (?ix-s:…), (?^x).
bool HasInlineX(std::u16string_view p) {
  const std::size_t n = p.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (p[i] == u'\\') {
      ++i;
      continue;
    }
    if (p[i] != u'(' || p[i + 1] != u'?') continue;
    std::size_t j = i + 2;
    if (j < n && p[j] == u'^') ++j;
    bool x = false;
    while (j < n && IsAsciiLetter(p[j])) x = x || p[j++] == u'x';
    if (j < n && p[j] == u'-') j = SkipWhile(p, j + 1, n, IsAsciiLetter);
    if (x && j < n && (p[j] == u')' || p[j] == u':')) return true;
  }
  return false;
}

}  // namespace

std::vector<ColourSpan> ScanPcre(std::u16string_view p, Flavor flavor, bool x_flag) {
  Options options;
  options.python = flavor == Flavor::kPython;
  options.quoting = flavor != Flavor::kPython && flavor != Flavor::kDotnet;
  options.extended = !catalogue::IsGoFamily(flavor) && (x_flag || HasInlineX(p));
  SpanSink out;
  const std::size_t n = p.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    switch (p[i]) {
      case u'\\':
        if (options.quoting && i + 1 < n && p[i + 1] == u'Q') {
          out.Add(start, start + 2, Colour::kEscape);
          i = QuoteEnd(p, start + 2);
          if (i < n) {
            out.Add(i, i + 2, Colour::kEscape);
            i += 2;
          }
          break;
        }
        i = PastEscape(p, i, options);
        out.Add(start, i, Colour::kEscape);
        break;
      case u'[':
        i = PastClass(p, i, options);
        out.Add(start, i, Colour::kClass);
        break;
      case u'(':
        if (i + 2 < n && p[i + 1] == u'?' && p[i + 2] == u'#') {
          const std::size_t close = p.find(u')', i + 3);
          i = close == std::u16string_view::npos ? n : close + 1;
          out.Add(start, i, Colour::kComment);
          break;
        }
        i = PastGroupOpening(p, i);
        out.Add(start, i, Colour::kGroup);
        break;
      case u')':
        out.Add(start, ++i, Colour::kGroup);
        break;
      case u'#':
        if (options.extended) {
          const std::size_t line_end = p.find(u'\n', i);
          i = line_end == std::u16string_view::npos ? n : line_end;
          out.Add(start, i, Colour::kComment);
        } else {
          ++i;
        }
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
        if (i < n && (p[i] == u'?' || p[i] == u'+')) ++i;
        out.Add(start, i, Colour::kQuantifier);
        break;
      case u'{': {
        const std::size_t end = PastBraceQuantifier(p, i, /*spaces=*/true);
        if (end == i) {
          ++i;
          break;
        }
        i = end;
        if (i < n && (p[i] == u'?' || p[i] == u'+')) ++i;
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
