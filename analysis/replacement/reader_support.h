// What the replacement readers share: the token list they build, group look-up
// and a few character tests. Private to analysis/replacement.

#ifndef QX_ANALYSIS_REPLACEMENT_READER_SUPPORT_H_
#define QX_ANALYSIS_REPLACEMENT_READER_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/replacement/replacement_token.h"
#include "analysis/tree/pattern_node.h"

namespace qx::replacement {

using Groups = std::vector<tree::GroupEntry>;

// Builds a token list in template order. Characters handed to Plain or
// AppendText gather into one `text` token, flushed before every other token
// and at the end, so plain runs are always merged.
class TokenList {
 public:
  explicit TokenList(std::u16string_view template_text) : template_(template_text) {}

  // template[start, end) inserted as written.
  void Plain(std::size_t start, std::size_t end) {
    AppendText(start, end, template_.substr(start, end - start));
  }
  // template[start, end) read as literal text whose value is `value` (Perl's
  // `\q`, PCRE2's `\Q…\E`). REQUIRES: start is where the last token ended.
  void AppendText(std::size_t start, std::size_t end, std::u16string_view value);

  // Adds a token of `kind` over template[start, end) and returns it for its
  // fields to be filled.
  ReplacementToken& Add(TokenKind kind, std::size_t start, std::size_t end);
  ReplacementToken& Escape(std::size_t start, std::size_t end, std::u16string value, std::u16string name);
  ReplacementToken& Invalid(std::size_t start, std::size_t end, std::u16string message);

  // A reference to group `group` (by number or by name), or a `missing`
  // token whose ref is `ref` when `group` is null.
  ReplacementToken& GroupOrMissing(std::size_t start, std::size_t end, const tree::GroupEntry* group,
                                   bool by_name, std::u16string_view ref);

  [[nodiscard]] std::vector<ReplacementToken> Finish();

 private:
  void Flush();

  std::u16string_view template_;
  std::vector<ReplacementToken> tokens_;
  bool pending_ = false;
  std::size_t pending_start_ = 0;
  std::size_t pending_end_ = 0;
  std::u16string pending_value_;
};

// The first group numbered `number`, or null.
[[nodiscard]] const tree::GroupEntry* GroupByNumber(const Groups& groups, std::int64_t number);
// The first (or last) group named `name`, or null.
[[nodiscard]] const tree::GroupEntry* GroupByName(const Groups& groups, std::u16string_view name);
[[nodiscard]] const tree::GroupEntry* LastGroupByName(const Groups& groups, std::u16string_view name);
[[nodiscard]] bool HasNamedGroups(const Groups& groups);
// The highest group number, 0 for none.
[[nodiscard]] std::int64_t GroupCount(const Groups& groups);

inline bool IsDigit(char32_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsOctal(char32_t c) { return c >= u'0' && c <= u'7'; }
inline bool IsHex(char32_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
inline int HexDigitValue(char32_t c) {
  return IsDigit(c) ? static_cast<int>(c - u'0') : static_cast<int>((c | 0x20) - u'a' + 10);
}
inline bool IsAsciiLetterOrDigit(char32_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool IsAsciiWord(char32_t c) { return IsAsciiLetterOrDigit(c) || c == u'_'; }

// The code point at `at` (a surrogate pair read as one) and how many units it
// takes. REQUIRES: at < text.size().
char32_t CodePointAt(std::u16string_view text, std::size_t at, std::size_t* units);

// A letter (any script) or `_`; a letter, digit or `_`.
bool IsNameStart(char32_t c);
bool IsNameChar(char32_t c);

// The end of the run of name characters from `at` (a name start first), or
// `at` when none begins there.
std::size_t NameEnd(std::u16string_view text, std::size_t at);

// The decimal value of `digits`, saturated far above any group number.
std::int64_t DecimalValue(std::u16string_view digits);

// The index of the first `c` at or after `from`, or npos.
inline std::size_t FindUnit(std::u16string_view text, char16_t c, std::size_t from) {
  return from <= text.size() ? text.find(c, from) : std::u16string_view::npos;
}

// Finds the next `c` for a reader that only moves forward: each search
// starts where the last one ended at the earliest, so a template full of
// unclosed `$<` is read in linear time, not quadratic.
class NextUnit {
 public:
  explicit NextUnit(char16_t c) : c_(c) {}
  // The index of the first `c` at or after `from`, or npos. REQUIRES: `from`
  // is never smaller than in the call before.
  std::size_t Find(std::u16string_view text, std::size_t from) {
    if (!searched_ || (found_ != std::u16string_view::npos && found_ < from)) {
      found_ = FindUnit(text, c_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  char16_t c_;
  bool searched_ = false;
  std::size_t found_ = std::u16string_view::npos;
};

// "character U+00E9": at least four upper-case hexadecimal digits.
std::u16string CharacterName(char32_t code_point);
// The code point as UTF-16.
std::u16string CodePointText(char32_t code_point);
// “c” with typographic quotes.
std::u16string Quoted(std::u16string_view text);

// The readers, one per flavor family.
std::vector<ReplacementToken> ReadJavaScript(std::u16string_view t, const Groups& groups, bool escapes,
                                             bool std_regex);
std::vector<ReplacementToken> ReadPcre2(std::u16string_view t, const Groups& groups, bool escapes);
std::vector<ReplacementToken> ReadGo(std::u16string_view t, const Groups& groups, bool escapes, bool rust);
std::vector<ReplacementToken> ReadRe2(std::u16string_view t, const Groups& groups, bool escapes);
std::vector<ReplacementToken> ReadPython(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadSed(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadVim(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadEmacs(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadLua(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadPerl(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadRuby(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadDotnet(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadVbscript(std::u16string_view t, const Groups& groups);
std::vector<ReplacementToken> ReadJava(std::u16string_view t, const Groups& groups);

}  // namespace qx::replacement

#endif  // QX_ANALYSIS_REPLACEMENT_READER_SUPPORT_H_
