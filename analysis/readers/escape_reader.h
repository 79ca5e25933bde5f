// The escape readers' shared state and helpers, private to
// analysis/readers: family_escapes.cc holds the generic and the shared PCRE2
// readers, family_escapes_flavors.cc each flavor's own.

#ifndef QX_ANALYSIS_READERS_ESCAPE_READER_H_
#define QX_ANALYSIS_READERS_ESCAPE_READER_H_

#include <algorithm>
#include <optional>
#include <string>

#include "analysis/readers/family_state.h"
#include "base/utf16.h"

namespace qx::readers {

using tree::Written;

// EscapeReader reads one escape that starts at the backslash at `start` in the FamilyReader r, and
// every offset its helpers take is relative to that backslash. Every node maker ends in Done, so a
// flavor method gets a correctly placed node just by passing how many code units the escape used.
struct EscapeReader {
  FamilyReader& r;
  std::uint32_t start;  // the backslash
  bool in_class;

  // C(k) is the code unit k units past the backslash, in the int form r.At gives.
  int C(std::size_t k) const { return r.At(start + k); }
  bool Ahead(std::size_t k, std::u16string_view text) const { return r.AheadAt(start + k, text); }
  // Letter is the one unit after the backslash, for example "d" for \d; Short uses it as the
  // shorthand's text.
  std::u16string Letter() const { return std::u16string(1, static_cast<char16_t>(C(1))); }
  std::u16string Text(std::size_t from, std::size_t to) const {
    return std::u16string(r.src_.substr(start + from, to - from));
  }

  // Done is where the reader moves: pos_ becomes start + length and the node spans [start, pos_).
  // The makers build nodes at 0,0 and rely on this to place them.
  PatternNode Done(PatternNode node, std::size_t length) {
    r.pos_ = static_cast<std::uint32_t>(start + length);
    node.start = start;
    node.end = r.pos_;
    return node;
  }
  // Char marks the node as written escaped, setting it apart from the same character typed
  // literally.
  PatternNode Char(std::size_t length, char32_t c, std::u16string note) {
    PatternNode node = tree::MakeChar(0, 0, c, std::move(note));
    node.written = Written::kEscaped;
    return Done(std::move(node), length);
  }
  PatternNode Err(std::size_t length, std::u16string message) {
    return Done(tree::MakeError(0, 0, std::move(message)), length);
  }
  // The default length of 2 covers the backslash and one letter.
  PatternNode Short(std::size_t length = 2) {
    PatternNode node(NodeType::kShorthand, 0, 0);
    node.text = Letter();
    return Done(std::move(node), length);
  }
  PatternNode Anchor(AnchorKind kind, std::size_t length = 2, std::u16string bound = {}) {
    PatternNode node = tree::MakeAnchor(0, 0, kind);
    node.bound = std::move(bound);
    return Done(std::move(node), length);
  }
  PatternNode Backref(std::size_t length, std::optional<std::int64_t> number,
                      std::optional<std::u16string> name = std::nullopt) {
    PatternNode node(NodeType::kBackref, 0, 0);
    node.number = number;
    node.name = std::move(name);
    return Done(std::move(node), length);
  }
  PatternNode Recursion(std::size_t length, std::optional<std::int64_t> number,
                        std::optional<std::u16string> name = std::nullopt) {
    // Recursion builds a backref and then retypes it, so both share the number and name fields and
    // the same span handling.
    PatternNode node = Backref(length, number, std::move(name));
    node.type = NodeType::kRecursion;
    return node;
  }
  PatternNode Property(std::size_t length, bool negated, std::u16string body, bool literal = false) {
    PatternNode node(NodeType::kProperty, 0, 0);
    node.negated = negated;
    node.text = std::move(body);
    node.literal = literal;
    return Done(std::move(node), length);
  }
  // The identity escape of the code point after the backslash.
  PatternNode Itself(std::u16string note = {}) {
    // The length is 1 for the backslash plus however many units CodePointAt reports for the code
    // point after it.
    std::uint32_t units = 1;
    const char32_t c = r.CodePointAt(start + 1, &units);
    PatternNode node = tree::MakeChar(0, 0, c, std::move(note));
    node.written = Written::kEscaped;
    return Done(std::move(node), 1 + units);
  }

  // Counts hex digits from offset k (at most `max`).
  std::size_t HexRun(std::size_t k, std::size_t max) const {
    // HexRun stops at `max` digits or at the first non-hex unit, whichever comes first.
    std::size_t n = 0;
    while (n < max && IsHexDigit(C(k + n))) ++n;
    return n;
  }
  std::size_t OctalRun(std::size_t k, std::size_t max) const {
    std::size_t n = 0;
    while (n < max && IsOctalDigit(C(k + n))) ++n;
    return n;
  }
  std::size_t DigitRun(std::size_t k) const {
    std::size_t n = 0;
    while (IsAsciiDigit(C(k + n))) ++n;
    return n;
  }
  // The value of the hex digits at [k, k+n), saturating above U+10FFFF.
  std::uint32_t HexValueOf(std::size_t k, std::size_t n) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // The accumulator is clamped to 0x7FFFFFFF after every digit, so a long run cannot overflow.
      // For example, "41" gives 4*16+1 = 65.
      v = v * 16 + HexValue(C(k + i));
      if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return static_cast<std::uint32_t>(v);
  }
  std::uint32_t OctalValueOf(std::size_t k, std::size_t n) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Each unit is taken as digit minus '0', so callers pass a run measured by OctalRun. For
      // example, "101" gives 1*64+0*8+1 = 65.
      v = v * 8 + (C(k + i) - '0');
      if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return static_cast<std::uint32_t>(v);
  }
  // Offset of `close` after k, or 0 when there is none.
  std::size_t Find(std::size_t k, char16_t close) const {
    // An offset of 0 can mean absence because the close is searched from start + k, so with k of 1
    // or more a found close is never at offset 0.
    const std::size_t at = r.src_.find(close, start + k);
    return at == std::u16string_view::npos ? 0 : at - start;
  }

  static std::u16string HexNote(char32_t c) {
    return u"character " + Mark(c) + u"with code 0x" + Hex(c, 2);
  }
  static std::u16string UnicodeNote(char32_t c) {
    return u"Unicode character " + Mark(c) + u"U+" + Hex(c, 4);
  }
  static std::u16string OctalNote(char32_t c, std::u16string_view digits) {
    return u"character " + Mark(c) + u"with octal code " + std::u16string(digits);
  }
  static std::u16string ControlNote(char16_t letter) {
    return u"control character Ctrl+" + std::u16string(1, letter);
  }
  static std::u16string NamedNote(char16_t letter) {
    // NamedNote and NamedValue cover the same eight letters; any other letter gives an empty note
    // and the value 0.
    switch (letter) {
      case 't': return u"tab character";
      case 'n': return u"line feed character";
      case 'r': return u"carriage return character";
      case 'f': return u"form feed character";
      case 'v': return u"vertical tab character";
      case 'a': return u"bell character";
      case 'e': return u"escape character";
      case 'b': return u"backspace character";
      default: return u"";
    }
  }
  static char32_t NamedValue(char16_t letter) {
    switch (letter) {
      case 't': return 9;
      case 'n': return 10;
      case 'r': return 13;
      case 'f': return 12;
      case 'v': return 11;
      case 'a': return 7;
      case 'e': return 27;
      case 'b': return 8;
      default: return 0;
    }
  }
  PatternNode Named(char16_t letter) {
    // Named always takes two units, so it suits only one-letter escapes such as \t.
    return Char(2, NamedValue(letter), NamedNote(letter));
  }
  // An octal char from the digits at [k, k+n); `null_note` gives NUL its own note.
  PatternNode Octal(std::size_t k, std::size_t n, bool null_note) {
    // A value above kMaxCodePoint becomes the replacement character, with a note naming 0xFFFD but
    // quoting the digits as written. Digits "101" at k give 'A' and a length of k+3.
    const std::uint32_t value = OctalValueOf(k, n);
    const std::u16string digits = Text(k, k + n);
    if (value > kMaxCodePoint) return Char(k + n, kReplacementCharacter, OctalNote(0xFFFD, digits));
    if (value == 0 && null_note) return Char(k + n, 0, u"null character");
    return Char(k + n, value, OctalNote(value, digits));
  }
  bool IsLetterIn(std::u16string_view list) const {
    // The letter test comes first, so only an ASCII letter found in `list` counts.
    return IsAsciiLetter(C(1)) && list.find(static_cast<char16_t>(C(1))) != std::u16string_view::npos;
  }
  // `{m}` or `{m,n}` right at k: \N followed by a quantifier is \N repeated.
  bool QuantifierFormAt(std::size_t k) const {
    // With k at the '{', "{2,3}" passes as digits, comma, digits, close. "{2,}" passes too, since
    // the second run may be empty. "{,3}" fails because the first run must not be empty.
    if (C(k) != '{') return false;
    std::size_t i = k + 1;
    const std::size_t digits = DigitRun(i);
    if (digits == 0) return false;
    i += digits;
    if (C(i) == '}') return true;
    if (C(i) != ',') return false;
    ++i;
    i += DigitRun(i);
    return C(i) == '}';
  }

  std::optional<PatternNode> Generic();
  std::optional<PatternNode> Shared();
  std::optional<PatternNode> Go();
  std::optional<PatternNode> Rust();
  std::optional<PatternNode> Python();
  std::optional<PatternNode> Ruby();
  std::optional<PatternNode> Perl();
  std::optional<PatternNode> Swift();
  std::optional<PatternNode> Dotnet();
  std::optional<PatternNode> Java();
  std::optional<PatternNode> Icu();
};

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_ESCAPE_READER_H_
