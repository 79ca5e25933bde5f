// Lua's string.gsub replacement string: `%0` to `%9` and `%%`. `%1` stands
// for the whole match when the pattern has no captures; any other `%` is an
// error in Lua ("invalid use of '%' in replacement string").

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {

std::vector<ReplacementToken> ReadLua(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  const std::int64_t captures = GroupCount(groups);
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'%') {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    if (i + 1 >= t.size()) {
      out.Add(TokenKind::kInvalid, i, i + 1).ref = u"";
      ++i;
      continue;
    }
    const char16_t e = t[i + 1];
    if (e == u'%') {
      out.Add(TokenKind::kPercent, i, i + 2);
    } else if (e == u'0' || (e == u'1' && captures == 0)) {
      out.Add(TokenKind::kMatch, i, i + 2);
    } else if (e >= u'1' && e <= u'9' && e - u'0' <= captures) {
      const std::int64_t number = e - u'0';
      const tree::GroupEntry* group = GroupByNumber(groups, number);
      const tree::GroupEntry position{number, std::nullopt};
      out.GroupOrMissing(i, i + 2, group != nullptr ? group : &position, false, t.substr(i + 1, 1));
    } else {
      std::size_t units = 1;
      CodePointAt(t, i + 1, &units);
      out.Add(TokenKind::kInvalid, i, i + 1 + units).ref = std::u16string(t.substr(i + 1, units));
      i += 1 + units;
      continue;
    }
    i += 2;
  }
  return out.Finish();
}

}  // namespace qx::replacement
