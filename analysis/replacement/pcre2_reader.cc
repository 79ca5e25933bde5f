// PCRE2's replacement, as pcre2_substitute reads it; with the escapes switch
// on, its extended syntax (PCRE2_SUBSTITUTE_EXTENDED): backslash escapes, case
// changes and the conditional `${N:+set:unset}`.

#include "analysis/replacement/reader_support.h"
#include "base/utf16.h"

namespace qx::replacement {
namespace {

// Shared by every `$` that starts no reference, including a `$*` not followed by MARK.
constexpr std::u16string_view kLoneDollar = u"A lone “$”: write $$ for a dollar sign";

// Holds one cursor i_ over t_. Each handler starts at i_ and leaves i_ just after what it
// consumed, adding its tokens to out_, which Read finishes once at the end.
class Pcre2Reader {
 public:
  Pcre2Reader(std::u16string_view t, const Groups& groups, bool extended)
      : t_(t), groups_(groups), extended_(extended), out_(t) {}

  std::vector<ReplacementToken> Read() {
    while (i_ < t_.size()) {
      const char16_t c = t_[i_];
      if (c == u'$') {
        // Dollar returns false only for an unclosed `${`, whose Invalid token already covers the
        // rest of the template.
        if (!Dollar()) break;
      } else if (c == u'\\' && extended_) {
        Backslash();
      } else {
        out_.Plain(i_, i_ + 1);
        ++i_;
      }
    }
    return out_.Finish();
  }

 private:
  // A reference by number (digits) or by name over t[start, end): the whole
  // match, a group, or `unknown`. False when `ref` is neither.
  bool Reference(std::size_t start, std::size_t end, std::u16string_view ref, bool by_name) {
    // Empty text is never a reference. Digits go by number, so "12" is never looked up as a name.
    // Other text must consist entirely of name characters, so "a-b" returns false and the caller
    // reports it. A well-formed reference to an absent group becomes a kUnknown token, not an
    // Invalid one.
    if (ref.empty()) return false;
    const tree::GroupEntry* group = nullptr;
    if (IsAllDigits(ref)) {
      const std::int64_t number = DecimalValue(ref);
      if (number == 0) {
        out_.Add(TokenKind::kMatch, start, end);
        return true;
      }
      group = GroupByNumber(groups_, number);
    } else if (NameEnd(ref, 0) == ref.size()) {
      group = GroupByName(groups_, ref);
    } else {
      return false;
    }
    if (group == nullptr) {
      out_.Add(TokenKind::kUnknown, start, end).ref = std::u16string(ref);
    } else {
      out_.GroupOrMissing(start, end, group, by_name, ref);
    }
    return true;
  }

  static bool IsAllDigits(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t c : text) {
      if (!IsDigit(c)) return false;
    }
    return true;
  }

  void LoneDollar() {
    out_.Invalid(i_, i_ + 1, std::u16string(kLoneDollar));
    ++i_;
  }

  // Returns false when reading stops (an unclosed `${`).
  bool Dollar() {
    const std::size_t at = i_;
    if (at + 1 >= t_.size()) {
      LoneDollar();
      return true;
    }
    const char16_t d = t_[at + 1];
    const auto simple = [&](TokenKind kind, std::size_t length) {
      out_.Add(kind, at, at + length);
      i_ = at + length;
      return true;
    };
    switch (d) {
      case u'$': return simple(TokenKind::kDollar, 2);
      case u'&': return simple(TokenKind::kMatch, 2);
      case u'`': return simple(TokenKind::kBefore, 2);
      case u'\'': return simple(TokenKind::kAfter, 2);
      case u'_': return simple(TokenKind::kInput, 2);
      case u'+': return simple(TokenKind::kHighest, 2);
      case u'*':
        // substr clamps at the end, so a short tail such as `$*MA` simply fails the comparison.
        if (t_.substr(at + 1, 5) == u"*MARK") return simple(TokenKind::kMark, 6);
        LoneDollar();
        return true;
      case u'{': return Braced();
      default: break;
    }
    if (IsDigit(d)) {
      // Unlike Java, every following digit is taken whatever the group count: `$123` always refers
      // to group 123. Reference cannot fail here because the digit run is never empty.
      std::size_t end = at + 1;
      while (end < t_.size() && IsDigit(t_[end])) ++end;
      Reference(at, end, t_.substr(at + 1, end - at - 1), false);
      i_ = end;
      return true;
    }
    if (d == u'<') {
      AngleReference(at, at + 2);
      return true;
    }
    // Since d is not a digit here, a `$name` starts with a non-digit name character and takes the
    // longest run of them.
    const std::size_t name_end = NameEnd(t_, at + 1);
    if (name_end > at + 1) {
      Reference(at, name_end, t_.substr(at + 1, name_end - at - 1), true);
      i_ = name_end;
      return true;
    }
    LoneDollar();
    return true;
  }

  // `$<ref>` or `\g<ref>`, the `<` just before `inside`.
  void AngleReference(std::size_t at, std::size_t inside) {
    // If nothing from `inside` to the first `>` forms a reference, only the `$` or `\g` is
    // reported. Reading then resumes right after it, and the remaining characters are read again
    // as ordinary text.
    const std::size_t close = next_gt_.Find(t_, inside);
    if (close != std::u16string_view::npos &&
        Reference(at, close + 1, t_.substr(inside, close - inside), true)) {
      i_ = close + 1;
      return;
    }
    // The unit at `at` tells the two callers apart: `$<` from Dollar, `\g<` from Backslash.
    if (t_[at] == u'$') {
      LoneDollar();
    } else {
      out_.Invalid(at, at + 2, u"“\\g” isn’t an escape PCRE2 knows in a replacement");
      i_ = at + 2;
    }
  }

  // The `}` that closes the `{` at `open`, counting nested braces and
  // skipping backslash escapes; npos when none does.
  std::size_t ClosingBrace(std::size_t open) const {
    // `open` must be the `{` itself, which raises depth to 1. For `${1:+a{b}c}` depth goes 1, 2,
    // 1, 0, so the last `}` is returned. A backslash skips the next unit, so `\}` never closes.
    std::size_t depth = 0;
    for (std::size_t k = open; k < t_.size(); ++k) {
      if (t_[k] == u'\\') {
        ++k;
      } else if (t_[k] == u'{') {
        ++depth;
      } else if (t_[k] == u'}' && --depth == 0) {
        return k;
      }
    }
    return std::u16string_view::npos;
  }

  // The first `:` of `text` outside braces, or npos.
  static std::size_t TopLevelColon(std::u16string_view text) {
    std::size_t depth = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == u'\\') {
        ++k;
      } else if (text[k] == u'{') {
        ++depth;
      } else if (text[k] == u'}' && depth > 0) {
        --depth;
      } else if (text[k] == u':' && depth == 0) {
        return k;
      }
    }
    return std::u16string_view::npos;
  }

  bool Braced() {
    const std::size_t at = i_;
    const std::size_t close = ClosingBrace(at + 1);
    if (close == std::u16string_view::npos) {
      out_.Invalid(at, t_.size(), u"No closing “}”");
      i_ = t_.size();
      return false;
    }
    const std::u16string_view content = t_.substr(at + 2, close - at - 2);
    // i_ moves past the `}` before any token is added, so every branch below resumes after the
    // braces.
    i_ = close + 1;
    if (content == u"*MARK") {
      out_.Add(TokenKind::kMark, at, close + 1);
      return true;
    }
    // A conditional is tried only in extended mode. Without it, `${1:-x}` fails Reference because
    // `:` is not a name character, and it is reported as Invalid.
    if (extended_ && Conditional(at, close + 1, content)) return true;
    if (!Reference(at, close + 1, content, !IsAllDigits(content))) {
      out_.Invalid(at, close + 1, Quoted(t_.substr(at, close + 1 - at)) + u" isn’t a group reference");
    }
    return true;
  }

  // Takes the form ref ":" sign rest. For `${2:+yes:no}` the colon is at 1, ref is "2" and rest is
  // "yes:no"; the colon in rest splits it into set "yes" and unset "no". With `-`, all of rest is
  // the unset text. Returns false when the content has another shape, so Braced treats it as a
  // plain reference.
  bool Conditional(std::size_t start, std::size_t end, std::u16string_view content) {
    const std::size_t colon = TopLevelColon(content);
    // A colon in the last position leaves no sign character to read.
    if (colon == std::u16string_view::npos || colon + 1 >= content.size()) return false;
    const char16_t sign = content[colon + 1];
    if (sign != u'+' && sign != u'-') return false;
    const std::u16string_view ref = content.substr(0, colon);
    std::optional<tree::GroupEntry> group;
    if (IsAllDigits(ref)) {
      const std::int64_t number = DecimalValue(ref);
      if (number == 0) {
        // Group 0, the whole match, is built here because GroupByNumber is only asked for numbers
        // from 1.
        group = tree::GroupEntry{0, std::nullopt};
      } else if (const tree::GroupEntry* found = GroupByNumber(groups_, number)) {
        group = *found;
      }
    } else if (!ref.empty() && NameEnd(ref, 0) == ref.size()) {
      if (const tree::GroupEntry* found = GroupByName(groups_, ref)) group = *found;
    } else {
      return false;
    }
    if (!group) {
      out_.Add(TokenKind::kUnknown, start, end).ref = std::u16string(ref);
      return true;
    }
    ReplacementToken& token = out_.Add(TokenKind::kConditional, start, end);
    token.group = *group;
    const std::u16string_view rest = content.substr(colon + 2);
    if (sign == u'-') {
      token.unset = std::u16string(rest);
      return true;
    }
    const std::size_t split = TopLevelColon(rest);
    token.set = std::u16string(rest.substr(0, split));
    // `${1:+yes}` has no second colon, so its unset text is empty.
    token.unset = split == std::u16string_view::npos ? u"" : std::u16string(rest.substr(split + 1));
    return true;
  }

  // Reached only in extended mode. It consumes at least the backslash and one code point, or the
  // lone trailing backslash.
  void Backslash() {
    const std::size_t at = i_;
    if (at + 1 >= t_.size()) {
      out_.Invalid(at, at + 1, u"A backslash at the end escapes nothing: PCRE2 refuses it");
      i_ = at + 1;
      return;
    }
    const char16_t e = t_[at + 1];
    const auto case_change = [&](CaseMode mode) {
      out_.Add(TokenKind::kCase, at, at + 2).mode = mode;
      i_ = at + 2;
    };
    const auto named = [&](char16_t value, std::u16string_view name) {
      out_.Escape(at, at + 2, std::u16string(1, value), std::u16string(name));
      i_ = at + 2;
    };
    switch (e) {
      case u'Q': {
        // Everything up to the next `\E` is literal, including `$` and backslashes; without `\E`
        // the literal runs to the end. The search is a plain find, so a `\E` inside the quoted
        // text still ends it.
        const std::size_t stop = t_.find(u"\\E", at + 2);
        const std::size_t content_end = stop == std::u16string_view::npos ? t_.size() : stop;
        const std::size_t end = stop == std::u16string_view::npos ? t_.size() : stop + 2;
        out_.AppendText(at, end, t_.substr(at + 2, content_end - at - 2));
        i_ = end;
        return;
      }
      case u'U': return case_change(CaseMode::kUpper);
      case u'L': return case_change(CaseMode::kLower);
      case u'u': return case_change(CaseMode::kUpperNext);
      case u'l': return case_change(CaseMode::kLowerNext);
      case u'E': return case_change(CaseMode::kEnd);
      case u'n': return named(u'\n', u"line feed");
      case u'r': return named(u'\r', u"carriage return");
      case u't': return named(u'\t', u"tab");
      case u'f': return named(u'\f', u"form feed");
      case u'v': return named(u'\v', u"vertical tab");
      case u'b': return named(u'\b', u"backspace");
      case u'a': return named(u'\a', u"bell character");
      case u'e': return named(u'\x1B', u"escape character");
      case u'g':
        // `\g` without a `<` falls to the unknown-letter check below.
        if (at + 2 < t_.size() && t_[at + 2] == u'<') return AngleReference(at, at + 3);
        break;
      case u'x':
      case u'o':
        if (Numeric(at, e)) return;
        break;
      default:
        if (IsOctal(e)) {
          // Takes up to three octal digits: `\101` gives 1*64+0*8+1 = 65, and `\1234` gives 83
          // followed by a plain "4".
          std::size_t end = at + 1;
          char32_t value = 0;
          while (end < t_.size() && end < at + 4 && IsOctal(t_[end])) value = value * 8 + (t_[end++] - u'0');
          out_.Escape(at, end, CodePointText(value), CharacterName(value));
          i_ = end;
          return;
        }
        break;
    }
    // Any other escaped name character except `_` is an unknown escape. Anything else, such as
    // `\\`, `\$` or punctuation, stands for itself.
    std::size_t units = 1;
    const char32_t c = CodePointAt(t_, at + 1, &units);
    if (IsNameChar(c) && c != u'_') {
      out_.Invalid(at, at + 1 + units,
                   Quoted(u"\\" + std::u16string(t_.substr(at + 1, units))) +
                       u" isn’t an escape PCRE2 knows in a replacement");
    } else {
      const std::u16string_view name = c == u'\\' ? u"backslash" : c == u'$' ? u"dollar sign" : u"quoted character";
      out_.Escape(at, at + 1 + units, std::u16string(t_.substr(at + 1, units)), std::u16string(name));
    }
    i_ = at + 1 + units;
  }

  // `\x{H…}`, `\xHH`, `\o{O…}`: the character; false when malformed or
  // beyond Unicode, which PCRE2 refuses like an unknown letter.
  bool Numeric(std::size_t at, char16_t letter) {
    // The braced form takes any number of digits but needs at least one and a closing `}`. Bare
    // `\x` takes up to two hex digits and may take none, which yields character 0. `\o` requires
    // braces.
    const bool hex = letter == u'x';
    const auto digit_ok = [&](char16_t c) { return hex ? IsHex(c) : IsOctal(c); };
    std::size_t k = at + 2;
    char32_t value = 0;
    bool beyond = false;
    const auto take = [&](char16_t c) {
      // HexDigitValue also serves the octal digits, since 0 to 7 have the same value in both
      // bases.
      value = value * (hex ? 16 : 8) + static_cast<char32_t>(HexDigitValue(c));
      if (value > kMaxCodePoint) beyond = true;
      // Once past kMaxCodePoint, the value is pinned just above it, so later digits cannot
      // overflow char32_t before the escape is refused.
      if (beyond) value = kMaxCodePoint + 1;
    };
    if (k < t_.size() && t_[k] == u'{') {
      ++k;
      const std::size_t first = k;
      while (k < t_.size() && digit_ok(t_[k])) take(t_[k++]);
      if (k == first || k >= t_.size() || t_[k] != u'}') return false;
      ++k;
    } else if (hex) {
      while (k < t_.size() && k < at + 4 && IsHex(t_[k])) take(t_[k++]);
    } else {
      return false;
    }
    if (beyond) return false;
    out_.Escape(at, k, CodePointText(value), CharacterName(value));
    i_ = k;
    return true;
  }

  // A view only: the template must outlive the reader.
  std::u16string_view t_;
  const Groups& groups_;
  bool extended_;
  TokenList out_;
  // Shared by `$<` and `\g<`, both of which search forward from the cursor.
  NextUnit next_gt_{u'>'};
  std::size_t i_ = 0;
};

}  // namespace

std::vector<ReplacementToken> ReadPcre2(std::u16string_view t, const Groups& groups, bool escapes) {
  // `escapes` switches on the extended syntax: backslash escapes, case changes and conditionals.
  return Pcre2Reader(t, groups, escapes).Read();
}

}  // namespace qx::replacement
