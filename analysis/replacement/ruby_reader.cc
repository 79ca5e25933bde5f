// Ruby's sub/gsub replacement (rb_reg_regsub): `\0`, `\&`, `\1` to `\9`,
// `\k<name>`, `` \` ``, `\'`, `\+` and `\\`; any other backslash is literal.
// Once a pattern has named groups Onigmo's plain groups don't capture, so a
// numbered reference refers to nothing.

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {

// A backslash is read with the unit after it. A backslash at the very end, or one before a
// character not handled below, stays plain text, so `\x` inserts both units.
std::vector<ReplacementToken> ReadRuby(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  NextUnit next_gt(u'>');
  // Computed once: if the pattern has any named group, every `\1` to `\9` becomes
  // numbered-ignored, even when a group of that number exists.
  const bool named = HasNamedGroups(groups);
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'\\' || i + 1 >= t.size()) {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    const char16_t e = t[i + 1];
    switch (e) {
      case u'0':
      case u'&': out.Add(TokenKind::kMatch, i, i + 2); break;
      case u'`': out.Add(TokenKind::kBefore, i, i + 2); break;
      case u'\'': out.Add(TokenKind::kAfter, i, i + 2); break;
      case u'+': out.Add(TokenKind::kLast, i, i + 2); break;
      case u'\\': out.Add(TokenKind::kBackslash, i, i + 2); break;
      case u'k': {
        // Only `\k<` with a later `>` is a reference. A bare `\k` or unclosed `\k<` becomes plain
        // text over `\k`, and reading resumes at the unit after `k`. Because i only grows,
        // next_gt's forward-only search is allowed here.
        const std::size_t close =
            i + 2 < t.size() && t[i + 2] == u'<' ? next_gt.Find(t, i + 3) : std::u16string_view::npos;
        if (close == std::u16string_view::npos) {
          out.Plain(i, i + 2);
          break;
        }
        const std::u16string_view name = t.substr(i + 3, close - i - 3);
        // The last group of that name wins, and the token spans `\k` through `>`.
        if (const tree::GroupEntry* group = LastGroupByName(groups, name)) {
          out.GroupOrMissing(i, close + 1, group, true, name);
        } else {
          out.Add(TokenKind::kMissingName, i, close + 1).name = std::u16string(name);
        }
        i = close + 1;
        continue;
      }
      default:
        if (e >= u'1' && e <= u'9') {
          // Example: `\3` against unnamed groups 1 to 3 reads as group:3, but reads as
          // numbered-ignored:3 once any group has a name.
          const tree::GroupEntry* group = named ? nullptr : GroupByNumber(groups, e - u'0');
          if (group != nullptr) {
            out.GroupOrMissing(i, i + 2, group, false, t.substr(i + 1, 1));
          } else {
            out.Add(TokenKind::kNumberedIgnored, i, i + 2).ref = std::u16string(t.substr(i + 1, 1));
          }
        } else {
          out.Plain(i, i + 2);
        }
        break;
    }
    i += 2;
  }
  return out.Finish();
}

}  // namespace qx::replacement
