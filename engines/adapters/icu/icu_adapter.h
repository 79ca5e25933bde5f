// The `icu` flavor's adapter: ICU's regex on the page's UTF-16 as it is.
//
// Flags are ICU's own bits (d, i, x, m, s, w). Group names are read from the
// pattern and numbered by ICU. A replacement is ICU's ($1, ${name}, and its
// own backslash escapes), so the escapes switch is not applied. Each search
// may run for ICU's time limit.
//
// Messages: the message for ICU's error name (ICU's name itself when it has
// none), then " at position {offset}" for a pattern error whose place ICU
// gave, then " (ICU: {name})". A failed search with a replacement begins
// "Matching or replacing: "; a time-out or stack overflow is its message
// alone.

#ifndef QX_ENGINES_ADAPTERS_ICU_ICU_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_ICU_ICU_ADAPTER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::icu {

// ICU's flag bits for a flag string; `g` and unknown letters add none.
[[nodiscard]] std::uint32_t FlagBits(std::u16string_view flags);

// The message for an ICU error name, or nullopt for a name without one.
[[nodiscard]] std::optional<std::string_view> MessageFor(std::string_view error_name);

// The names of "(?<name>" groups in `pattern`, in order, outside classes and
// quoting; ICU says which group each one is.
[[nodiscard]] std::vector<std::u16string> CandidateGroupNames(std::u16string_view pattern);

// Fails with "ICU couldn’t read its data ({error name})" when ICU's data
// can't be read.
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadIcuAdapter();

}  // namespace qx::adapters::icu

#endif  // QX_ENGINES_ADAPTERS_ICU_ICU_ADAPTER_H_
