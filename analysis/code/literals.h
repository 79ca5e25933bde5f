// Text written as a string literal of each language the code generator
// writes for, so that the language reads back exactly the text.
//
//   StringLiteral(Language::kPython, "it's")  // r"it's"
//   StringLiteral(Language::kGo, "a`b")       // "a`b"
//
// Texts are UTF-8. Control characters are U+0000–U+001F and U+007F; the
// other characters, non-ASCII ones included, are written as they are.

#ifndef QX_ANALYSIS_CODE_LITERALS_H_
#define QX_ANALYSIS_CODE_LITERALS_H_

#include <string>
#include <string_view>

#include "analysis/code/languages.h"

namespace qx::code {

[[nodiscard]] bool HasControl(std::string_view text);

// The quoted form most languages share: `quote`, the text with backslashes
// doubled and `quote` escaped, \n \r \t for those controls and \uHHHH for the
// others, then `quote`.
[[nodiscard]] std::string QuotedLiteral(std::string_view text, char quote);

// `text` as a string literal of `language`. `wide` puts C++'s L prefix on.
// For JavaScript and TypeScript this is the single-quoted string (the pattern
// is a regex literal: RegexLiteral).
[[nodiscard]] std::string StringLiteral(Language language, std::string_view text, bool wide = false);

// JavaScript's /pattern/flags, each unescaped `/` escaped and line breaks
// written as escapes (a regex literal can't hold one).
[[nodiscard]] std::string RegexLiteral(std::string_view pattern, std::string_view flags);

// PHP's literal: single-quoted, or double-quoted when it holds controls.
[[nodiscard]] std::string PhpLiteral(std::string_view text);

}  // namespace qx::code

#endif  // QX_ANALYSIS_CODE_LITERALS_H_
