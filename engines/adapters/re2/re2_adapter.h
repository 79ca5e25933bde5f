// The `re2` flavor's adapter: Google's RE2, walked as RE2::GlobalReplace
// walks a text.
//
// Patterns and texts go to RE2 as UTF-8 (a lone surrogate as U+FFFD); byte
// offsets come back as UTF-16 offsets through Utf8OffsetMap. Flags: i, s and
// l are RE2's options, m and U its (?m) and (?U). A replacement is RE2's
// rewrite (\0 to \9, \\); with the escapes switch on, the adapter reads the
// other escapes itself and leaves RE2's own alone.
//
// Messages: a syntax error is RE2's, first letter upper-cased; a refused
// rewrite is "Replacement: {RE2's message}".

#ifndef QX_ENGINES_ADAPTERS_RE2_RE2_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_RE2_RE2_ADAPTER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::re2 {

// The module's option bits for a flag string; `g` and unknown letters add none.
[[nodiscard]] std::uint32_t OptionBits(std::u16string_view flags);

// A replacement template with the escapes of the escapes switch decoded,
// except a backslash before a digit or a backslash, which RE2 reads itself.
[[nodiscard]] std::u16string DecodeEscapesForRe2(std::u16string_view replacement);

[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadRe2Adapter();

}  // namespace qx::adapters::re2

#endif  // QX_ENGINES_ADAPTERS_RE2_RE2_ADAPTER_H_
