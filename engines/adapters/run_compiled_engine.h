// The run that every adapter shares unless its engine has a loop of its own.
//
// It drives an EngineAdapter through one request: compile, one `find` over
// the text (with every expansion when there is a replacement), the replaced
// text built under the length limit, then one `find` per test string.

#ifndef QX_ENGINES_ADAPTERS_RUN_COMPILED_ENGINE_H_
#define QX_ENGINES_ADAPTERS_RUN_COMPILED_ENGINE_H_

#include <chrono>
#include <cstddef>

#include "engines/adapters/engine_adapter.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters {

// Runs `input` on `adapter`, listing at most `max_matches` matches. Without
// `g` (and without EveryLine) only the first match is asked for; with a
// replacement every match is, so the whole text is replaced even when the
// list is cut. Escapes are decoded first when asked for, unless the adapter
// reads them itself. A compile, search or length failure is the answer.
[[nodiscard]] protocol::RunAnswer RunCompiledEngine(EngineAdapter& adapter, const RunInput& input,
                                                    std::size_t max_matches);

// Milliseconds since `since`, with sub-millisecond precision, for `elapsed`.
[[nodiscard]] double MillisecondsSince(std::chrono::steady_clock::time_point since);

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_RUN_COMPILED_ENGINE_H_
