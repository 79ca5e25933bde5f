// Emacs's replace-match: `\&`, `\1` to `\9`, `\\` and `\?`; Emacs refuses any
// other backslash. Everything else, line breaks included, is literal.

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {

// Reads left to right. Any unit that isn't a backslash is plain text, and a backslash consumes the
// character after it.
std::vector<ReplacementToken> ReadEmacs(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'\\') {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    // A trailing backslash gives e = 0, which no case accepts, so it becomes an invalid token
    // covering only itself.
    const char16_t e = i + 1 < t.size() ? t[i + 1] : 0;
    if (e == u'&') {
      out.Add(TokenKind::kMatch, i, i + 2);
    } else if (e >= u'1' && e <= u'9') {
      out.GroupOrMissing(i, i + 2, GroupByNumber(groups, e - u'0'), false, t.substr(i + 1, 1));
    } else if (e == u'\\') {
      out.Add(TokenKind::kBackslash, i, i + 2);
    } else if (e == u'?') {
      out.Add(TokenKind::kQuery, i, i + 2);
    } else {
      // units is the length of the code point after the backslash, so a surrogate pair is flagged
      // whole and never split.
      std::size_t units = 0;
      if (i + 1 < t.size()) CodePointAt(t, i + 1, &units);
      out.Invalid(i, i + 1 + units, u"Invalid use of `\\' in replacement text");
      i += 1 + units;
      continue;
    }
    i += 2;
  }
  return out.Finish();
}

}  // namespace qx::replacement
