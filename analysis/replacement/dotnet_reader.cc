// .NET's substitutions (Regex.Replace): `$$`, `$&`, `` $` ``, `$'`, `$+`,
// `$_`, `${name}`, `${N}` and `$N`. A `$` that starts no substitution is
// literal, and so is a reference to a group that does not exist: .NET
// inserts it as written.
//
// `$N` takes every digit: .NET (outside RegexOptions.ECMAScript) reads `$12`
// as group 12 or, without one, as the text "$12"; it does not fall back to
// group 1 and the text "2".

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {
namespace {

bool AllDigits(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
  }
  return !text.empty();
}

}  // namespace

std::vector<ReplacementToken> ReadDotnet(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  NextUnit next_brace(u'}');
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'$' || i + 1 >= t.size()) {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    const char16_t d = t[i + 1];
    const auto simple = [&](TokenKind kind) {
      out.Add(kind, i, i + 2);
      i += 2;
    };
    switch (d) {
      case u'$': simple(TokenKind::kDollar); continue;
      case u'&': simple(TokenKind::kMatch); continue;
      case u'`': simple(TokenKind::kBefore); continue;
      case u'\'': simple(TokenKind::kAfter); continue;
      case u'+': simple(TokenKind::kLast); continue;
      case u'_': simple(TokenKind::kInput); continue;
      default: break;
    }
    if (d == u'{') {
      const std::size_t close = next_brace.Find(t, i + 2);
      const std::u16string_view content =
          close == std::u16string_view::npos ? std::u16string_view() : t.substr(i + 2, close - i - 2);
      const bool number = AllDigits(content);
      if (content.empty() || (!number && NameEnd(content, 0) != content.size())) {
        out.Plain(i, i + 1);
        ++i;
        continue;
      }
      const std::u16string_view whole = t.substr(i, close + 1 - i);
      if (number && DecimalValue(content) == 0) {
        out.Add(TokenKind::kMatch, i, close + 1);
      } else {
        const tree::GroupEntry* group =
            number ? GroupByNumber(groups, DecimalValue(content)) : GroupByName(groups, content);
        out.GroupOrMissing(i, close + 1, group, !number, whole);
      }
      i = close + 1;
      continue;
    }
    if (IsDigit(d)) {
      std::size_t end = i + 1;
      while (end < t.size() && IsDigit(t[end])) ++end;
      const std::int64_t number = DecimalValue(t.substr(i + 1, end - i - 1));
      if (number == 0) {
        out.Add(TokenKind::kMatch, i, end);
      } else {
        out.GroupOrMissing(i, end, GroupByNumber(groups, number), false, t.substr(i, end - i));
      }
      i = end;
      continue;
    }
    out.Plain(i, i + 1);
    ++i;
  }
  return out.Finish();
}

}  // namespace qx::replacement
