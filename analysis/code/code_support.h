// Helpers the language templates share (internal to analysis/code).

#ifndef QX_ANALYSIS_CODE_CODE_SUPPORT_H_
#define QX_ANALYSIS_CODE_CODE_SUPPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/code/generate_code.h"
#include "analysis/code/literals.h"
#include "analysis/convert/conversion.h"

namespace qx::code {

[[nodiscard]] std::string Join(const std::vector<std::string>& parts, std::string_view separator);

// `text` as the input language's string literal.
[[nodiscard]] std::string Lit(const SnippetInput& in, std::string_view text);

// The replacement (empty when there is none), its escapes decoded when the
// escapes switch is on.
[[nodiscard]] std::string DecodedReplacement(const SnippetInput& in);
[[nodiscard]] std::string Replacement(const SnippetInput& in);

// The replacement read as the code's flavor reads it.
[[nodiscard]] std::vector<convert::TemplatePiece> ReplacementPieces(const SnippetInput& in);

// Letters, digits, `_` (and `$` when `dollar`), not starting with a digit.
[[nodiscard]] bool IsIdentifier(std::string_view name, bool dollar);

// The group of the code's flavor a piece refers to, or nullptr.
[[nodiscard]] const CodeGroup* PieceGroup(const SnippetInput& in, const convert::TemplatePiece& piece);

// Test, Find all and Replace for each group of languages.
[[nodiscard]] Snippet ScriptSnippet(const SnippetInput& in);  // JS, TS, Dart, Python, Perl, Ruby, PHP, Lua
[[nodiscard]] Snippet TypedSnippet(const SnippetInput& in);   // Java, Kotlin, .NET, Go, Rust, Swift
[[nodiscard]] Snippet NativeSnippet(const SnippetInput& in);  // C++, C, shell, Vim, Emacs Lisp, VBA, VBScript

}  // namespace qx::code

#endif  // QX_ANALYSIS_CODE_CODE_SUPPORT_H_
