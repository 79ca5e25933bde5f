// Go's Regexp.Expand (go) and the regex crate's Captures::expand (rust): `$$`,
// `$name` and `${name}`, where a name of digits is a group number.
//
// `$name` takes the longest run of ASCII letters, digits and `_`, so `$1x`
// names a group "1x"; a `$` that starts no reference is inserted as it is.
// Inside braces Go allows only those characters, while the regex crate takes
// anything up to the `}` as a name (so `${a-b}` and `${}` are references
// there, to no group).

#include "analysis/replacement/reader_support.h"
#include "base/utf16.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx::replacement {
namespace {

bool AllDigits(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
  }
  return !text.empty();
}

void Reference(TokenList& out, std::size_t start, std::size_t end, std::u16string_view name,
               const Groups& groups) {
  if (AllDigits(name)) {
    const std::int64_t number = DecimalValue(name);
    if (number == 0) {
      out.Add(TokenKind::kMatch, start, end);
    } else {
      out.GroupOrMissing(start, end, GroupByNumber(groups, number), false, name);
    }
    return;
  }
  out.GroupOrMissing(start, end, GroupByName(groups, name), true, name);
}

}  // namespace

std::vector<ReplacementToken> ReadGo(std::u16string_view t, const Groups& groups, bool escapes, bool rust) {
  TokenList out(t);
  NextUnit next_brace(u'}');
  std::size_t i = 0;
  while (i < t.size()) {
    const char16_t c = t[i];
    if (escapes && c == u'\\') {
      if (std::optional<protocol::ReplacementEscape> e = protocol::ReadReplacementEscape(t, i)) {
        out.Escape(e->start, e->end, std::move(e->value), Utf8ToUtf16(e->name));
        i = e->end;
        continue;
      }
    }
    if (c != u'$' || i + 1 >= t.size()) {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    if (t[i + 1] == u'$') {
      out.Add(TokenKind::kDollar, i, i + 2);
      i += 2;
      continue;
    }
    const bool braced = t[i + 1] == u'{';
    const std::size_t from = i + (braced ? 2 : 1);
    std::size_t end = from;
    if (braced && rust) {
      end = next_brace.Find(t, from);
      if (end == std::u16string_view::npos) end = t.size();
    } else {
      while (end < t.size() && IsAsciiWord(t[end])) ++end;
    }
    if ((end == from && !(braced && rust)) || (braced && (end >= t.size() || t[end] != u'}'))) {
      out.Plain(i, i + 1);
      ++i;
      continue;
    }
    const std::size_t token_end = braced ? end + 1 : end;
    Reference(out, i, token_end, t.substr(from, end - from), groups);
    i = token_end;
  }
  return out.Finish();
}

}  // namespace qx::replacement
