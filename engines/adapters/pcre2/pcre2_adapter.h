// The `pcre2` flavor's adapter: PCRE2's 16-bit library, run the way PCRE2
// users know it.
//
// Patterns and texts pass as UTF-16, so every offset PCRE2 gives is already
// the page's offset. Compile options come from the flags (PCRE2_UTF always);
// when the text or a test string holds a lone surrogate the pattern is
// compiled with PCRE2_MATCH_INVALID_UTF, otherwise every search skips the UTF
// check. A global search goes on by PCRE2's own rule (empty matches, \K), and
// a replacement is PCRE2's substitution of each match (with its extended
// syntax when the request asks for escapes).
//
// Messages: a syntax error is PCRE2's message with " at position {offset}";
// hitting the match limit is "Too much backtracking: PCRE2’s match limit was
// reached"; a bad replacement is "Replacement: {PCRE2's message}".

#ifndef QX_ENGINES_ADAPTERS_PCRE2_PCRE2_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_PCRE2_PCRE2_ADAPTER_H_

#include <memory>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::pcre2 {

// The PCRE2 compile option of one flag letter, or 0 for a letter that has
// none (`g`, which only decides whether a search goes on, and unknown ones).
[[nodiscard]] std::uint32_t CompileOptionOf(char16_t flag);

// Sets up the library for one worker. Fails with "Out of memory" when the
// library cannot make its contexts.
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadPcre2Adapter();

}  // namespace qx::adapters::pcre2

#endif  // QX_ENGINES_ADAPTERS_PCRE2_PCRE2_ADAPTER_H_
