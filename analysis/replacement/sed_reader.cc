// sed's replacement, which the POSIX flavors use: `&`, `\1` to `\9`, `\n`,
// `\t`, and a backslash that quotes any other character. Also the expansion
// of one match, for the POSIX engine, which has no replacement of its own.

#include "analysis/replacement/read_replacement.h"
#include "analysis/replacement/reader_support.h"

namespace qx::replacement {

// `&` needs no backslash to mean the match. After a backslash, everything not special is taken as
// one whole code point, so a surrogate pair makes a single escape of three units. A trailing
// backslash stays plain.
std::vector<ReplacementToken> ReadSed(std::u16string_view t, const Groups& groups) {
  TokenList out(t);
  std::size_t i = 0;
  while (i < t.size()) {
    const char16_t c = t[i];
    if (c == u'&') {
      out.Add(TokenKind::kMatch, i, i + 1);
      ++i;
      continue;
    }
    if (c != u'\\' || i + 1 >= t.size()) {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    const char16_t e = t[i + 1];
    // `\0` is not a group reference here: it falls to the last branch and becomes an escape
    // inserting "0".
    if (e >= u'1' && e <= u'9') {
      out.GroupOrMissing(i, i + 2, GroupByNumber(groups, e - u'0'), false, t.substr(i + 1, 1));
      i += 2;
    } else if (e == u'n') {
      out.Escape(i, i + 2, u"\n", u"line feed");
      i += 2;
    } else if (e == u't') {
      out.Escape(i, i + 2, u"\t", u"tab");
      i += 2;
    } else {
      std::size_t units = 1;
      CodePointAt(t, i + 1, &units);
      const std::u16string_view quoted = t.substr(i + 1, units);
      out.Escape(i, i + 1 + units, std::u16string(quoted),
                 e == u'&' ? u"ampersand" : e == u'\\' ? u"backslash" : Quoted(quoted));
      i += 1 + units;
    }
  }
  return out.Finish();
}

// Only text, escape, match and group tokens add text. Missing references and every other kind add
// nothing. captures[k-1] holds group k, so a group beyond the span or an empty capture adds
// nothing: group 2 with captures {"a", none} inserts nothing.
std::u16string ExpandSedTemplate(const std::vector<ReplacementToken>& tokens, std::u16string_view match,
                                 std::span<const std::optional<std::u16string_view>> captures) {
  std::u16string out;
  for (const ReplacementToken& token : tokens) {
    switch (token.kind) {
      case TokenKind::kText:
      case TokenKind::kEscape:
        out += token.value;
        break;
      case TokenKind::kMatch:
        out += match;
        break;
      case TokenKind::kGroup: {
        const std::int64_t number = token.group ? token.group->number : 0;
        if (number >= 1 && static_cast<std::size_t>(number) <= captures.size() && captures[number - 1]) {
          out += *captures[number - 1];
        }
        break;
      }
      default:
        break;
    }
  }
  return out;
}

}  // namespace qx::replacement
