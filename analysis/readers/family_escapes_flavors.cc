// The escape readers of the flavors that read escapes their own way: Go (and
// RE2), Rust, Python, Ruby, Perl, Swift, .NET, Java and ICU. Each makes a node
// for what it knows differently and leaves the rest to the shared PCRE2
// reader (Python's always makes one).

#include <algorithm>

#include "analysis/readers/escape_reader.h"

namespace qx::readers {

// Go's reader builds a node only for the escapes Go takes differently and returns std::nullopt for
// the rest. The first argument of Err and Char is the number of code units the node spans, counted
// from the backslash. So Err(2, …) covers only the backslash and its letter, and what follows is
// read as ordinary text: "\x4" gives the error and then char{4}.
std::optional<PatternNode> EscapeReader::Go() {
  const int c = C(1);
  const std::u16string f = r.FlavorName();
  if (c == 'v') return Named('v');
  // \8 and \9, and \1 to \7 with no second octal digit after them, are taken as backreferences and
  // refused. The span covers the whole digit run. "\12" has a second octal digit, so it fails this
  // test and is read as octal on the next line, giving U+000A.
  if (c == '8' || c == '9' || (c >= '1' && c <= '7' && !IsOctalDigit(C(2)))) {
    const std::size_t n = DigitRun(1);
    return Err(1 + n, f + u" doesn’t support backreferences like \\1");
  }
  // An octal escape takes up to three digits, and "\0" alone is the null character.
  if (IsOctalDigit(c)) return Octal(1, OctalRun(1, 3), true);
  // Only an unbraced \x with fewer than two hex digits is refused here. \x41 and \x{…} go on to
  // the shared reader.
  if (c == 'x' && C(2) != '{' && HexRun(2, 2) < 2) {
    return Err(2, u"\\x needs two hex digits, like \\x41, or braces: \\x{41}");
  }
  // Inside a class, \g and \k are not refused here and fall through.
  if ((c == 'g' || c == 'k') && !in_class) return Err(2, f + u" doesn’t support backreferences");
  if (c == 'Z') return Err(2, f + u" doesn’t support \\Z; \\z is the end of the text");
  if (c == 'E') return Err(2, u"A stray \\E: Go expects it only to end \\Q…");
  // Each of these letters is refused with a span of just the two-unit escape.
  if (IsLetterIn(u"GKhHVRXNCeco")) return Err(2, f + u" doesn’t support \\" + Letter());
  return std::nullopt;
}

std::optional<PatternNode> EscapeReader::Rust() {
  const int c = C(1);
  if (c == 'u' || c == 'U') {
    const std::size_t fixed = c == 'u' ? 4 : 8;
    std::optional<std::uint32_t> value;
    std::size_t length = 0;
    if (C(2) == '{') {
      const std::size_t n = HexRun(3, SIZE_MAX);
      if (n >= 1 && n <= 8 && C(3 + n) == '}') {
        value = HexValueOf(3, n);
        length = 4 + n;
      }
    } else if (HexRun(2, fixed) == fixed) {
      // \U0001F600 has eight digits and spans 2 + 8 = 10 units.
      value = HexValueOf(2, fixed);
      length = 2 + fixed;
    }
    if (!value) {
      return Err(2, u"Rust wants " + U16(std::to_string(fixed)) + u" hex digits after \\" +
                        Letter() + u", or braces: \\" + Letter() + u"{e9}");
    }
    // Eight braced digits can exceed U+10FFFF, and either form can name a surrogate such as D800.
    // Both cases are checked once the value is known, and the error spans the full escape.
    if (*value > kMaxCodePoint || IsSurrogate(*value)) {
      return Err(length, u"That isn’t a Unicode scalar value (above U+10FFFF, or a surrogate)");
    }
    return Char(length, *value, UnicodeNote(*value));
  }
  if (!in_class) {
    if (c == '<') return Anchor(AnchorKind::kWordStart);
    if (c == '>') return Anchor(AnchorKind::kWordEnd);
    if (c == 'b') {
      struct Bound {
        std::u16string_view text;
        AnchorKind kind;
      };
      // Each table entry includes its closing brace, so "{start}" can't match the start of
      // "{start-half}", and the order of the entries doesn't matter. The span is 2 plus the text:
      // \b{start-half} is 2 + 12 = 14 units. A plain \b matches no entry and goes on to the shared
      // reader.
      static constexpr Bound kBounds[] = {{u"{start}", AnchorKind::kWordStart},
                                          {u"{end}", AnchorKind::kWordEnd},
                                          {u"{start-half}", AnchorKind::kWordStartHalf},
                                          {u"{end-half}", AnchorKind::kWordEndHalf}};
      for (const Bound& bound : kBounds) {
        if (Ahead(2, bound.text)) return Anchor(bound.kind, 2 + bound.text.size());
      }
    }
  }
  // Every digit escape is refused, and the span takes in the whole digit run. "\0" is refused as
  // octal; "\1" and above are refused as backreferences.
  if (IsAsciiDigit(c)) {
    const std::size_t n = DigitRun(1);
    if (c == '0') return Err(1 + n, u"Rust doesn’t read octal escapes; use \\x{…}");
    return Err(1 + n, u"Rust doesn’t support backreferences like \\1: it never backtracks");
  }
  if (c == 'Q' || c == 'E') {
    return Err(2, u"Rust doesn’t support \\" + Letter() + u": escape each character instead");
  }
  return std::nullopt;
}

// Python's order matters. Escapes valid everywhere come first. Then come the anchors (outside a
// class) or backspace (inside one). Octal forms are checked before backreferences, so three octal
// digits win over a group number. No path here ends in std::nullopt, because Itself() at the end
// takes whatever remains.
std::optional<PatternNode> EscapeReader::Python() {
  const int c = C(1);
  switch (c) {
    case 'd': case 'D': case 'w': case 'W': case 's': case 'S':
      return Short();
    case 'a': case 'f': case 'n': case 'r': case 't': case 'v':
      return Named(static_cast<char16_t>(c));
    case 'x': {
      // Python's \x needs exactly two hex digits, and the node is marked as a hex escape. On
      // failure the error spans 2 plus the digits found, so "\x4" is one three-unit error and the
      // 4 is not read again.
      if (HexRun(2, 2) == 2) {
        const char32_t v = HexValueOf(2, 2);
        PatternNode node = Char(4, v, u"character " + Mark(v) + u"U+" + Hex(v, 4));
        node.written = Written::kHexEscape;
        return node;
      }
      return Err(2 + HexRun(2, 2), u"Incomplete escape \\x: Python wants two hex digits, like \\x41");
    }
    case 'u':
      if (HexRun(2, 4) == 4) {
        const char32_t v = HexValueOf(2, 4);
        return Char(6, v, UnicodeNote(v));
      }
      return Err(2 + HexRun(2, 4), u"Incomplete escape \\u: Python wants four hex digits");
    case 'U':
      if (HexRun(2, 8) == 8) {
        const std::uint32_t v = HexValueOf(2, 8);
        // A value above U+10FFFF, such as \U00110000, is refused over all ten units.
        if (v > kMaxCodePoint) return Err(10, u"Bad escape: above U+10FFFF");
        return Char(10, v, UnicodeNote(v));
      }
      return Err(2 + HexRun(2, 8), u"Incomplete escape \\U: Python wants eight hex digits");
    // \N{name} accepts only ASCII letters, digits, spaces and hyphens, and the name is not looked
    // up. The node carries no code point, only a note with the name. Done gives it the length up
    // to and including the '}'. A zero from Find skips the block. On failure the error spans just
    // "\N", so in "\N{x_y}" the rest, "{x_y}", is read as literal text.
    case 'N': {
      if (C(2) == '{') {
        if (const std::size_t close = Find(3, '}')) {
          const std::u16string name = Text(3, close);
          const bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t ch) {
            return IsAsciiLetter(ch) || IsAsciiDigit(ch) || ch == ' ' || ch == '-';
          });
          if (ok) {
            PatternNode node(NodeType::kChar, 0, 0);
            node.note = u"Unicode character named " + name;
            node.written = Written::kEscaped;
            return Done(std::move(node), close + 1);
          }
        }
      }
      return Err(2, u"Python wants a character name: \\N{EM DASH}");
    }
    default:
      break;
  }
  // Outside a class, \Z and \z both mean the end of the text. Inside a class, \b is backspace,
  // while \A, \B and \Z go on to the letter check below and become bad escapes.
  if (!in_class) {
    switch (c) {
      case 'A': return Anchor(AnchorKind::kTextStart);
      case 'Z':
      case 'z': return Anchor(AnchorKind::kTextEnd);
      case 'b': return Anchor(AnchorKind::kBoundary);
      case 'B': return Anchor(AnchorKind::kNonBoundary);
      default: break;
    }
  } else if (c == 'b') {
    return Named('b');
  }
  if (c == '0') {
    // \0 takes up to two more octal digits: "\012" gives n = 1 + 2 = 3 and reads 012, which is
    // U+000A.
    const std::size_t n = 1 + OctalRun(2, 2);
    return Octal(1, n, true);
  }
  // \1 to \3 followed by two more octal digits is a three-digit octal escape, so \101 is "A". With
  // fewer digits it becomes a group reference further down.
  if (c >= '1' && c <= '3' && OctalRun(1, 3) == 3) return Octal(1, 3, true);
  // In a class Python reads \1 to \7 as octal (as its own parser does);
  // only \8 and \9 are refused there.
  if (in_class && c >= '1' && c <= '7') return Octal(1, OctalRun(1, 3), true);
  if (c >= '1' && c <= '9') {
    // A reference takes one or two digits and no more: "\18" is group 18, while "\123" was already
    // read as octal above. The span is 1 + n, so "\1" covers two units. In a class, only \8 and \9
    // reach this point.
    const std::size_t n = IsAsciiDigit(C(2)) ? 2 : 1;
    if (in_class) return Err(1 + n, u"Bad escape \\" + Text(1, 1 + n) + u" in a class");
    return Backref(1 + n, std::stoll(Utf16ToUtf8(Text(1, 1 + n))));
  }
  // Unknown ASCII letters are errors. Any other character after the backslash stands for itself.
  if (IsAsciiLetter(c)) return Err(2, u"Bad escape \\" + Letter() + u": Python doesn’t know it");
  return Itself();
}

// Ruby: hex, Unicode, control and octal escapes are checked here against Ruby's limits. \k and \g
// with delimiters become references or recursions. Several escapes that lack their expected next
// character become plain letters. Everything left returns std::nullopt.
std::optional<PatternNode> EscapeReader::Ruby() {
  const int c = C(1);
  if (c == 'h' || c == 'H') return Short();
  if (c == 'v') return Named('v');
  if (c == 'u') {
    if (C(2) == '{') {
      const std::size_t n = HexRun(3, SIZE_MAX);
      if (n >= 1 && n <= 6 && C(3 + n) == '}') {
        const std::uint32_t v = HexValueOf(3, n);
        if (v > kMaxCodePoint) return Err(4 + n, u"invalid Unicode range");
        return Char(4 + n, v, UnicodeNote(v));
      }
    } else if (HexRun(2, 4) == 4) {
      const char32_t v = HexValueOf(2, 4);
      return Char(6, v, UnicodeNote(v));
    }
    return Err(2, u"invalid Unicode escape");
  }
  // \x takes one or two hex digits, and values above 0x7F are refused. So \x7F is a character,
  // while \x80 is an error spanning four units. With no digits at all, as in "\xZ", the error
  // covers "\x" alone.
  if (c == 'x') {
    const std::size_t n = HexRun(2, 2);
    if (n == 0) return Err(2, u"invalid hex escape");
    const char32_t v = HexValueOf(2, n);
    if (v > 0x7F) return Err(2 + n, u"too short escaped multibyte character");
    return Char(2 + n, v, HexNote(v));
  }
  // \cX and \C-X take a printable ASCII character and keep its bits under the mask 0x9F. For
  // example, 'a' is 0x61, and 0x61 & 0x9F = 0x01. The note uses the upper-case letter, so \ca and
  // \C-a both read "Ctrl+A". The span is k + 1: three units for \ca and four for \C-a.
  if ((c == 'c' && C(2) >= 0x20 && C(2) <= 0x7E) ||
      (c == 'C' && C(2) == '-' && C(3) >= 0x20 && C(3) <= 0x7E)) {
    const std::size_t k = c == 'c' ? 2 : 3;
    const int x = C(k);
    const char16_t upper = static_cast<char16_t>((x >= 'a' && x <= 'z') ? x - 32 : x);
    return Char(k + 1, x & 0x9F, ControlNote(upper));
  }
  // Content that starts with a digit, or with a '-' followed by more, is resolved as a number
  // through ResolveReference. Unless it starts with '-', a second try is made with 0 as the last
  // argument. An unresolved number is an error spanning to the closing delimiter. Without a
  // closing delimiter, the escape ends in std::nullopt further down.
  if (!in_class && c == 'k' && (C(2) == '<' || C(2) == '\'')) {
    if (const std::size_t close = Find(3, C(2) == '<' ? '>' : '\'')) {
      std::u16string inside = Text(3, close);
      const bool numeric = !inside.empty() && (IsAsciiDigit(inside[0]) ||
                                              (inside[0] == '-' && inside.size() > 1));
      if (numeric) {
        std::optional<std::int64_t> number = r.ResolveReference(inside, false, 1);
        if (!number && inside[0] != '-') number = r.ResolveReference(inside, false, 0);
        if (!number) return Err(close + 1, u"invalid backref number/name");
        return Backref(close + 1, number);
      }
      // A level suffix (+N or -N) after a name doesn't change which group.
      const std::size_t level = inside.find_first_of(u"+-");
      if (level != std::u16string::npos && level > 0) inside.resize(level);
      return Backref(close + 1, std::nullopt, inside);
    }
  }
  // \g<…> or \g'…' holding only digits, with an optional sign, is a numbered recursion.
  // ResolveReference gets 1 for a signed number and 0 otherwise. With one group before it, the
  // tests give group 1 for \g<-1> and group 2 for \g<+1>. Named targets such as \g<n> end in
  // std::nullopt.
  if (!in_class && c == 'g' && (C(2) == '<' || C(2) == '\'')) {
    if (const std::size_t close = Find(3, C(2) == '<' ? '>' : '\'')) {
      const std::u16string inside = Text(3, close);
      const bool relative = !inside.empty() && (inside[0] == '+' || inside[0] == '-');
      const std::u16string_view digits =
          relative ? std::u16string_view(inside).substr(1) : std::u16string_view(inside);
      if (!digits.empty() &&
          std::all_of(digits.begin(), digits.end(), [](char16_t d) { return IsAsciiDigit(d); })) {
        std::optional<std::int64_t> number = r.ResolveReference(inside, true, relative ? 1 : 0);
        if (!number) return Err(close + 1, u"invalid backref number/name");
        return Recursion(close + 1, number);
      }
    }
  }
  // \M- escapes are always refused. The span is three units when kEnd follows the hyphen, and four
  // otherwise.
  if (c == 'M' && C(2) == '-') return Err(C(3) == kEnd ? 3 : 4, u"too short escaped multibyte character");
  // \0 followed by three octal digits worth more than 0177 (127) is refused over five units:
  // "\0200" is 128.
  if (c == '0' && OctalRun(2, 3) == 3 && OctalValueOf(2, 3) > 0177) {
    return Err(5, u"too short escaped multibyte character");
  }
  // A three-digit octal escape from \1 to \7 worth more than 0177 is refused only while
  // group_count_ is 0. For example, "\200" is refused over four units.
  if (c >= '1' && c <= '7' && OctalRun(1, 3) == 3 && OctalValueOf(1, 3) > 0177 &&
      r.group_count_ == 0) {
    return Err(4, u"too short escaped multibyte character");
  }
  // Unbraced \p, as in "\pL", is kept as the plain letter.
  if ((c == 'p' || c == 'P') && C(2) != '{') return Itself();
  if ((c == 'k' || c == 'g') && C(2) != '<' && C(2) != '\'') return Itself();
  if (IsAsciiLetter(c) && !IsLetterIn(u"aAbBcdDefgGhHkKnpPrRsStuvwWxXzZ")) return Itself();
  return std::nullopt;
}

std::optional<PatternNode> EscapeReader::Perl() {
  const int c = C(1);
  // Unknown letters stand for themselves. In a class, so do R, X, K, B, A, Z, z, G, g, k and C,
  // which means the \C refusal below applies only outside a class.
  if (IsAsciiLetter(c)) {
    const bool known = IsLetterIn(u"aAbBcCdDefgGhHkKnNopPrRsStvVwWxXzZ");
    if (!known || (in_class && IsLetterIn(u"RXKBAZzGgkC"))) return Itself();
  }
  if (c == 'C') return Err(2, u"\\C no longer supported");
  if (c == 'N') {
    if (in_class && C(2) != '{') {
      return Err(2, u"\\N in a character class must be a named character: \\N{...}");
    }
    // Outside a class, the loop steps over any (?#…) comments directly after \N, and a comment
    // with no ')' stops it. If a comment was skipped and a brace follows that QuantifierFormAt
    // doesn't accept, the braces are refused.
    std::size_t k = 2;
    while (Ahead(k, u"(?#")) {
      const std::size_t close = Find(k, ')');
      if (close == 0) break;
      k = close + 1;
    }
    if (k > 2 && C(k) == '{' && !QuantifierFormAt(k)) return Err(k + 1, u"Missing braces on \\N{}");
    // Braced \N text that is neither U+ nor accepted by QuantifierFormAt is refused, spanning up
    // to the '}', or only "\N{" when there is none. \N{U+2014} goes on to the shared reader.
    if (C(2) == '{' && !Ahead(2, u"{U+") && !QuantifierFormAt(2)) {
      const std::size_t close = Find(3, '}');
      return Err(close != 0 ? close + 1 : 3,
                 u"Quilvex’s Perl can’t look up characters by name: write \\N{U+hhhh}");
    }
  }
  // "g" is an alias for "gcb", and the four types wb, gcb, sb and lb become anchors that carry the
  // type. Any other type is an error that quotes the text as written. With no '}', the error
  // covers "\b{".
  if (!in_class && (c == 'b' || c == 'B') && C(2) == '{') {
    const std::size_t close = Find(3, '}');
    if (close == 0) return Err(3, u"Missing right brace on \\b{}");
    std::u16string type = Text(3, close);
    if (type == u"g") type = u"gcb";
    if (type == u"wb" || type == u"gcb" || type == u"sb" || type == u"lb") {
      return Anchor(c == 'b' ? AnchorKind::kBoundary : AnchorKind::kNonBoundary, close + 1, type);
    }
    return Err(close + 1, u"'" + Text(3, close) + u"' is an unknown bound type");
  }
  if (c == 'x' && C(2) == '{') {
    const std::size_t close = Find(3, '}');
    if (close == 0) return Err(3, u"Missing right brace on \\x{}");
    // Spaces and underscores are dropped wherever they appear. Then only the leading hex digits
    // count, and the value is capped at 0xFFFFFFFF so it can't overflow. "\x{ 4_1 }" leaves "41",
    // which is A. An empty or digitless body gives 0, the null character.
    std::u16string digits;
    for (char16_t d : Text(3, close)) {
      if (d != ' ' && d != '_') digits.push_back(d);
    }
    std::size_t valid = 0;
    while (valid < digits.size() && IsHexDigit(digits[valid])) ++valid;
    digits.resize(valid);
    std::uint64_t v = 0;
    for (char16_t d : digits) v = std::min<std::uint64_t>(v * 16 + HexValue(d), 0xFFFFFFFF);
    if (v == 0) return Char(close + 1, 0, u"null character");
    // Above U+10FFFF the node holds U+FFFD, and the note keeps the digits, as in \x{110000}.
    if (v > kMaxCodePoint) {
      return Char(close + 1, kReplacementCharacter, u"character beyond Unicode, code 0x" + digits);
    }
    return Char(close + 1, static_cast<char32_t>(v),
                u"character " + Mark(static_cast<char32_t>(v)) + u"with code 0x" + digits);
  }
  // \o must be braced and must not be empty once spaces are dropped. Octal digits are read up to
  // the first other character and capped as with \x{…}, so "\o{101}" is 65, "A". Values beyond
  // U+10FFFF become U+FFFD.
  if (c == 'o') {
    if (C(2) != '{') return Err(2, u"Missing braces on \\o{}");
    const std::size_t close = Find(3, '}');
    if (close == 0) return Err(3, u"Missing right brace on \\o{");
    std::u16string digits;
    for (char16_t d : Text(3, close)) {
      if (d != ' ') digits.push_back(d);
    }
    if (digits.empty()) return Err(close + 1, u"Empty \\o{}");
    std::uint64_t v = 0;
    for (char16_t d : digits) {
      if (!IsOctalDigit(d)) break;
      v = std::min<std::uint64_t>(v * 8 + (d - '0'), 0xFFFFFFFF);
    }
    if (v == 0) return Char(close + 1, 0, u"null character");
    const char32_t value = v > kMaxCodePoint ? kReplacementCharacter : static_cast<char32_t>(v);
    return Char(close + 1, value, OctalNote(value, digits));
  }
  // \p or \P at the very end of the pattern is refused as empty. In the braced form, the body is
  // trimmed of spaces and tabs, and a leading '^' flips the sense, so "\p{ ^ L }" gives prop{^L}.
  // Unbraced \pL goes on to the shared reader. A missing '}' is an error over "\p{", and the rest
  // is then read as text.
  if (c == 'p' || c == 'P') {
    if (C(2) == kEnd) return Err(2, u"Empty \\" + Letter());
    if (C(2) == '{') {
      const std::size_t close = Find(3, '}');
      if (close == 0) return Err(3, u"Missing right brace on \\" + Letter() + u"{}");
      std::u16string body = Text(3, close);
      bool negated = c == 'P';
      auto trim = [](std::u16string& s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
      };
      trim(body);
      if (!body.empty() && body[0] == '^') {
        negated = !negated;
        body.erase(0, 1);
        trim(body);
      }
      return Property(close + 1, negated, std::move(body));
    }
  }
  if (c == 'c' && C(2) == '{') return Err(3, u"Use \";\" instead of \"\\c{\"");
  // \g outside a class takes an optional '{', an optional sign and then digits, and a braced form
  // must close right after the digits. The length counts all of it: "\g{-12}" has k = 4, two
  // digits and the brace, so it spans 7 units. Digits stop adding once n reaches 10^12, which
  // keeps n from overflowing on long runs.
  if (!in_class && c == 'g') {
    std::size_t k = 2;
    const bool braced = C(2) == '{';
    if (braced) ++k;
    const std::size_t sign_at = k;
    if (C(k) == '-' || C(k) == '+') ++k;
    const std::size_t digits = DigitRun(k);
    if (digits > 0 && (!braced || C(k + digits) == '}')) {
      const std::size_t length = k + digits + (braced ? 1 : 0);
      std::int64_t n = 0;
      for (std::size_t i = 0; i < digits; ++i) {
        if (n < 1'000'000'000'000) n = n * 10 + (C(k + i) - '0');
      }
      const int sign = C(sign_at);
      // Group 0 is refused. A signed number becomes a backreference to 0 whose relative field
      // holds the signed distance, for example -12. An unsigned number, as in \g1 or \g{1}, goes
      // on to the shared reader.
      if (n == 0) return Err(length, u"Reference to invalid group 0");
      if (sign == '-' || sign == '+') {
        // Relative references are resolved once the whole tree is known.
        PatternNode node = Backref(length, 0);
        node.written = sign == '-' ? Written::kRelativeNegative : Written::kRelative;
        node.relative = sign == '-' ? -n : n;
        return node;
      }
      return std::nullopt;
    }
    // When there are no digits, a bare \g is refused, while \g{name} goes on to the shared reader.
    if (!braced) return Err(2, u"Unterminated \\g... pattern");
    return std::nullopt;
  }
  // \k outside a class takes <…>, '…' or {…}. Spaces at either end of the name are trimmed before
  // IsValidName checks it, so "\k<1a>" is refused. When the opening or closing delimiter is
  // missing, the error spans only "\k".
  if (!in_class && c == 'k') {
    if (C(2) == '<' || C(2) == '\'' || C(2) == '{') {
      const char16_t close_char = C(2) == '<' ? u'>' : C(2) == '{' ? u'}' : u'\'';
      if (const std::size_t close = Find(3, close_char)) {
        std::u16string name = Text(3, close);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (IsValidName(name)) return Backref(close + 1, std::nullopt, name);
        return Err(close + 1, u"Group name must start with a non-digit word character");
      }
    }
    return Err(2, u"Sequence \\k... not terminated");
  }
  return std::nullopt;
}

std::optional<PatternNode> EscapeReader::Swift() {
  const int c = C(1);
  if (!in_class && (c == 'K' || c == 'O')) return Err(2, u"'\\" + Letter() + u"' is not currently supported");
  // \E is accepted only while quoting_ is set.
  if (c == 'E' && !r.quoting_) return Err(2, u"Invalid escape sequence '\\E'");
  if (!in_class && c == 'y') return Anchor(AnchorKind::kBoundary, 2, u"gcb");
  if (!in_class && c == 'Y') return Anchor(AnchorKind::kNonBoundary, 2, u"gcb");
  // \p and \P must be braced and can't start with '^', so "\p{^L}" is refused over the whole
  // escape. With no '}', the code goes on, and p or P passes the final letter check and returns
  // std::nullopt.
  if (c == 'p' || c == 'P') {
    if (C(2) != '{') return Err(2, u"Invalid escape sequence '\\" + Letter() + u"'");
    const std::size_t close = Find(3, '}');
    if (close != 0) {
      const std::u16string body = Text(3, close);
      if (!body.empty() && body[0] == '^') {
        return Err(close + 1, u"Unknown character property '" + body + u"'");
      }
      return Property(close + 1, c == 'P', body);
    }
  }
  // \o{…} holding octal digits that are closed right away goes on to the shared reader. "\o{9}" is
  // refused up to its brace, and \o without a brace is refused over two units.
  if (c == 'o') {
    if (C(2) == '{') {
      const std::size_t n = OctalRun(3, SIZE_MAX);
      if (n > 0 && C(3 + n) == '}') return std::nullopt;
      const std::size_t close = Find(3, '}');
      return Err(close != 0 ? close + 1 : 3, u"Expected octal number");
    }
    return Err(2, u"Invalid escape sequence '\\o'");
  }
  if ((c == 'x' || c == 'u') && C(2) == '{' && C(3) == '}') return Err(4, u"Expected hexadecimal number");
  // Builds the character from the n hex digits at k, refusing values above U+10FFFF with the
  // digits as written. The length passed in covers the whole escape.
  auto scalar = [&](std::size_t length, std::size_t k, std::size_t n) {
    const std::uint32_t v = HexValueOf(k, n);
    if (v > kMaxCodePoint) return Err(length, u"Invalid scalar value U+" + Text(k, k + n));
    return Char(length, v, UnicodeNote(v));
  };
  if (c == 'u') {
    if (C(2) == '{') {
      const std::size_t n = HexRun(3, SIZE_MAX);
      if (n > 0 && C(3 + n) == '}') return scalar(4 + n, 3, n);
      return Err(3, u"Expected hexadecimal number");
    }
    if (HexRun(2, 4) == 4) return scalar(6, 2, 4);
    return Err(std::min<std::size_t>(5, 2 + HexRun(2, 4)), u"Expected 4 digits");
  }
  if (c == 'U') {
    // \U needs eight digits, so "\U1" is refused over three units.
    if (HexRun(2, 8) == 8) return scalar(10, 2, 8);
    return Err(std::min<std::size_t>(9, 2 + HexRun(2, 8)), u"Expected 8 digits");
  }
  // "\N{U+41}" spans 6 + 2 = 8 units and gives A. Other braced names become the property "name=…".
  // \N without a closed brace is refused.
  if (c == 'N' && Ahead(2, u"{U+")) {
    const std::size_t n = HexRun(5, SIZE_MAX);
    if (n > 0 && C(5 + n) == '}') return scalar(6 + n, 5, n);
  }
  if (c == 'N') {
    if (C(2) == '{') {
      if (const std::size_t close = Find(3, '}')) {
        return Property(close + 1, false, u"name=" + Text(3, close));
      }
    }
    return Err(2, u"'\\N' is not currently supported");
  }
  if (c == 'c') return Err(2, u"Control sequence is not currently supported");
  if (!in_class && c >= '1' && c <= '9') {
    // Every digit after the first belongs to the reference, but only the first 15 are converted,
    // which keeps std::stoll within a 64-bit range.
    const std::size_t n = DigitRun(1);
    return Backref(1 + n, std::stoll(Utf16ToUtf8(Text(1, 1 + std::min<std::size_t>(n, 15)))));
  }
  if (!in_class && (c == 'g' || c == 'k')) {
    if (c == 'g' && (C(2) == '<' || C(2) == '\'')) {
      const std::size_t close = Find(3, C(2) == '<' ? '>' : '\'');
      return Err(close != 0 ? close + 1 : 2, u"Subpattern is not currently supported");
    }
    // A relative \g{-…} or \g-N is refused. For \g-12 the span is 3 + DigitRun(3) = 5.
    if (c == 'g' && (Ahead(2, u"{-") || (C(2) == '-' && IsAsciiDigit(C(3))))) {
      const std::size_t length = C(2) == '{' ? (Find(3, '}') != 0 ? Find(3, '}') + 1 : 3) : 3 + DigitRun(3);
      return Err(length, u"Relative capture reference is not currently supported");
    }
    // A signed \k target is refused. A target of digits, with an optional sign, is a numbered
    // reference parsed from its first 15 characters. A target of ASCII letters, digits and '_' is
    // a named reference. Anything else, such as "a-b", is refused. With no closing delimiter, the
    // code goes on to the letter check.
    if (C(2) == '{' || (c == 'k' && (C(2) == '<' || C(2) == '\''))) {
      const char16_t close_char = C(2) == '<' ? u'>' : C(2) == '{' ? u'}' : u'\'';
      if (const std::size_t close = Find(3, close_char)) {
        const std::u16string inside = Text(3, close);
        if (c == 'k' && !inside.empty() && (inside[0] == '+' || inside[0] == '-')) {
          return Err(close + 1, u"Relative capture reference is not currently supported");
        }
        std::u16string_view digits = inside;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
        const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                           [](char16_t d) { return IsAsciiDigit(d); });
        const bool word = !inside.empty() &&
                          std::all_of(inside.begin(), inside.end(), [](char16_t d) {
                            return IsAsciiLetter(d) || IsAsciiDigit(d) || d == '_';
                          });
        if (!number && !word) {
          return Err(close + 1, u"Group name must only contain alphanumeric characters");
        }
        if (number) return Backref(close + 1, std::stoll(Utf16ToUtf8(inside.substr(0, 15))));
        return Backref(close + 1, std::nullopt, inside);
      }
    }
  }
  // Letters outside Swift's set are refused over two units.
  if (IsAsciiLetter(c) && !IsLetterIn(u"aAbBdDeEfgGhHkLnNoPpQrRsStuUvVwWxXyYzZ")) {
    return Err(2, u"Invalid escape sequence '\\" + Letter() + u"'");
  }
  return std::nullopt;
}

std::optional<PatternNode> EscapeReader::Dotnet() {
  const int c = C(1);
  if (c == 'v') return Named('v');
  if (c == 'x') {
    if (HexRun(2, 2) == 2) {
      const char32_t v = HexValueOf(2, 2);
      PatternNode node = Char(4, v, HexNote(v));
      node.written = Written::kHexEscape;
      return node;
    }
    // Braces are refused too: "\x{41}" is an error over "\x", and "{41}" is then read as a
    // quantifier.
    return Err(2, u".NET wants two hex digits after \\x, like \\x41, and no braces");
  }
  if (c == 'u') {
    if (HexRun(2, 4) == 4) {
      const char32_t v = HexValueOf(2, 4);
      return Char(6, v, UnicodeNote(v));
    }
    return Err(2, u".NET wants four hex digits after \\u, like \\u00e9");
  }
  if ((c == 'p' || c == 'P') && C(2) != '{') return Err(2, u".NET wants braces: \\" + Letter() + u"{L}");
  // For \k<…> or \k'…' outside a class, an all-digit target is a numbered reference parsed from at
  // most 15 digits. Any other text becomes a name without further checks here. A missing delimiter
  // is an error over "\k".
  if (!in_class && c == 'k') {
    if (C(2) == '<' || C(2) == '\'') {
      if (const std::size_t close = Find(3, C(2) == '<' ? '>' : '\'')) {
        const std::u16string inside = Text(3, close);
        if (!inside.empty() &&
            std::all_of(inside.begin(), inside.end(), [](char16_t d) { return IsAsciiDigit(d); })) {
          return Backref(close + 1, std::stoll(Utf16ToUtf8(inside.substr(0, 15))));
        }
        return Backref(close + 1, std::nullopt, inside);
      }
    }
    return Err(2, u"Malformed \\k: use \\k<name> or \\k'name'");
  }
  if (c == 'c' && !IsAsciiLetter(C(2))) return Err(2, u"\\c must be followed by a letter");
  // Letters outside .NET's set get one of two messages: those in the second set get "doesn’t
  // support", and the rest are unknown escapes.
  if (IsAsciiLetter(c) && !IsLetterIn(u"aAbBcdDefGknprsStuvwWxzZP")) {
    if (IsLetterIn(u"hHRXNCKQE")) return Err(2, u".NET doesn’t support \\" + Letter());
    return Err(2, u"\\" + Letter() + u" isn’t an escape .NET knows");
  }
  return std::nullopt;
}

std::optional<PatternNode> EscapeReader::Java() {
  const int c = C(1);
  if (c == 'u') {
    if (HexRun(2, 4) == 4) {
      const char32_t v = HexValueOf(2, 4);
      return Char(6, v, UnicodeNote(v));
    }
    return Err(2, u"Java wants four hex digits after \\u, like \\u00e9");
  }
  // Java reads \N{…} just as Python does: the name is checked only for its characters, and the
  // node has no code point.
  if (c == 'N') {
    if (C(2) == '{') {
      if (const std::size_t close = Find(3, '}')) {
        const std::u16string name = Text(3, close);
        const bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t ch) {
          return IsAsciiLetter(ch) || IsAsciiDigit(ch) || ch == ' ' || ch == '-';
        });
        if (ok) {
          PatternNode node(NodeType::kChar, 0, 0);
          node.note = u"Unicode character named " + name;
          node.written = Written::kEscaped;
          return Done(std::move(node), close + 1);
        }
      }
    }
    return Err(2, u"Java wants a character name: \\N{EM DASH}");
  }
  if (c == '0') {
    // Three digits are taken only when the first is 0 to 3, which keeps the value at most 0377.
    // Otherwise up to two are taken, so "\0400" reads \040 and then 0. "\09" is refused over "\0",
    // leaving the 9.
    if (OctalRun(2, 3) == 3 && C(2) <= '3') return Octal(2, 3, true);
    const std::size_t n = OctalRun(2, 2);
    if (n > 0) return Octal(2, n, true);
    return Err(2, u"Java writes octal as \\0 and digits, like \\0101");
  }
  if (!in_class && c == 'k') {
    if (C(2) == '<') {
      if (const std::size_t close = Find(3, '>')) {
        const std::u16string name = Text(3, close);
        // A name resolves only if names_ already holds it, so a group defined later in the pattern
        // gives the error.
        if (r.names_.contains(name)) {
          return Backref(close + 1, std::nullopt, name);
        }
        return Err(close + 1, u"There is no group named “" + name +
                                  u"” before this: Java needs it defined first");
      }
    }
    return Err(2, u"Malformed \\k: use \\k<name>");
  }
  if (c == 'E') return Err(2, u"A stray \\E: Java expects it only to end \\Q…");
  if (!in_class && c >= '1' && c <= '9') {
    // Extra digits join the number only while it stays within group_count_. With one group, "\11"
    // is group 1 followed by the character 1.
    std::int64_t number = c - '0';
    std::size_t k = 2;
    while (IsAsciiDigit(C(k)) && number * 10 + (C(k) - '0') <= r.group_count_) {
      number = number * 10 + (C(k) - '0');
      ++k;
    }
    return Backref(k, number);
  }
  // \b{g} spans five units.
  if (!in_class && c == 'b' && Ahead(2, u"{g}")) return Anchor(AnchorKind::kGraphemeBoundary, 5);
  if (c == 'x' && HexRun(2, 2) < 2 && C(2) != '{') {
    return Err(2, u"Java wants two hex digits after \\x, like \\x41, or \\x{…}");
  }
  if (IsAsciiLetter(c) && !IsLetterIn(u"aAbBcdDeEfGhHknpPQrRsStvVwWxXzZ")) {
    if (IsLetterIn(u"CKgo")) return Err(2, u"Java doesn’t support \\" + Letter());
    return Err(2, u"\\" + Letter() + u" isn’t an escape Java knows");
  }
  return std::nullopt;
}

// ICU: reads \U with eight digits, one-digit \x, braced-only \p and numbered references checked
// against group_count_. Unknown letters and \0 become the character itself with a note. Everything
// else returns std::nullopt.
std::optional<PatternNode> EscapeReader::Icu() {
  const int c = C(1);
  if (c == 'U') {
    if (HexRun(2, 8) == 8) {
      const std::uint32_t v = HexValueOf(2, 8);
      if (v <= kMaxCodePoint) {
        // The note shows only the last six digits, so \U0001F600 appears as U+01F600. Any failure
        // is an error over "\U", and what follows is read on its own, such as the 1 in "\U1".
        return Char(10, v, u"Unicode character " + Mark(v) + u"U+" + Text(4, 10));
      }
    }
    return Err(2, u"ICU wants eight hex digits after \\U, like \\U0001F600");
  }
  // \x followed by a single hex digit is accepted as a three-unit character, so "\x4" is U+0004.
  // Two-digit and braced forms go on to the shared reader.
  if (c == 'x' && HexRun(2, 2) == 1 && C(2) != '{') {
    const char32_t v = HexValueOf(2, 1);
    return Char(3, v, u"character " + Mark(v) + u"with hex code " + Text(2, 3));
  }
  if ((c == 'p' || c == 'P') && C(2) != '{') {
    return Err(2, u"ICU wants the property in braces, as \\" + Letter() + u"{L}");
  }
  if (!in_class && c == 'b' && C(2) == '{') {
    return Err(2, u"ICU has no \\b{…}: for Unicode’s word boundaries, turn on w");
  }
  if (!in_class && c >= '1' && c <= '9') {
    // The first digit must name an existing group, otherwise the error covers it, so "\1(a)" is
    // refused. Further digits are added, as in Java, while the number stays within group_count_.
    if (c - '0' > r.group_count_) {
      return Err(2, u"There is no group " + Letter() + u" before this: ICU needs it defined first");
    }
    std::int64_t number = c - '0';
    std::size_t k = 2;
    while (IsAsciiDigit(C(k)) && number * 10 + (C(k) - '0') <= r.group_count_) {
      number = number * 10 + (C(k) - '0');
      ++k;
    }
    return Backref(k, number);
  }
  // Unknown letters and \0 are not errors; each becomes the character itself, with a note saying
  // so.
  if ((IsAsciiLetter(c) && !IsLetterIn(u"aAbBcdDefGhHknNpPQrRsStuUvVwWxXzZ")) || c == '0') {
    return Itself(u"“" + Letter() + u"”: ICU takes \\" + Letter() + u", which isn’t an escape, as the letter");
  }
  return std::nullopt;
}

}  // namespace qx::readers
