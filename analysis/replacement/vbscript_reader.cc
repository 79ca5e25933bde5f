// VBScript's RegExp.Replace: `$$`, `$&`, `` $` ``, `$'`, `$+`, `$_`, and `$N`
// or `$NN` naming a group; everything else is literal.
//
// With the escapes switch on, the engine reads the template after the shared
// escapes are decoded. Here each escape is a token of its own, so that the
// tokens keep the template's offsets; an escape that decodes to `$` or a digit
// is therefore never read as part of a reference.

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {

std::vector<ReplacementToken> ReadVbscript(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'$' || i + 1 >= t.size()) {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    const char16_t d = t[i + 1];
    TokenKind kind = TokenKind::kText;
    switch (d) {
      case u'$': kind = TokenKind::kDollar; break;
      case u'&': kind = TokenKind::kMatch; break;
      case u'`': kind = TokenKind::kBefore; break;
      case u'\'': kind = TokenKind::kAfter; break;
      case u'+': kind = TokenKind::kLast; break;
      case u'_': kind = TokenKind::kInput; break;
      default: break;
    }
    if (kind != TokenKind::kText) {
      out.Add(kind, i, i + 2);
      i += 2;
      continue;
    }
    if (IsDigit(d)) {
      if (i + 2 < t.size() && IsDigit(t[i + 2])) {
        const std::int64_t two = (d - u'0') * 10 + (t[i + 2] - u'0');
        if (const tree::GroupEntry* group = two > 0 ? GroupByNumber(groups, two) : nullptr) {
          out.GroupOrMissing(i, i + 3, group, false, t.substr(i + 1, 2));
          i += 3;
          continue;
        }
      }
      if (const tree::GroupEntry* group = GroupByNumber(groups, d - u'0')) {
        out.GroupOrMissing(i, i + 2, group, false, t.substr(i + 1, 1));
        i += 2;
        continue;
      }
    }
    out.Plain(i, i + 1);
    ++i;
  }
  return out.Finish();
}

}  // namespace qx::replacement
