// .NET's substitutions (Regex.Replace): `$$`, `$&`, `` $` ``, `$'`, `$+`,
// `$_`, `${name}`, `${N}` and `$N`. A `$` that starts no substitution is
// literal.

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
      // The longest leading run of the digits that names a group.
      std::size_t kept = end;
      const tree::GroupEntry* group = nullptr;
      bool whole_match = false;
      for (; kept > i + 1; --kept) {
        const std::int64_t number = DecimalValue(t.substr(i + 1, kept - i - 1));
        if (number == 0) {
          whole_match = true;
          break;
        }
        if ((group = GroupByNumber(groups, number)) != nullptr) break;
      }
      if (kept == i + 1) kept = i + 2;
      if (whole_match) {
        out.Add(TokenKind::kMatch, i, kept);
      } else {
        out.GroupOrMissing(i, kept, group, false, t.substr(i, kept - i));
      }
      i = kept;
      continue;
    }
    out.Plain(i, i + 1);
    ++i;
  }
  return out.Finish();
}

}  // namespace qx::replacement
