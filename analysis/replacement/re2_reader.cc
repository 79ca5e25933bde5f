// RE2's rewrite string: `\0` to `\9` and `\\`, and nothing else after a
// backslash. With the escapes switch on, the adapter reads the shared escapes
// (\n, \t, \x41, …) itself before RE2 sees the rest.

#include "analysis/replacement/reader_support.h"
#include "base/utf16.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx::replacement {

std::vector<ReplacementToken> ReadRe2(std::u16string_view t, const Groups& groups, bool escapes) {
  TokenList out(t);
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'\\') {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    const char16_t e = i + 1 < t.size() ? t[i + 1] : 0;
    if (e == u'0') {
      out.Add(TokenKind::kMatch, i, i + 2);
      i += 2;
    } else if (e >= u'1' && e <= u'9') {
      out.GroupOrMissing(i, i + 2, GroupByNumber(groups, e - u'0'), false, t.substr(i + 1, 1));
      i += 2;
    } else if (e == u'\\') {
      out.Escape(i, i + 2, u"\\", u"backslash");
      i += 2;
    } else if (std::optional<protocol::ReplacementEscape> escape =
                   escapes ? protocol::ReadReplacementEscape(t, i) : std::nullopt) {
      out.Escape(escape->start, escape->end, std::move(escape->value), Utf8ToUtf16(escape->name));
      i = escape->end;
    } else {
      std::size_t units = 0;
      if (i + 1 < t.size()) CodePointAt(t, i + 1, &units);
      ReplacementToken& token = out.Add(TokenKind::kInvalid, i, i + 1 + units);
      token.text = std::u16string(t.substr(i, 1 + units));
      i += 1 + units;
    }
  }
  return out.Finish();
}

}  // namespace qx::replacement
