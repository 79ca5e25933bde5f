// The adapter of an engine in a helper program that compiles and finds: Go's
// regexp and the Rust regex crate speak the same requests, over a
// PackageProcess (engines/go/main.go and engines/rust/src/main.rs describe
// the requests and answer them).
//
// Texts and patterns go to the helper as UTF-8, offsets come back as UTF-8
// byte offsets and leave as UTF-16 (Utf8OffsetMap). The helper expands each
// match's replacement with its library's own syntax and refuses to go past
// the replaced-text limit, which it is given in UTF-16 code units.

#ifndef QX_ENGINES_ADAPTERS_HELPER_HELPER_ENGINE_H_
#define QX_ENGINES_ADAPTERS_HELPER_HELPER_ENGINE_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/adapters/packages/package_process.h"

namespace qx::adapters {

// Turns the library's compile message into the one the user sees.
using CompileMessageRule = std::function<std::string(std::string_view message)>;

// Starts `helper`, so a helper that can't run fails the load ("Couldn’t load
// the {engine} engine ({status})") rather than the first run.
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadHelperEngine(
    std::unique_ptr<PackageProcess> helper, CompileMessageRule compile_message);


// `message` with its first letter upper-cased (ASCII letters only: the
// libraries word their messages in English).
[[nodiscard]] std::string UpperFirst(std::string message);

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_HELPER_HELPER_ENGINE_H_
