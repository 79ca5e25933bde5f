// Python's re template (re._parser.parse_template): `\g<…>`, `\1` to `\99`,
// octal and character escapes. Python always reads them; a reference to a
// group that does not exist, or an unknown letter escape, makes Python refuse
// the template.

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {
namespace {

// The error for a numbered reference, either `\g<n>` or `\n`, to a group that does not exist.
std::u16string NoGroup(std::u16string_view number) {
  return u"There is no group " + std::u16string(number) + u": Python reports an error";
}

// A reference to group `number` (written `ref`) over t[start, end).
void NumberReference(TokenList& out, std::size_t start, std::size_t end, std::u16string_view ref,
                     const Groups& groups) {
  // Group 0 is the whole match. A missing group is an invalid token here rather than a missing
  // reference, because Python refuses the template.
  const std::int64_t number = DecimalValue(ref);
  if (number == 0) {
    out.Add(TokenKind::kMatch, start, end);
  } else if (const tree::GroupEntry* group = GroupByNumber(groups, number)) {
    out.GroupOrMissing(start, end, group, false, ref);
  } else {
    out.Invalid(start, end, NoGroup(ref));
  }
}

// Empty text gives false, so `\g<>` falls through to the "isn't a group name" error.
bool AllDigits(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
  }
  return !text.empty();
}

}  // namespace

// Every backslash is consumed together with what follows it; any other unit is plain text.
std::vector<ReplacementToken> ReadPython(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  NextUnit next_gt(u'>');
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'\\') {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    if (i + 1 >= t.size()) {
      out.Invalid(i, i + 1, u"A backslash at the end escapes nothing: Python reports an error");
      ++i;
      continue;
    }
    const char16_t e = t[i + 1];
    // `close` is only looked for when a `<` follows. Without one, only `\g` is marked invalid; an
    // unclosed `<` marks everything through the end.
    if (e == u'g') {
      const std::size_t close = i + 2 < t.size() && t[i + 2] == u'<' ? next_gt.Find(t, i + 3)
                                                                       : std::u16string_view::npos;
      if (close == std::u16string_view::npos) {
        const bool opened = i + 2 < t.size() && t[i + 2] == u'<';
        const std::size_t end = opened ? t.size() : i + 2;
        out.Invalid(i, end, opened ? u"Missing “>” after \\g<name: Python reports an error"
                                   : u"Missing “<” after \\g: Python reports an error");
        i = end;
        continue;
      }
      const std::u16string_view ref = t.substr(i + 3, close - i - 3);
      // Numbers may have any length, as in `\g<12>`. A name must be a single run of name
      // characters, so `\g<a-b>` is rejected.
      if (AllDigits(ref)) {
        NumberReference(out, i, close + 1, ref, groups);
      } else if (!ref.empty() && NameEnd(ref, 0) == ref.size()) {
        if (const tree::GroupEntry* group = GroupByName(groups, ref)) {
          out.GroupOrMissing(i, close + 1, group, true, ref);
        } else {
          out.Invalid(i, close + 1,
                      u"There is no group named " + Quoted(ref) + u": Python reports an error");
        }
      } else {
        out.Invalid(i, close + 1,
                    Quoted(ref) + u" isn’t a group name or number: Python reports an error");
      }
      i = close + 1;
      continue;
    }
    // `\0` plus up to two octal digits: `\0` is the null character and `\012` is 10.
    if (e == u'0') {
      std::size_t end = i + 2;
      while (end < t.size() && end < i + 4 && IsOctal(t[end])) ++end;
      const std::u16string_view digits = t.substr(i + 1, end - i - 1);
      char32_t value = 0;
      for (char16_t d : digits) value = value * 8 + (d - u'0');
      out.Escape(i, end, CodePointText(value),
                 end == i + 2 ? u"null character" : u"character with octal code " + std::u16string(digits));
      i = end;
      continue;
    }
    if (IsDigit(e)) {
      // Three octal digits with a non-zero first one: `\101` is 65, and `\400` (256 > 0377) is
      // invalid.
      if (i + 3 < t.size() && IsOctal(e) && IsOctal(t[i + 2]) && IsOctal(t[i + 3])) {
        const std::u16string_view digits = t.substr(i + 1, 3);
        const char32_t value = (e - u'0') * 64 + (t[i + 2] - u'0') * 8 + (t[i + 3] - u'0');
        if (value > 0377) {
          out.Invalid(i, i + 4,
                      u"The octal escape \\" + std::u16string(digits) +
                          u" is above \\377: Python reports an error");
        } else {
          out.Escape(i, i + 4, CodePointText(value), u"character with octal code " + std::u16string(digits));
        }
        i += 4;
        continue;
      }
      // Otherwise one or two decimal digits form a group reference: `\129` is group 12 followed by
      // a plain `9`, and `\1a` is group 1.
      const std::size_t end = i + 2 < t.size() && IsDigit(t[i + 2]) ? i + 3 : i + 2;
      NumberReference(out, i, end, t.substr(i + 1, end - i - 1), groups);
      i = end;
      continue;
    }
    struct Named {
      char16_t letter;
      char16_t value;
      std::u16string_view name;
    };
    // The letter escapes Python accepts in a template; `\b` here means backspace.
    static constexpr Named kNamed[] = {
        {u'a', u'\a', u"bell character"}, {u'b', u'\b', u"backspace"},      {u'f', u'\f', u"form feed"},
        {u'n', u'\n', u"line feed"},      {u'r', u'\r', u"carriage return"}, {u't', u'\t', u"tab"},
        {u'v', u'\v', u"vertical tab"},   {u'\\', u'\\', u"backslash"},
    };
    bool done = false;
    for (const Named& named : kNamed) {
      if (named.letter == e) {
        out.Escape(i, i + 2, std::u16string(1, named.value), std::u16string(named.name));
        done = true;
        break;
      }
    }
    if (done) {
      i += 2;
    } else if ((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z')) {
      out.Invalid(i, i + 2,
                  u"Bad escape \\" + std::u16string(1, e) + u": Python doesn’t know it in a replacement");
      i += 2;
    } else {
      // Any other non-letter, such as `\&`, stays as plain text together with its backslash,
      // taking a whole code point.
      std::size_t units = 1;
      CodePointAt(t, i + 1, &units);
      out.Plain(i, i + 1 + units);
      i += 1 + units;
    }
  }
  return out.Finish();
}

}  // namespace qx::replacement
