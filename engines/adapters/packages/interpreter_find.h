// The search exchange of the interpreter helpers (Ruby, Perl): one 'F' request
// with the text, limit, replacement and the replaced-text limit; an answer of
// matches in byte offsets of the text's UTF-8, or a failure. One home, so the two
// engines read the same answer the same way.
#ifndef QX_ENGINES_ADAPTERS_PACKAGES_INTERPRETER_FIND_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_INTERPRETER_FIND_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/adapters/packages/package_process.h"

namespace qx::adapters {

struct InterpreterMessages {
  // A helper that died in a call: its engine ran out of stack.
  std::string_view out_of_stack;
  // An answer the helper couldn't have given.
  std::string_view bad_answer;
  // The engine's own message as the user reads it.
  std::function<std::string(std::string_view)> engine_error;
};

// The error of a call that failed: a helper that can't be started again says
// so; one that died in the call ran out of stack.
[[nodiscard]] Error HelperStopped(const Error& error, std::string_view out_of_stack);

// Searches `text` with the pattern the helper holds, `groups` groups wide.
[[nodiscard]] Result<FoundMatches> FindInInterpreter(PackageProcess& process, std::u16string_view text,
                                                     long limit, std::optional<std::u16string_view> replacement,
                                                     std::span<const std::u16string> names, std::uint32_t groups,
                                                     const InterpreterMessages& messages);

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_INTERPRETER_FIND_H_
