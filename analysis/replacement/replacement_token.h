// The tokens a replacement template is read into.
//
// Every flavor writes its replacement in a syntax of its own: `$1` and
// `$<name>` in JavaScript, `\1` and `&` in sed, `%1` in Lua, `\g<1>` in
// Python, a double-quoted string in Perl. Each flavor's reader turns the
// template into one flat list of ReplacementTokens, so that the explanation,
// the editor's colours, the converter and the code generator never read a
// template themselves.
//
// The list covers the template without gaps or overlaps, in template order:
// every UTF-16 unit belongs to exactly one token (Vim's `expression` alone
// covers the whole template). Offsets are UTF-16 code units, `end` exclusive.

#ifndef QX_ANALYSIS_REPLACEMENT_REPLACEMENT_TOKEN_H_
#define QX_ANALYSIS_REPLACEMENT_REPLACEMENT_TOKEN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tree/pattern_node.h"
#include "base/json.h"

namespace qx::replacement {

enum class TokenKind : std::uint8_t {
  kText,             // value: literal text; runs of plain characters are one token
  kEscape,           // value, name: an escape that stands for one character
  kEscaped,          // value: Java's backslash that makes the next character literal
  kDollar,           // `$$`
  kPercent,          // Lua's `%%`
  kBackslash,        // Ruby's and Emacs's `\\`
  kMatch,            // the whole match
  kBefore,           // the text before the match
  kAfter,            // the text after the match
  kInput,            // the whole text searched
  kLast,             // the flavor's "last group"
  kHighest,          // PCRE2's `$+`: the highest-numbered group that matched
  kClosed,           // Perl's `$^N`: the group that closed last
  kMark,             // PCRE2's `$*MARK`
  kGroup,            // group, by_name, others: a group that exists
  kMissing,          // ref: a group that does not exist
  kMissingName,      // name: a name no group has
  kUnknown,          // ref: PCRE2's reference to a group that does not exist
  kNumberedIgnored,  // ref: Ruby's `\N` that refers to nothing
  kLiteralRef,       // value, reason: JavaScript's reference inserted literally
  kCase,             // mode (or which, for Vim): a case change
  kConditional,      // group, set, unset: PCRE2's `${N:+set:unset}`, `${N:-unset}`
  kVariable,         // name: a Perl variable the string would interpolate
  kTilde,            // Vim's `~`: the previous replacement
  kExpression,       // Vim's `\=`: the whole template is an expression
  kQuery,            // Emacs's `\?`
  kInvalid,          // message, or ref, or text: something the flavor refuses
};

enum class CaseMode : std::uint8_t { kUpper, kLower, kUpperNext, kLowerNext, kFold, kQuote, kEnd };

// The names the page sees: "text", "missing-name", "literal-ref", …
[[nodiscard]] std::u16string_view TokenKindName(TokenKind kind);
// "upper", "lower", "upperNext", "lowerNext", "fold", "quote", "end".
[[nodiscard]] std::u16string_view CaseModeName(CaseMode mode);

struct ReplacementToken {
  TokenKind kind = TokenKind::kText;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  // text, escape, escaped, literal-ref: what is inserted.
  std::u16string value;
  // escape: what it is ("line feed", "character U+0041"); missing-name: the
  // name as written; variable: the variable as written.
  std::u16string name;
  // group, conditional: the group referred to.
  std::optional<tree::GroupEntry> group;
  bool by_name = false;
  // group, in Perl: the other groups of the same name.
  std::vector<tree::GroupEntry> others;
  // missing, unknown, numbered-ignored, and invalid where the flavor refuses
  // a reference: the reference as written.
  std::optional<std::u16string> ref;
  // literal-ref: "no-group", "no-names" or "unclosed".
  std::u16string reason;
  // case: the mode, or Vim's letter (u, U, l, L, e, E) in `which`.
  std::optional<CaseMode> mode;
  char16_t which = 0;
  // conditional: the texts for a set and an unset group (`set` absent for
  // `${N:-unset}`).
  std::optional<std::u16string> set;
  std::u16string unset;
  // invalid: the message shown to the user, or the refused text itself.
  std::optional<std::u16string> message;
  std::optional<std::u16string> text;

  friend bool operator==(const ReplacementToken&, const ReplacementToken&) = default;
};

// {"kind", "start", "end", …} with the fields the kind carries, named as the
// page names them (`byName`, `ref`, `mode`, …); a group is {number, name?}.
[[nodiscard]] json::Value TokenToJson(const ReplacementToken& token);
[[nodiscard]] json::Value TokensToJson(const std::vector<ReplacementToken>& tokens);

}  // namespace qx::replacement

#endif  // QX_ANALYSIS_REPLACEMENT_REPLACEMENT_TOKEN_H_
