// The Perl-like family reader: escape sequences, in and out of classes.
//
// A backslash goes first to the reader of its flavor, which knows that
// flavor's exceptions, then to the reader shared by the PCRE-like flavors, and
// last to the generic reader (JavaScript's rules), which always makes a node.
// Each reader either makes a node and moves the position past what it read,
// or leaves the position alone and lets the next one try.

#include <algorithm>

#include "analysis/readers/escape_reader.h"
#include "base/utf16.h"

namespace qx::readers {

// Offsets given to C, Text, Find and the node makers count from the backslash at 0. The first
// argument of a node maker is the escape's length: \x41 is Char(4, …). Anything this switch
// doesn't read falls back to Itself().
std::optional<PatternNode> EscapeReader::Generic() {
  const int c = C(1);
  switch (c) {
    case 'd': case 'D': case 'w': case 'W': case 's': case 'S':
      return Short();
    case 'b':
      // Inside a class \b is the named character b and not the word-boundary anchor.
      return in_class ? Named('b') : Anchor(AnchorKind::kBoundary);
    case 'B':
      return in_class ? Itself() : Anchor(AnchorKind::kNonBoundary);
    case 'p':
    case 'P': {
      // A property name is letters, digits, _ and =; anything else means
      // the braces belong to something else (outside unicode mode, `\p{`
      // is just the letters p and {).
      std::size_t close = C(2) == '{' ? 3 : 0;
      while (close != 0 && (IsAsciiLetter(C(close)) || IsAsciiDigit(C(close)) || C(close) == '_' ||
                            C(close) == '=')) {
        ++close;
      }
      // The scan stops at the first character outside letters, digits, _ and =. If that character
      // isn't }, as in "\p{L-}", the braces are not taken as a property.
      if (close != 0 && C(close) != '}') close = 0;
      if (close != 0) return Property(close + 1, c == 'P', Text(3, close), !r.options_.unicode);
      if (r.options_.unicode) return Err(2, u"Invalid Unicode property escape");
      return Itself();
    }
    case 'k':
      if (!in_class && C(2) == '<') {
        // Find returns 0 when the character isn't found, so a \k< with no > falls through to
        // Itself().
        if (const std::size_t close = Find(3, '>')) {
          return Backref(close + 1, std::nullopt, Text(3, close));
        }
      }
      return Itself();
    case '0':
      // \0 with no digit after it is NUL. With a digit after it, as in \01, it falls through to
      // Itself().
      if (!IsAsciiDigit(C(2))) return Char(2, 0, u"null character");
      return Itself();
    case 't': case 'n': case 'r': case 'f': case 'v':
      return Named(static_cast<char16_t>(c));
    case 'x':
      // This needs exactly two hex digits; "\x4" has only one, so it goes to Itself(). The Written
      // tag records the two-digit spelling.
      if (HexRun(2, 2) == 2) {
        const char32_t v = HexValueOf(2, 2);
        PatternNode node = Char(4, v, HexNote(v));
        node.written = Written::kHexEscape;
        return node;
      }
      return Itself();
    case 'u': {
      if (r.options_.unicode && C(2) == '{') {
        const std::size_t n = HexRun(3, SIZE_MAX);
        if (n > 0 && C(3 + n) == '}') {
          const std::uint32_t v = HexValueOf(3, n);
          if (v > kMaxCodePoint) return Err(4 + n, u"Code point is above U+10FFFF");
          return Char(4 + n, v, UnicodeNote(v));
        }
      }
      if (HexRun(2, 4) == 4) {
        const char32_t v = HexValueOf(2, 4);
        return Char(6, v, UnicodeNote(v));
      }
      return Itself();
    }
    case 'c':
      if (IsAsciiLetter(C(2))) {
        // Clearing bit 0x20 upper-cases the letter for the note. The value is C(2) % 32: both 'J'
        // (74) and 'j' (106) give 10.
        const char16_t upper = static_cast<char16_t>(C(2) & ~0x20);
        return Char(3, C(2) % 32, ControlNote(upper));
      }
      return Itself();
    default:
      break;
  }
  if (c >= '1' && c <= '9') {
    if (in_class) return Itself();
    const std::size_t n = DigitRun(1);
    std::int64_t number = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Digits past the cap of 10^12 are still counted in the length but no longer added, so the
      // value stays within int64. "\123" gives 123 with length 4.
      if (number < 1'000'000'000'000) number = number * 10 + (C(1 + i) - '0');
    }
    return Backref(1 + n, number);
  }
  return Itself();
}

// Handles what the PCRE-like flavors share. A nullopt result leaves the escape to Generic, and f
// supplies the flavor's name for messages.
std::optional<PatternNode> EscapeReader::Shared() {
  const int c = C(1);
  const std::u16string f = r.FlavorName();
  if (c == 'N' && C(2) == '{') {
    if (Ahead(2, u"{U+")) {
      const std::size_t n = HexRun(5, SIZE_MAX);
      if (n > 0 && C(5 + n) == '}') {
        const std::uint32_t v = HexValueOf(5, n);
        if (v > kMaxCodePoint) return Err(6 + n, u"Character code is above U+10FFFF");
        return Char(6 + n, v, u"Unicode character " + Mark(v) + u"with code 0x" + Hex(v, 2));
      }
    }
    // Unless QuantifierFormAt(2) accepts what starts at the brace, a \N{ that isn't \N{U+hhhh} is
    // refused. When it does accept it, \N reaches the switch below as a shorthand.
    if (!QuantifierFormAt(2)) {
      return Err(2, u"PCRE2 doesn’t know characters by name; use \\N{U+hhhh} or \\x{hhhh}");
    }
  }
  switch (c) {
    case 'R': case 'X': case 'N':
      if (in_class) return Err(2, u"\\" + Letter() + u" can’t be used inside a class");
      return Short();
    case 'd': case 'D': case 'w': case 'W': case 's': case 'S':
    case 'h': case 'H': case 'v': case 'V': case 'C':
      return Short();
    case 'A':
      // Inside a class these letters break out. Since they are in the known-letters list below,
      // Shared returns nullopt and Generic reads them.
      if (!in_class) return Anchor(AnchorKind::kTextStart);
      break;
    case 'Z':
      if (!in_class) return Anchor(AnchorKind::kTextEndNewline);
      break;
    case 'z':
      if (!in_class) return Anchor(AnchorKind::kTextEnd);
      break;
    case 'G':
      if (!in_class) return Anchor(AnchorKind::kSearchStart);
      break;
    case 'K':
      if (!in_class) return Anchor(AnchorKind::kKeep);
      break;
    case 'a':
    case 'e':
      return Named(static_cast<char16_t>(c));
    case 'x': {
      if (C(2) == '{') {
        const std::size_t n = HexRun(3, SIZE_MAX);
        if (n > 0 && C(3 + n) == '}') {
          const std::uint32_t v = HexValueOf(3, n);
          if (v > kMaxCodePoint) return Err(4 + n, u"Character code is above U+10FFFF");
          return Char(4 + n, v, HexNote(v));
        }
      }
      // Without braces, \x takes zero to two hex digits, so \x4 spans 3 characters. Only the
      // two-digit spelling is tagged kHexEscape.
      const std::size_t n = HexRun(2, 2);
      const char32_t v = HexValueOf(2, n);
      PatternNode node = Char(2 + n, v, HexNote(v));
      if (n == 2) node.written = Written::kHexEscape;
      return node;
    }
    case 'o':
      if (C(2) == '{') {
        const std::size_t n = OctalRun(3, SIZE_MAX);
        if (n > 0 && C(3 + n) == '}') {
          PatternNode node = Octal(3, n, true);
          return Done(std::move(node), 4 + n);
        }
      }
      // A \o without a closed, non-empty octal brace breaks out. It then reaches nullopt through
      // the known-letters list.
      break;
    case '0':
      // \0 takes up to two more octal digits: \012 spans 4 characters.
      return Octal(1, 1 + OctalRun(2, 2), true);
    case 'p':
    case 'P': {
      bool negated = c == 'P';
      if (C(2) == '{') {
        if (const std::size_t close = Find(3, '}')) {
          std::u16string body = Text(3, close);
          // A leading ^ inside the braces flips the negation, so \P{^L} ends up not negated.
          if (!body.empty() && body[0] == '^') {
            negated = !negated;
            body.erase(0, 1);
          }
          return Property(close + 1, negated, std::move(body));
        }
      } else if (IsAsciiLetter(C(2)) || C(2) == '&') {
        // The short form takes exactly one character after p, as in \pL, spanning 3 characters.
        return Property(3, negated, Text(2, 3));
      }
      return Err(2, u"Malformed \\p: use \\p{L} or \\pL");
    }
    case 'g':
      if (in_class) break;
      if (C(2) == '<' || C(2) == '\'') {
        const std::size_t close = Find(3, C(2) == '<' ? '>' : '\'');
        if (close != 0) {
          const std::u16string inside = Text(3, close);
          // Inside <…> or '…', the reference is numeric when it starts with a digit, or with a
          // sign followed by a digit, and then it is resolved as a group number. Any other text is
          // kept as a name.
          const bool numeric = !inside.empty() && (IsAsciiDigit(inside[0]) ||
                                                  ((inside[0] == '+' || inside[0] == '-') &&
                                                   inside.size() > 1 && IsAsciiDigit(inside[1])));
          if (numeric) {
            std::optional<std::int64_t> number = r.ResolveReference(inside, true, 0);
            if (!number) return Err(close + 1, u"Reference to a group before the first one");
            return Recursion(close + 1, number);
          }
          return Recursion(close + 1, std::nullopt, inside);
        }
      }
      {
        // Take \g{-1}: braced moves k to 3, the sign moves it to 4, one digit follows and C(5) is
        // }, so the length is 6 and the text is "-1". A leading + is dropped before resolving. A
        // leading - is recorded as kRelativeNegative.
        std::size_t k = 2;
        const bool braced = C(2) == '{';
        if (braced) ++k;
        const std::size_t sign_at = k;
        if (C(k) == '-' || C(k) == '+') ++k;
        const std::size_t digits = DigitRun(k);
        if (digits > 0 && (!braced || C(k + digits) == '}')) {
          std::u16string text = Text(sign_at, k + digits);
          if (text[0] == '+') text.erase(0, 1);
          const std::size_t length = k + digits + (braced ? 1 : 0);
          std::optional<std::int64_t> number = r.ResolveReference(text, false, 1);
          if (!number) return Err(length, u"Reference to a group before the first one");
          PatternNode node = Backref(length, number);
          if (Text(sign_at, sign_at + 1) == u"-") node.written = Written::kRelativeNegative;
          return node;
        }
        if (braced) {
          if (const std::size_t close = Find(3, '}')) {
            return Backref(close + 1, std::nullopt, Text(3, close));
          }
        }
      }
      return Err(2, u"Malformed \\g: use \\g{1}, \\g{-1} or \\g{name}");
    case 'k':
      if (in_class) break;
      if (C(2) == '<' || C(2) == '\'' || C(2) == '{') {
        const char16_t close_char = C(2) == '<' ? u'>' : C(2) == '{' ? u'}' : u'\'';
        if (const std::size_t close = Find(3, close_char)) {
          return Backref(close + 1, std::nullopt, Text(3, close));
        }
      }
      return Err(2, u"Malformed \\k: use \\k<name>");
    case 'c':
      // Lower-case letters are upper-cased, then bit 64 is flipped: \cA gives 1 and \c? (0x3F)
      // gives 0x7F.
      if (C(2) >= 0x20 && C(2) <= 0x7E) {
        const char16_t upper = static_cast<char16_t>(
            (C(2) >= 'a' && C(2) <= 'z') ? C(2) - 32 : C(2));
        return Char(3, upper ^ 64, ControlNote(upper));
      }
      return Err(2, u"\\c must be followed by a printable ASCII character");
    default:
      break;
  }
  if (c >= '1' && c <= '9') {
    if (!in_class) {
      const std::size_t n = DigitRun(1);
      std::int64_t number = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (number < 1'000'000'000'000) number = number * 10 + (C(1 + i) - '0');
      }
      // Numbers up to 9, and numbers starting with 8 or 9, are always backrefs. A larger number
      // counts as a backref only if there are at least that many groups. With 5 groups, \12
      // instead reads as octal, up to three digits.
      if (number < 10 || c == '8' || c == '9' || number <= r.group_count_) {
        return Backref(1 + n, number);
      }
    }
    if (IsOctalDigit(c)) return Octal(1, OctalRun(1, 3), true);
    // Inside a class, \8 and \9 are not octal, so they go to Itself().
    return Itself();
  }
  // Letters missing from the list are refused with the flavor's name. Listed letters that reach
  // this point return nullopt and go to Generic.
  if (IsAsciiLetter(c) && !IsLetterIn(u"aAbBcCdDeEfgGhHkKnNoOpPQrRsStvVwWxXzZ")) {
    if (c == 'L' || c == 'l' || c == 'U') return Err(2, f + u" doesn’t support \\" + Letter());
    if (c == 'u') return Err(2, f + u" doesn’t support \\u; use \\x{hhhh}");
    return Err(2, u"\\" + Letter() + u" isn’t an escape " + f + u" knows");
  }
  return std::nullopt;
}

PatternNode FamilyReader::ReadEscape(bool in_class) {
  const std::uint32_t start = pos_;
  // A backslash at the end of the pattern moves pos_ to the end and yields the error node for it.
  if (At(start + 1) == kEnd) {
    pos_ = static_cast<std::uint32_t>(src_.size());
    return tree::MakeError(start, pos_, std::u16string(tree::kEndsWithBackslash));
  }
  EscapeReader reader{*this, start, in_class};
  std::optional<PatternNode> node;
  // Only the PCRE-like flavors consult a flavor reader and Shared; the other flavors go straight
  // to Generic.
  if (Pcre()) {
    switch (flavor_) {
      case Flavor::kGo:
      case Flavor::kRe2:
        node = reader.Go();
        break;
      case Flavor::kRust:
        // Rust's reader passes what it doesn't handle to the Go/RE2 reader, and ICU's passes to
        // Java's. Either can still pass on to Shared.
        node = reader.Rust();
        if (!node) node = reader.Go();
        break;
      case Flavor::kPython:
        node = reader.Python();
        break;
      case Flavor::kRuby:
        node = reader.Ruby();
        break;
      case Flavor::kPerl:
        node = reader.Perl();
        break;
      case Flavor::kSwift:
        node = reader.Swift();
        break;
      case Flavor::kDotnet:
        node = reader.Dotnet();
        break;
      case Flavor::kJava:
        node = reader.Java();
        break;
      case Flavor::kIcu:
        node = reader.Icu();
        if (!node) node = reader.Java();
        break;
      default:
        break;
    }
    if (!node) node = reader.Shared();
  }
  if (!node) node = reader.Generic();
  return std::move(*node);
}

}  // namespace qx::readers
