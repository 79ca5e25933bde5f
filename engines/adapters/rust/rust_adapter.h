// The `rust` flavor's adapter: the regex crate, in the helper program
// quilvex-rust (engines/rust), which the worker starts on first use.
//
// The flags i, m, s, U, x and R set the crate's RegexBuilder switches
// (case_insensitive, multi_line, dot_matches_new_line, swap_greed,
// ignore_whitespace, crlf); a global search is captures_iter, the walk of
// find_iter; each match's replacement is the crate's expand ($1, ${name}).

#ifndef QX_ENGINES_ADAPTERS_RUST_RUST_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_RUST_RUST_ADAPTER_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::rust {

// The crate's compile message as the user sees it. Its syntax errors draw the
// pattern with a caret under the fault and end in a line "error: {what}":
// that {what} is the message. Other errors (a pattern too big) are one line,
// kept whole. First letter upper-cased.
[[nodiscard]] std::string CompileMessage(std::string_view crate_message);

// Starts the helper at `program`. Fails with "Couldn’t load the Rust engine
// ({status})" when it can't be started.
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadRustAdapter(const std::string& program);

}  // namespace qx::adapters::rust

#endif  // QX_ENGINES_ADAPTERS_RUST_RUST_ADAPTER_H_
