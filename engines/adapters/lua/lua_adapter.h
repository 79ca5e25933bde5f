// The `lua` flavor's adapter: Lua 5.4's patterns, through Lua's own
// string.find, string.gmatch's walk and string.gsub.
//
// Compiling keeps the pattern and runs it once on the empty text, so that a
// pattern Lua refuses at its first step fails at once (Lua reads patterns
// while it matches, so some mistakes show only on a text that reaches them).
// The group count is read from the pattern the way Lua's matcher reads it;
// Lua's captures have no names. Texts go to Lua as UTF-8 and byte offsets
// come back as UTF-16 offsets. A replacement is string.gsub's (%0 to %9,
// %%), after the escapes switch's decoding.
//
// Messages are Lua's, without a "[string …]:{line}: " in front and with an
// upper-case first letter. When Lua runs out of memory its state is made
// afresh, and the next run works as the first did.

#ifndef QX_ENGINES_ADAPTERS_LUA_LUA_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_LUA_LUA_ADAPTER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::lua {

// A Lua message as the page shows it: no chunk name and line in front,
// first letter upper-cased.
[[nodiscard]] std::string CleanMessage(std::string_view message);

// `memory_limit`: the most memory Lua may hold at once (0: the module's default).
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadLuaAdapter(std::size_t memory_limit = 0);

}  // namespace qx::adapters::lua

#endif  // QX_ENGINES_ADAPTERS_LUA_LUA_ADAPTER_H_
