// Perl's replacement: the right-hand side of s///, a double-quoted string.
// Its escapes and case changes always apply; `$1`, `$&`, `$+{name}` and their
// kin refer to the match; every other `$` or `@` that Perl would interpolate
// is a variable, shown for what it is (Quilvex's Perl refuses to evaluate
// them, so nothing the user types runs).

#include "analysis/replacement/reader_support.h"
#include "base/utf16.h"

namespace qx::replacement {
namespace {

// Reported whenever a `[` or `{` opened by `$+{`, `${`, `@{`, `$#{` or a subscript never closes;
// the token then runs to the end of the template and reading stops.
constexpr std::u16string_view kMissingBracket = u"Missing right curly or square bracket";
// Reported when `$` has only whitespace after it up to the end, and also for `$ #`, where
// whitespace separates the `$` from a `#`.
constexpr std::u16string_view kFinalDollar = u"Final $ should be \\$ or $name";

// The punctuation variables Perl interpolates in a string (besides the ones
// with a meaning of their own here: `$&`, `` $` ``, `$'`, `$+`, `$#`, `$*`).
bool IsPunctuationVariable(char16_t c) {
  // Only consulted when the character directly follows the `$` (see the `k == at + 1` test in
  // Dollar); `$}` or `$ !` leave the `$` as plain text.
  return std::u16string_view(u"!\"%(),-./:;<=>?@[\\]|~^_").find(c) != std::u16string_view::npos;
}

// A single forward pass over the template: `i_` is the cursor, and each handler consumes what it
// recognises starting at `i_`, moves `i_` past it and appends tokens to `out_`. Handlers return
// false only after they have marked the rest of the template invalid and set `i_` to its end.
class PerlReader {
 public:
  PerlReader(std::u16string_view t, const Groups& groups) : t_(t), groups_(groups), out_(t) {}

  // Ordinary text is emitted one UTF-16 unit at a time; `out_.Finish()` produces the token list.
  std::vector<ReplacementToken> Read() {
    while (i_ < t_.size()) {
      const char16_t c = t_[i_];
      bool go_on = true;
      if (c == u'\\') {
        Backslash();
      } else if (c == u'$') {
        go_on = Dollar();
      } else if (c == u'@') {
        go_on = ArrayVariable();
      } else {
        out_.Plain(i_, i_ + 1);
        ++i_;
      }
      // Every false return has already moved `i_` to the end, so this break only saves the final
      // loop test.
      if (!go_on) break;
    }
    return out_.Finish();
  }

 private:
  // Returns 0 past the end, so lookahead needs no bounds checks: 0 matches none of the characters
  // the callers test for.
  char16_t At(std::size_t k) const { return k < t_.size() ? t_[k] : 0; }

  // Perl allows whitespace between `$` and what follows it, but only these four characters are
  // skipped.
  std::size_t SkipSpaces(std::size_t k) const {
    while (k < t_.size() && (t_[k] == u' ' || t_[k] == u'\t' || t_[k] == u'\n' || t_[k] == u'\r')) ++k;
    return k;
  }

  // The index just past the bracket that closes the one at `open`, counting
  // nested brackets of every kind and skipping backslash escapes; npos when
  // the template ends first.
  std::size_t PastClosing(std::size_t open) const {
    // The bracket at `open` raises `depth` to 1, and any `]` or `}` lowers it, whatever kind was
    // opened. For example, `{a[1]}` with `open` at 0 gives depths 1, 2, 1, 0 and returns 6.
    std::size_t depth = 0;
    for (std::size_t k = open; k < t_.size(); ++k) {
      const char16_t c = t_[k];
      if (c == u'\\') {
        // Skips the escaped unit, so `\}` or `\]` never closes anything.
        ++k;
      } else if (c == u'[' || c == u'{') {
        ++depth;
      } else if ((c == u']' || c == u'}') && --depth == 0) {
        return k + 1;
      }
    }
    return std::u16string_view::npos;
  }

  // A reference or variable that ends at `end`, unless a subscript follows:
  // then it is a variable through the subscript's closing bracket. Returns
  // false (and stops reading) for a subscript that never closes.
  bool Subscripted(std::size_t start, std::size_t end, bool* taken) {
    *taken = false;
    std::size_t open = end;
    // `->[` or `->{` also starts a subscript; `open` is moved onto the bracket itself.
    if (At(open) == u'-' && At(open + 1) == u'>' && (At(open + 2) == u'[' || At(open + 2) == u'{')) {
      open += 2;
    } else if (At(open) != u'[' && At(open) != u'{') {
      return true;
    }
    *taken = true;
    const std::size_t past = PastClosing(open);
    if (past == std::u16string_view::npos) {
      out_.Invalid(start, t_.size(), std::u16string(kMissingBracket));
      i_ = t_.size();
      return false;
    }
    Variable(start, past);
    return true;
  }

  void Variable(std::size_t start, std::size_t end) {
    // The name is the raw source text, including the sigil and any subscript.
    out_.Add(TokenKind::kVariable, start, end).name = std::u16string(t_.substr(start, end - start));
    i_ = end;
  }

  // Adds the reference `add` made over [start, end) unless a subscript turns
  // it into a variable.
  template <typename AddReference>
  bool Reference(std::size_t start, std::size_t end, AddReference add) {
    // When a subscript is taken, Subscripted has already emitted the variable and moved `i_`, so
    // `add` must not run.
    bool taken = false;
    if (!Subscripted(start, end, &taken)) return false;
    if (!taken) {
      add();
      i_ = end;
    }
    return true;
  }

  // `braced` is true for `${12}`, which is added without any subscript check, so `${1}[0]` gives
  // group 1 followed by plain text.
  bool GroupNumber(std::size_t start, std::size_t end, std::u16string_view digits, bool braced) {
    const std::int64_t number = DecimalValue(digits);
    const auto add = [&] {
      // Covers both `$0` and `${0}`.
      if (number == 0) {
        Variable(start, end);  // `$0`, the program's name
      } else {
        // GroupByNumber may find nothing; GroupOrMissing receives that result as it is, together
        // with the digits as written.
        out_.GroupOrMissing(start, end, GroupByNumber(groups_, number), false, digits);
      }
    };
    if (braced) {
      add();
      i_ = end;
      return true;
    }
    return Reference(start, end, add);
  }

  // Returns false when reading stops.
  bool Dollar() {
    // `at` stays on the `$` for the whole method; the `at + n` offsets below are measured from it.
    const std::size_t at = i_;
    const char16_t d = At(at + 1);
    // Forms that take the character right after the `$`.
    if (d == u'0' && IsDigit(At(at + 2))) {
      std::size_t end = at + 2;
      while (IsDigit(At(end))) ++end;
      out_.Invalid(at, end, u"Numeric variables with more than one digit may not start with 0");
      i_ = end;
      return true;
    }
    switch (d) {
      case u'&': return Reference(at, at + 2, [&] { out_.Add(TokenKind::kMatch, at, at + 2); });
      case u'`': return Reference(at, at + 2, [&] { out_.Add(TokenKind::kBefore, at, at + 2); });
      case u'\'':
        // A name right after `$'` makes the whole run a variable, because `'` reads as a package
        // separator; `$'abc` is one variable over 5 units.
        if (IsNameChar(At(at + 2))) {
          Variable(at, NameEnd(t_, at + 2));
          return true;
        }
        return Reference(at, at + 2, [&] { out_.Add(TokenKind::kAfter, at, at + 2); });
      case u'+':
        // `$+{name}`: `close` is the brace that `next_brace_` finds, and the text between the
        // braces is taken as the name without any checks.
        if (At(at + 2) == u'{') {
          const std::size_t close = next_brace_.Find(t_, at + 3);
          if (close == std::u16string_view::npos) {
            out_.Invalid(at, t_.size(), std::u16string(kMissingBracket));
            i_ = t_.size();
            return false;
          }
          const std::u16string_view name = t_.substr(at + 3, close - at - 3);
          return Reference(at, close + 1, [&] {
            const tree::GroupEntry* first = GroupByName(groups_, name);
            ReplacementToken& token = out_.GroupOrMissing(at, close + 1, first, true, name);
            if (first == nullptr) return;
            // Further groups that share the name are collected in `others`, skipping the one
            // already attached as `first`.
            for (const tree::GroupEntry& group : groups_) {
              if (&group != first && group.name && *group.name == name) token.others.push_back(group);
            }
          });
        }
        return Reference(at, at + 2, [&] { out_.Add(TokenKind::kLast, at, at + 2); });
      case u'^':
        // `$^N` counts only when no name character follows; `$^NAME` falls through to the
        // control-variable form below.
        if (At(at + 2) == u'N' && !IsNameChar(At(at + 3))) {
          return Reference(at, at + 3, [&] { out_.Add(TokenKind::kClosed, at, at + 3); });
        }
        break;
      default:
        break;
    }
    // Every form from here on may have whitespace between `$` and its body; `k` is the first
    // character that is not whitespace.
    const std::size_t k = SkipSpaces(at + 1);
    const char16_t e = At(k);
    if (k >= t_.size()) {
      out_.Invalid(at, t_.size(), std::u16string(kFinalDollar));
      i_ = t_.size();
      return false;
    }
    // `$12` or `$ 12` is read as a group number, with a possible subscript after it.
    if (IsDigit(e)) {
      std::size_t end = k;
      while (IsDigit(At(end))) ++end;
      return GroupNumber(at, end, t_.substr(k, end - k), false);
    }
    if (e == u'{') return Braced(at, k);
    if (e == u'#') {
      // `$ #` (whitespace before the `#`) is invalid through the `#`.
      if (k > at + 1) {
        out_.Invalid(at, k + 1, std::u16string(kFinalDollar));
        i_ = k + 1;
        return true;
      }
      // `$#{expr}` becomes a variable through its matching brace.
      if (At(k + 1) == u'{') {
        const std::size_t past = PastClosing(k + 1);
        if (past == std::u16string_view::npos) {
          out_.Invalid(at, t_.size(), std::u16string(kMissingBracket));
          i_ = t_.size();
          return false;
        }
        Variable(at, past);
        return true;
      }
      if (IsNameStart(At(k + 1))) {
        Variable(at, NameEnd(t_, k + 1));
        return true;
      }
      out_.Invalid(at, k + 1, u"$# is no longer supported as of Perl 5.30");
      i_ = k + 1;
      return true;
    }
    if (e == u'*') {
      out_.Invalid(at, k + 1, u"$* is no longer supported as of Perl 5.30");
      i_ = k + 1;
      return true;
    }
    // Examples: `$$x` ends after `x`, `$$12` after the digits, and a bare `$$` gives `end ==
    // after`, a 2-unit variable.
    if (e == u'$') {
      // `$$name`, `$$1`: a dereference; `$$` alone, the process id.
      const std::size_t after = k + 1;
      std::size_t end = IsNameStart(At(after)) ? PackageNameEnd(after) : after;
      if (end == after && IsDigit(At(after))) {
        while (IsDigit(At(end))) ++end;
      }
      return VariableWithSubscript(at, end);
    }
    // `$^W` and the like: exactly one capital letter or `_` after the `^`.
    if (e == u'^' && ((At(k + 1) >= u'A' && At(k + 1) <= u'Z') || At(k + 1) == u'_')) {
      return VariableWithSubscript(at, k + 2);
    }
    if (IsNameStart(e) || (e == u':' && At(k + 1) == u':')) {
      return VariableWithSubscript(at, PackageNameEnd(k));
    }
    // Anything else, such as `$}`, leaves a plain `$` and continues at the next unit.
    if (k == at + 1 && IsPunctuationVariable(e)) return VariableWithSubscript(at, k + 1);
    out_.Plain(at, at + 1);
    i_ = at + 1;
    return true;
  }

  // Same as Reference, except that the unsubscripted form is itself a variable.
  bool VariableWithSubscript(std::size_t start, std::size_t end) {
    bool taken = false;
    if (!Subscripted(start, end, &taken)) return false;
    if (!taken) Variable(start, end);
    return true;
  }

  // A name with `::` or `'` package parts, as Perl reads one in a string: a
  // `::` always belongs to the name (`$::x` is `$main::x`, `$x::` and the
  // `$a::` of `$a::$b` are variables of their own, `$::1` is a name too); a
  // `'` only before a name.
  std::size_t PackageNameEnd(std::size_t from) const {
    // Example: from `a` in `a::b'c x`, this takes `a`, `::`, `b`, `'` (because `c` follows) and
    // `c`, and stops at the space. A leading `'` is never taken (`end > from`).
    std::size_t end = from;
    while (true) {
      if (IsNameChar(At(end))) {
        end = NameEnd(t_, end);
      } else if (At(end) == u':' && At(end + 1) == u':') {
        end += 2;
      } else if (end > from && At(end) == u'\'' && IsNameStart(At(end + 1))) {
        end += 1;
      } else {
        return end;
      }
    }
  }

  // `${…}` (the `{` at `open`).
  bool Braced(std::size_t at, std::size_t open) {
    const std::size_t past = PastClosing(open);
    if (past == std::u16string_view::npos) {
      out_.Invalid(at, t_.size(), std::u16string(kMissingBracket));
      i_ = t_.size();
      return false;
    }
    // Leading whitespace of all four kinds is trimmed, but only trailing spaces, so `${ 12 }` has
    // `inner` equal to `12`.
    const std::size_t inner_start = SkipSpaces(open + 1);
    std::size_t inner_end = past - 1;
    while (inner_end > inner_start && t_[inner_end - 1] == u' ') --inner_end;
    const std::u16string_view inner = t_.substr(inner_start, inner_end - inner_start);
    // True only for a non-empty body made entirely of digits; `${}` becomes a variable.
    bool digits = !inner.empty();
    for (char16_t c : inner) digits = digits && IsDigit(c);
    // `${012}` is invalid, just like `$012`.
    if (digits && inner.size() > 1 && inner[0] == u'0') {
      out_.Invalid(at, past, u"Numeric variables with more than one digit may not start with 0");
      i_ = past;
      return true;
    }
    if (digits) return GroupNumber(at, past, inner, true);
    // `${name}`, `${^Name}`, or a block Perl would run: all variables here.
    Variable(at, past);
    return true;
  }

  // `@name`, `@{…}`, `@-`, `@+`; any other `@` is literal.
  bool ArrayVariable() {
    // Unlike Dollar, no whitespace is skipped after `@`.
    const std::size_t at = i_;
    const char16_t d = At(at + 1);
    if (d == u'-' || d == u'+') return VariableWithSubscript(at, at + 2);
    if (d == u'{') {
      const std::size_t past = PastClosing(at + 1);
      if (past == std::u16string_view::npos) {
        out_.Invalid(at, t_.size(), std::u16string(kMissingBracket));
        i_ = t_.size();
        return false;
      }
      Variable(at, past);
      return true;
    }
    if (IsNameStart(d) || (d == u':' && At(at + 2) == u':')) {
      // An `@` followed by a name is always a variable, so `a@b` contains the variable `@b`.
      return VariableWithSubscript(at, PackageNameEnd(at + 1));
    }
    // For example, `@ ` or `@!` stays literal.
    out_.Plain(at, at + 1);
    i_ = at + 1;
    return true;
  }

  void Character(std::size_t start, std::size_t end, char32_t value) {
    // DigitsValue saturates to `kMaxCodePoint + 1`, so oversized braced values are caught here.
    if (value > kMaxCodePoint) {
      out_.Invalid(start, end, u"A character beyond Unicode");
    } else {
      out_.Escape(start, end, CodePointText(value), u"character");
    }
    i_ = end;
  }

  void Backslash() {
    const std::size_t at = i_;
    // A trailing backslash is kept as plain text.
    if (at + 1 >= t_.size()) {
      out_.Plain(at, at + 1);
      i_ = at + 1;
      return;
    }
    const char16_t e = t_[at + 1];
    const auto named = [&](char16_t value, std::u16string_view name) {
      out_.Escape(at, at + 2, std::u16string(1, value), std::u16string(name));
      i_ = at + 2;
    };
    const auto case_change = [&](CaseMode mode) {
      out_.Add(TokenKind::kCase, at, at + 2).mode = mode;
      i_ = at + 2;
    };
    // `\1` to `\9` refer to a group only when no digit follows. `\12` is read as octal below, with
    // the value 10.
    if (e >= u'1' && e <= u'9' && !IsDigit(At(at + 2))) {
      out_.GroupOrMissing(at, at + 2, GroupByNumber(groups_, e - u'0'), false, t_.substr(at + 1, 1));
      i_ = at + 2;
      return;
    }
    // A `\0` always starts an octal escape, taking at most three digits in all: `\101` is 1·64 +
    // 0·8 + 1 = 65.
    if (IsOctal(e)) {
      // `\0` and up to two more octal digits; `\1`–`\7` with one or two more.
      std::size_t end = at + 2;
      char32_t value = e - u'0';
      while (end < at + 4 && IsOctal(At(end))) value = value * 8 + (t_[end++] - u'0');
      // For `\1`–`\7` followed by `8` or `9` (such as `\18`), no octal digit was added; the switch
      // then falls to the literal path, which gives `1`.
      if (e == u'0' || end > at + 2) {
        Character(at, end, value);
        return;
      }
    }
    switch (e) {
      case u't': return named(u'\t', u"tab");
      case u'n': return named(u'\n', u"line feed");
      case u'r': return named(u'\r', u"carriage return");
      case u'f': return named(u'\f', u"form feed");
      case u'a': return named(u'\a', u"bell character");
      case u'e': return named(u'\x1B', u"escape character");
      // Case changes become their own tokens, carrying a mode, instead of text.
      case u'u': return case_change(CaseMode::kUpperNext);
      case u'l': return case_change(CaseMode::kLowerNext);
      case u'U': return case_change(CaseMode::kUpper);
      case u'L': return case_change(CaseMode::kLower);
      case u'F': return case_change(CaseMode::kFold);
      case u'Q': return case_change(CaseMode::kQuote);
      case u'E': return case_change(CaseMode::kEnd);
      case u'x': return Hex(at);
      case u'o':
        // Without a closing brace, `\o` falls to the literal path at the end and yields `o`.
        if (At(at + 2) == u'{') {
          const std::size_t close = next_brace_.Find(t_, at + 3);
          if (close != std::u16string_view::npos) {
            return Character(at, close + 1, DigitsValue(t_.substr(at + 3, close - at - 3), 8));
          }
        }
        break;
      case u'N':
        if (At(at + 2) == u'{') {
          const std::size_t close = next_brace_.Find(t_, at + 3);
          if (close != std::u16string_view::npos) {
            const std::u16string_view body = t_.substr(at + 3, close - at - 3);
            // Only `U+` followed by hex digits is accepted; any other body is an invalid token
            // through the brace.
            if (body.substr(0, 2) == u"U+") return Character(at, close + 1, DigitsValue(body.substr(2), 16));
            out_.Invalid(at, close + 1,
                         u"Quilvex’s Perl can’t look up characters by name: write \\N{U+hhhh}");
            i_ = close + 1;
            return;
          }
        }
        break;
      case u'c':
        // Lowercase letters are raised to uppercase, then bit 64 is flipped: `\cA` is 0x41 ^ 0x40
        // = 1, and `\c?` is 0x3F ^ 0x40 = 0x7F.
        if (at + 2 < t_.size()) {
          std::size_t units = 1;
          // `units` becomes 2 for a surrogate pair, so an astral character after `\c` is consumed
          // whole.
          char32_t c = CodePointAt(t_, at + 2, &units);
          if (c >= u'a' && c <= u'z') c -= 0x20;
          const char32_t control = c ^ 64;
          std::u16string name = u"control character Ctrl+";
          AppendUtf16(name, c);
          out_.Escape(at, at + 2 + units, CodePointText(control), std::move(name));
          i_ = at + 2 + units;
          return;
        }
        break;
      default:
        break;
    }
    // Any other escaped character drops the backslash and keeps one whole code point as text: `\$`
    // gives `$`, and `\@` gives `@`.
    std::size_t units = 1;
    CodePointAt(t_, at + 1, &units);
    out_.AppendText(at, at + 1 + units, t_.substr(at + 1, units));
    i_ = at + 1 + units;
  }

  // The value of hexadecimal or octal digits, where `_` and spaces are
  // allowed and stop nothing; saturated just beyond Unicode.
  static char32_t DigitsValue(std::u16string_view digits, int base) {
    // The first character that is not a digit stops the value, for example `{1_F600}` gives
    // 0x1F600. The early return keeps `value * base` from growing past `kMaxCodePoint + 1`.
    char32_t value = 0;
    for (char16_t c : digits) {
      if (c == u'_' || c == u' ') continue;
      if (base == 16 ? !IsHex(c) : !IsOctal(c)) break;
      value = value * base + static_cast<char32_t>(HexDigitValue(c));
      if (value > kMaxCodePoint) return kMaxCodePoint + 1;
    }
    return value;
  }

  void Hex(std::size_t at) {
    // A `\x{` without a closing brace falls to the bare form, which finds no hex digit and yields
    // 0 over just `\x`.
    if (At(at + 2) == u'{') {
      const std::size_t close = next_brace_.Find(t_, at + 3);
      if (close != std::u16string_view::npos) {
        return Character(at, close + 1, DigitsValue(t_.substr(at + 3, close - at - 3), 16));
      }
    }
    // Takes at most two hex digits: `\x41` is 65, `\x4g` is 4 over 3 units, and a bare `\x` is 0
    // over 2 units.
    std::size_t end = at + 2;
    char32_t value = 0;
    while (end < at + 4 && IsHex(At(end))) value = value * 16 + static_cast<char32_t>(HexDigitValue(t_[end++]));
    Character(at, end, value);
  }

  // A view of the caller's text, so the caller's string must outlive the reader.
  std::u16string_view t_;
  const Groups& groups_;
  TokenList out_;
  // Used for every braced escape and for `$+{`, where the close is the next `}` after the opening
  // brace.
  NextUnit next_brace_{u'}'};
  // The cursor: the index of the next unread UTF-16 unit.
  std::size_t i_ = 0;
};

}  // namespace

// Each call builds a fresh reader, so no state carries over between templates.
std::vector<ReplacementToken> ReadPerl(std::u16string_view t, const Groups& groups) {
  return PerlReader(t, groups).Read();
}

}  // namespace qx::replacement
