// JavaScript's replacement (ECMAScript's GetSubstitution), and the same
// syntax as libc++'s std::regex formats it for the cpp-* flavors.
//
// GetSubstitution takes `$nn` only when nn names a group, else `$n`, and
// inserts anything else literally. libc++'s match_results::format reads the
// digits differently: it always takes a second digit, `$0` is the whole
// match, and a number beyond the groups inserts nothing. Both insert `$<`
// literally when the pattern has no named groups (std::regex has none).
//
// With the escapes switch on, an escape stands for its character and is never
// part of a `$` reference, as the javascript run expands it: a `$<name>` must
// close before the next escape begins.

#include "analysis/replacement/reader_support.h"
#include "base/utf16.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx::replacement {
namespace {

// The start of the first escape at or after `from`, for a reader that only
// moves forward (see NextUnit); the template's size when there is none.
class NextEscape {
 public:
  std::size_t Find(std::u16string_view t, std::size_t from) {
    if (!searched_ || found_ < from) {
      found_ = t.size();
      for (std::size_t k = t.find(u'\\', from); k < t.size(); k = t.find(u'\\', k + 1)) {
        if (protocol::ReadReplacementEscape(t, k)) {
          found_ = k;
          break;
        }
      }
      searched_ = true;
    }
    return found_;
  }

 private:
  bool searched_ = false;
  std::size_t found_ = 0;
};

// `$` and digits as libc++ reads them: one or two digits, any number.
void StdRegexNumber(std::u16string_view t, std::size_t i, const Groups& groups, TokenList& out,
                    std::size_t* next) {
  std::size_t end = i + 2;
  if (end < t.size() && IsDigit(t[end])) ++end;
  const std::u16string_view digits = t.substr(i + 1, end - i - 1);
  const std::int64_t number = DecimalValue(digits);
  if (number == 0) {
    out.Add(TokenKind::kMatch, i, end);
  } else {
    out.GroupOrMissing(i, end, GroupByNumber(groups, number), false, digits);
  }
  *next = end;
}

}  // namespace

std::vector<ReplacementToken> ReadJavaScript(std::u16string_view t, const Groups& groups, bool escapes,
                                             bool std_regex) {
  TokenList out(t);
  NextUnit next_gt(u'>');
  NextEscape next_escape;
  const bool named = !std_regex && HasNamedGroups(groups);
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
    const char16_t d = t[i + 1];
    switch (d) {
      case u'$': out.Add(TokenKind::kDollar, i, i + 2); i += 2; continue;
      case u'&': out.Add(TokenKind::kMatch, i, i + 2); i += 2; continue;
      case u'`': out.Add(TokenKind::kBefore, i, i + 2); i += 2; continue;
      case u'\'': out.Add(TokenKind::kAfter, i, i + 2); i += 2; continue;
      default: break;
    }
    if (IsDigit(d)) {
      if (std_regex) {
        StdRegexNumber(t, i, groups, out, &i);
        continue;
      }
      if (i + 2 < t.size() && IsDigit(t[i + 2])) {
        const std::int64_t two = (d - u'0') * 10 + (t[i + 2] - u'0');
        if (two >= 1) {
          if (const tree::GroupEntry* group = GroupByNumber(groups, two)) {
            out.GroupOrMissing(i, i + 3, group, false, t.substr(i + 1, 2));
            i += 3;
            continue;
          }
        }
      }
      const tree::GroupEntry* group = d == u'0' ? nullptr : GroupByNumber(groups, d - u'0');
      if (group != nullptr) {
        out.GroupOrMissing(i, i + 2, group, false, t.substr(i + 1, 1));
      } else {
        ReplacementToken& token = out.Add(TokenKind::kLiteralRef, i, i + 2);
        token.value = std::u16string(t.substr(i, 2));
        token.reason = u"no-group";
      }
      i += 2;
      continue;
    }
    if (d == u'<' && !std_regex) {
      std::size_t close = next_gt.Find(t, i + 2);
      if (escapes && close != std::u16string_view::npos && next_escape.Find(t, i + 2) < close) {
        close = std::u16string_view::npos;
      }
      if (named) {
        if (close == std::u16string_view::npos) {
          ReplacementToken& token = out.Add(TokenKind::kLiteralRef, i, i + 2);
          token.value = u"$<";
          token.reason = u"unclosed";
          i += 2;
          continue;
        }
        const std::u16string_view name = t.substr(i + 2, close - i - 2);
        if (const tree::GroupEntry* group = GroupByName(groups, name)) {
          out.GroupOrMissing(i, close + 1, group, true, name);
        } else {
          out.Add(TokenKind::kMissingName, i, close + 1).name = std::u16string(name);
        }
        i = close + 1;
        continue;
      }
      // Without named groups only the `$<` is literal and reading goes on
      // after it, so a reference or an escape inside the brackets still
      // counts; the literal `$<name>` is one token only when nothing inside
      // is read.
      bool plain_inside = close != std::u16string_view::npos;
      for (std::size_t k = i + 2; plain_inside && k < close; ++k) {
        if (t[k] == u'$' || (escapes && t[k] == u'\\')) plain_inside = false;
      }
      if (plain_inside) {
        ReplacementToken& token = out.Add(TokenKind::kLiteralRef, i, close + 1);
        token.value = std::u16string(t.substr(i, close + 1 - i));
        token.reason = u"no-names";
        i = close + 1;
      } else {
        out.Plain(i, i + 1);
        ++i;
      }
      continue;
    }
    out.Plain(i, i + 1);
    ++i;
  }
  return out.Finish();
}

}  // namespace qx::replacement
