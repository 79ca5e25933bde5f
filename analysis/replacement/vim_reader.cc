// Vim's :s replacement (sub-replace-special, 'magic' on): `&` and `\0`, `~`,
// `\1` to `\9`, the case changes `\u \U \l \L \e \E`, and `\=`, which makes
// the whole template an expression. `\r` is a line break and `\n` a NUL.

#include "analysis/replacement/reader_support.h"

namespace qx::replacement {

// A template starting with `\=` is a single expression token covering all of it, with nothing else
// read.
std::vector<ReplacementToken> ReadVim(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  if (t.substr(0, 2) == u"\\=") {
    out.Add(TokenKind::kExpression, 0, t.size());
    return out.Finish();
  }
  std::size_t i = 0;
  while (i < t.size()) {
    const char16_t c = t[i];
    // An unescaped `&` or `~` is special. With a backslash before it, the default branch turns it
    // into a literal escape named "ampersand" or "tilde".
    if (c == u'&') {
      out.Add(TokenKind::kMatch, i, i + 1);
      ++i;
      continue;
    }
    if (c == u'~') {
      out.Add(TokenKind::kTilde, i, i + 1);
      ++i;
      continue;
    }
    if (c != u'\\' || i + 1 >= t.size()) {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    const char16_t e = t[i + 1];
    switch (e) {
      case u'0':
        out.Add(TokenKind::kMatch, i, i + 2);
        break;
      case u'u': case u'U': case u'l': case u'L': case u'e': case u'E':
        // A Vim case change stores its letter in `which` and leaves `mode` unset.
        out.Add(TokenKind::kCase, i, i + 2).which = e;
        break;
      // In this reader `\r` inserts a line feed, while `\n` inserts a NUL.
      case u'r': out.Escape(i, i + 2, u"\n", u"line break"); break;
      case u'n': out.Escape(i, i + 2, std::u16string(1, u'\0'), u"NUL character"); break;
      case u't': out.Escape(i, i + 2, u"\t", u"tab"); break;
      case u'b': out.Escape(i, i + 2, u"\b", u"backspace"); break;
      default:
        // Digits 1 to 9 break to the shared two-unit step. Any other character is taken as one
        // whole code point, so a surrogate pair advances by three and skips that step with
        // continue.
        if (e >= u'1' && e <= u'9') {
          out.GroupOrMissing(i, i + 2, GroupByNumber(groups, e - u'0'), false, t.substr(i + 1, 1));
          break;
        } else {
          std::size_t units = 1;
          CodePointAt(t, i + 1, &units);
          const std::u16string_view quoted = t.substr(i + 1, units);
          out.Escape(i, i + 1 + units, std::u16string(quoted),
                     e == u'\\' ? u"backslash" : e == u'&' ? u"ampersand" : e == u'~' ? u"tilde" : Quoted(quoted));
          i += 1 + units;
          continue;
        }
    }
    i += 2;
  }
  return out.Finish();
}

}  // namespace qx::replacement
