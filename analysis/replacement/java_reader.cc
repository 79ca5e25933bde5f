// java.util.regex's Matcher.appendReplacement, which ICU's
// appendReplacement follows: `\c` makes c literal, `$N` takes digits while the
// number is still a group, `${name}`; Java refuses any other `$` and a
// reference to a group that does not exist.

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {

std::vector<ReplacementToken> ReadJava(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  // Reads the template in one forward pass, one token per piece. A malformed piece becomes an
  // Invalid token carrying Java's complaint, and reading goes on after it; only an unclosed `${`
  // consumes the rest of the template.
  const std::int64_t count = GroupCount(groups);
  std::size_t i = 0;
  while (i < t.size()) {
    const char16_t c = t[i];
    if (c == u'\\') {
      if (i + 1 >= t.size()) {
        out.Invalid(i, i + 1, u"A backslash at the end escapes nothing: Java refuses it");
        ++i;
        continue;
      }
      std::size_t units = 1;
      // CodePointAt only reports how many UTF-16 units the escaped character spans, so a surrogate
      // pair after the backslash stays whole in the literal.
      CodePointAt(t, i + 1, &units);
      out.Add(TokenKind::kEscaped, i, i + 1 + units).value = std::u16string(t.substr(i + 1, units));
      i += 1 + units;
      continue;
    }
    if (c != u'$') {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    // 0 stands for "no next unit". It matches none of the cases below, so a trailing `$` falls to
    // the final error.
    const char16_t d = i + 1 < t.size() ? t[i + 1] : 0;
    if (d == u'{') {
      // The name is everything up to the first `}`. It is only looked up, never checked for
      // allowed characters, so any text that names no group is refused.
      const std::size_t close = FindUnit(t, u'}', i + 2);
      if (close == std::u16string_view::npos) {
        out.Invalid(i, t.size(), u"A “${” without its “}”: Java refuses the replacement");
        i = t.size();
        continue;
      }
      const std::u16string_view name = t.substr(i + 2, close - i - 2);
      if (const tree::GroupEntry* group = GroupByName(groups, name)) {
        out.GroupOrMissing(i, close + 1, group, true, name);
      } else {
        out.Invalid(i, close + 1, u"There is no group named " + Quoted(name) + u": Java refuses the replacement");
      }
      i = close + 1;
      continue;
    }
    if (IsDigit(d)) {
      // The first digit is always taken, and each further digit only while the number stays within
      // count. With 12 groups, `$123` reads 1, then 12, then stops because 123 > 12, giving group
      // 12 followed by a plain "3". With 3 groups, `$5` stays 5 and is refused.
      std::int64_t number = d - u'0';
      std::size_t end = i + 2;
      while (end < t.size() && IsDigit(t[end])) {
        const std::int64_t longer = number * 10 + (t[end] - u'0');
        if (longer > count) break;
        number = longer;
        ++end;
      }
      // `$05` grows to 5 when 5 <= count, so a zero reaches here only when no following digit
      // fits.
      if (number == 0) {
        out.Add(TokenKind::kMatch, i, end);
      } else if (const tree::GroupEntry* group = GroupByNumber(groups, number)) {
        out.GroupOrMissing(i, end, group, false, t.substr(i + 1, end - i - 1));
      } else {
        out.Invalid(i, end,
                    u"There is no group " + std::u16string(t.substr(i + 1, end - i - 1)) +
                        u": Java refuses the replacement");
      }
      i = end;
      continue;
    }
    out.Invalid(i, i + 1, u"A $ must start a group reference ($1, ${name}); write \\$ for a dollar sign");
    ++i;
  }
  return out.Finish();
}

}  // namespace qx::replacement
