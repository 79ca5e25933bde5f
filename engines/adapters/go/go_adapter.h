// The `go` flavor's adapter: Go's regexp package, in the helper program
// quilvex-go (engines/go), which the worker starts on first use.
//
// The flags i, m, s and U become Go's inline flags; a global search is Go's
// FindAll walk (an empty match right after a match is no match), and each
// match's replacement is Go's Expand ($1, ${name}). Offsets come back as
// UTF-8 byte offsets and leave as UTF-16.

#ifndef QX_ENGINES_ADAPTERS_GO_GO_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_GO_GO_ADAPTER_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::go {

// Go's compile message as the user sees it: without "error parsing regexp: ",
// first letter upper-cased ("Missing closing ): `(a`").
[[nodiscard]] std::string CompileMessage(std::string_view go_message);

// Starts the helper at `program`. Fails with "Couldn’t load the Go engine
// ({status})" when it can't be started.
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadGoAdapter(const std::string& program);

}  // namespace qx::adapters::go

#endif  // QX_ENGINES_ADAPTERS_GO_GO_ADAPTER_H_
