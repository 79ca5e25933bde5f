// The replacement editor's colours, by the flavor that runs: group colour
// for references to the match and its groups, escape colour for escapes.
// Apart from Perl's, whose double-quoted strings only the template reader
// can follow, each flavor's references are recognised by a small pattern of
// their own; nothing here needs the pattern's groups.

#include <optional>

#include "analysis/lint/colour.h"
#include "analysis/lint/scanners.h"
#include "analysis/replacement/read_replacement.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;

// The shared escapes (\n, \xHH, \u{…}, …) when the switch is on: the end of
// the one at `at`, or nullopt.
std::optional<std::size_t> SharedEscapeEnd(std::u16string_view t, std::size_t at, bool escapes) {
  if (!escapes) return std::nullopt;
  std::optional<protocol::ReplacementEscape> escape = protocol::ReadReplacementEscape(t, at);
  if (!escape) return std::nullopt;
  return escape->end;
}

bool IsOneOf(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

// Past the brace group `{…}` at `at`, nested braces counted; `at` when
// unclosed or not there.
std::size_t PastBraces(std::u16string_view t, std::size_t at) {
  if (at >= t.size() || t[at] != u'{') return at;
  std::size_t depth = 0;
  for (std::size_t i = at; i < t.size(); ++i) {
    if (t[i] == u'{') ++depth;
    if (t[i] == u'}' && --depth == 0) return i + 1;
  }
  return at;
}

bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c >= 0x80; }
bool IsNameChar(char16_t c) { return IsWordChar(c) || c >= 0x80; }

// One reference or escape found at an offset: its end and its colour.
struct Found {
  std::size_t end;
  Colour colour;
};

// The references and escapes that start with a `$` in the flavors read "by
// a pattern": dotnet, vbscript, java and icu, pcre2, go and rust, and
// javascript with the std::regex flavors. `at` is the `$`.
std::optional<std::size_t> PastDollarReference(std::u16string_view t, std::size_t at, Flavor flavor) {
  const std::size_t n = t.size();
  const std::size_t next = at + 1;
  if (next >= n) return std::nullopt;
  const char16_t c = t[next];
  switch (flavor) {
    case Flavor::kDotnet:
      if (IsOneOf(c, u"$&`'+_")) return next + 1;
      if (IsAsciiDigit(c)) return SkipWhile(t, next, n, IsAsciiDigit);
      if (const std::size_t end = PastDelimited(t, next, u'{', u'}'); end > next) return end;
      return std::nullopt;
    case Flavor::kVbscript:
      if (IsOneOf(c, u"$&`'+_")) return next + 1;
      if (IsAsciiDigit(c)) return SkipWhile(t, next, 2, IsAsciiDigit);
      return std::nullopt;
    case Flavor::kJava:
    case Flavor::kIcu:
      if (IsAsciiDigit(c)) return SkipWhile(t, next, n, IsAsciiDigit);
      if (const std::size_t end = PastDelimited(t, next, u'{', u'}'); end > next) return end;
      return std::nullopt;
    case Flavor::kPcre2: {
      if (IsOneOf(c, u"$&`'_+")) return next + 1;
      if (IsAsciiDigit(c)) return SkipWhile(t, next, n, IsAsciiDigit);
      if (c == u'{') {
        const std::size_t end = PastBraces(t, next);
        return end > next ? std::optional<std::size_t>(end) : std::nullopt;
      }
      if (c == u'<') {
        const std::size_t end = PastDelimited(t, next, u'<', u'>');
        return end > next ? std::optional<std::size_t>(end) : std::nullopt;
      }
      if (t.substr(next).starts_with(u"*MARK")) return next + 5;
      if (IsNameStart(c)) return SkipWhile(t, next, n, IsNameChar);
      return std::nullopt;
    }
    case Flavor::kGo:
    case Flavor::kRust:
      if (c == u'$') return next + 1;
      if (c == u'{') {
        const std::size_t end = PastDelimited(t, next, u'{', u'}');
        return end > next ? std::optional<std::size_t>(end) : std::nullopt;
      }
      if (IsWordChar(c)) return SkipWhile(t, next, n, IsWordChar);
      return std::nullopt;
    default:  // javascript and the std::regex flavors
      if (IsOneOf(c, u"&`'$")) return next + 1;
      if (IsAsciiDigit(c)) return SkipWhile(t, next, 2, IsAsciiDigit);
      if (c == u'<') {
        const std::size_t end = PastDelimited(t, next, u'<', u'>');
        return end > next ? std::optional<std::size_t>(end) : std::nullopt;
      }
      return std::nullopt;
  }
}

// PCRE2's escapes with the switch on (its extended replacement syntax):
// \Q, \E, \U, \L, \u, \l, \x{…}, \x.., \o{…}, \g<…>, octal, or any escaped
// character. `at` is the backslash.
std::size_t PastPcre2Escape(std::u16string_view t, std::size_t at) {
  const std::size_t next = at + 1;
  if (next >= t.size()) return t.size();
  const char16_t c = t[next];
  if (c == u'x') {
    if (next + 1 < t.size() && t[next + 1] == u'{') {
      const std::size_t end = PastDelimited(t, next + 1, u'{', u'}');
      if (end > next + 1) return end;
    }
    return SkipWhile(t, next + 1, 2, IsHexDigit);
  }
  if (c == u'o') {
    const std::size_t end = PastDelimited(t, next + 1, u'{', u'}');
    return end > next + 1 ? end : next + 1;
  }
  if (c == u'g') {
    const std::size_t end = PastDelimited(t, next + 1, u'<', u'>');
    return end > next + 1 ? end : next + 1;
  }
  if (IsOctalDigit(c)) return SkipWhile(t, next, 3, IsOctalDigit);
  return CharEnd(t, next);
}

// What starts at `at` in a flavor read by a pattern, if anything.
std::optional<Found> FindByPattern(std::u16string_view t, std::size_t at, Flavor flavor, bool escapes) {
  const std::size_t n = t.size();
  const char16_t c = t[at];
  if (c == u'$') {
    std::optional<std::size_t> end = PastDollarReference(t, at, flavor);
    if (!end) return std::nullopt;
    const bool dollar = *end == at + 2 && t[at + 1] == u'$';
    return Found{*end, dollar ? Colour::kEscape : Colour::kGroup};
  }
  if (c != u'\\') return std::nullopt;
  switch (flavor) {
    case Flavor::kJava:
    case Flavor::kIcu:
      if (at + 1 < n) return Found{CharEnd(t, at + 1), Colour::kEscape};
      return std::nullopt;
    case Flavor::kPcre2:
      if (!escapes) return std::nullopt;
      return Found{PastPcre2Escape(t, at), Colour::kEscape};
    case Flavor::kPython: {
      if (at + 1 >= n) return std::nullopt;
      const std::size_t next = at + 1;
      if (t[next] == u'g') {
        const std::size_t end = PastDelimited(t, next + 1, u'<', u'>');
        if (end > next + 1) return Found{end, Colour::kGroup};
      }
      if (t[next] == u'0') return Found{SkipWhile(t, next + 1, 2, IsOctalDigit), Colour::kEscape};
      if (SkipWhile(t, next, 3, IsOctalDigit) == next + 3) return Found{next + 3, Colour::kEscape};
      if (IsAsciiDigit(t[next])) return Found{SkipWhile(t, next, 2, IsAsciiDigit), Colour::kGroup};
      return Found{CharEnd(t, next), Colour::kEscape};
    }
    case Flavor::kDotnet: return std::nullopt;
    default:
      if (std::optional<std::size_t> end = SharedEscapeEnd(t, at, escapes)) return Found{*end, Colour::kEscape};
      return std::nullopt;
  }
}

// What starts at `at` in the flavors with rules of their own.
std::optional<Found> FindOwn(std::u16string_view t, std::size_t at, Flavor flavor, bool escapes) {
  const std::size_t n = t.size();
  const char16_t c = t[at];
  const bool has_next = at + 1 < n;
  const char16_t next = has_next ? t[at + 1] : u'\0';
  // The escape character with whatever follows it (nothing at the very end).
  const Found escape_pair{has_next ? CharEnd(t, at + 1) : n, Colour::kEscape};
  switch (flavor) {
    case Flavor::kRuby:
      if (c != u'\\' || !has_next) return std::nullopt;
      if (next == u'k') {
        const std::size_t end = PastDelimited(t, at + 2, u'<', u'>');
        if (end > at + 2) return Found{end, Colour::kGroup};
        return std::nullopt;
      }
      if (IsAsciiDigit(next) || IsOneOf(next, u"&`'+")) return Found{at + 2, Colour::kGroup};
      if (next == u'\\') return Found{at + 2, Colour::kEscape};
      return std::nullopt;
    case Flavor::kSwift:
      if (std::optional<std::size_t> end = SharedEscapeEnd(t, at, escapes)) return Found{*end, Colour::kEscape};
      return std::nullopt;
    case Flavor::kEmacs:
    case Flavor::kPosixEre:
    case Flavor::kPosixBre:
      if (c == u'&' && flavor != Flavor::kEmacs) return Found{at + 1, Colour::kGroup};
      if (c != u'\\') return std::nullopt;
      if ((next == u'&' && flavor == Flavor::kEmacs) || (next >= u'1' && next <= u'9')) {
        return Found{at + 2, Colour::kGroup};
      }
      return escape_pair;
    case Flavor::kVim:
      if (c == u'&' || c == u'~') return Found{at + 1, Colour::kGroup};
      if (c != u'\\') return std::nullopt;
      if (IsAsciiDigit(next)) return Found{at + 2, Colour::kGroup};
      return escape_pair;
    case Flavor::kLua:
      if (c != u'%') return std::nullopt;
      if (IsAsciiDigit(next)) return Found{at + 2, Colour::kGroup};
      return escape_pair;
    case Flavor::kRe2:
      if (c != u'\\') return std::nullopt;
      if (IsAsciiDigit(next)) return Found{at + 2, Colour::kGroup};
      if (std::optional<std::size_t> end = SharedEscapeEnd(t, at, escapes)) return Found{*end, Colour::kEscape};
      return escape_pair;
    default: return FindByPattern(t, at, flavor, escapes);
  }
}

// Perl's template is a double-quoted string: its tokens say what is what.
std::vector<ColourSpan> ColourPerl(std::u16string_view t) {
  using replacement::TokenKind;
  SpanSink out;
  for (const replacement::ReplacementToken& token : replacement::ReadReplacement(t, {}, false, Flavor::kPerl)) {
    if (token.kind == TokenKind::kText) continue;
    const bool escape = token.kind == TokenKind::kEscape || token.kind == TokenKind::kCase;
    out.Add(token.start, token.end, escape ? Colour::kEscape : Colour::kGroup);
  }
  return out.Take();
}

}  // namespace

std::vector<ColourSpan> ColourReplacement(Flavor flavor, std::u16string_view t, bool escapes) {
  const Flavor runs = catalogue::RunFlavor(flavor);
  if (runs == Flavor::kPerl) return ColourPerl(t);
  if (runs == Flavor::kSwift && !escapes) return {};
  SpanSink out;
  std::size_t i = 0;
  while (i < t.size()) {
    if (std::optional<Found> found = FindOwn(t, i, runs, escapes)) {
      out.Add(i, found->end, found->colour);
      i = found->end;
    } else {
      i = CharEnd(t, i);
    }
  }
  return out.Take();
}

}  // namespace qx::lint
