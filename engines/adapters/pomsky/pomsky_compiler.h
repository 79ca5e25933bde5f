// The Pomsky compiler: a Pomsky expression in, a regex of a target flavor out.
//
// Pomsky is no matching engine. The page compiles a Pomsky flavor's pattern
// through a worker (this compiler, in the helper program quilvex-rust, which
// links the pomsky crate), then runs the regex it gets in the target flavor's
// engine. Diagnostics come from the crate with byte spans; they leave here as
// UTF-16 spans into the source.

#ifndef QX_ENGINES_ADAPTERS_POMSKY_POMSKY_COMPILER_H_
#define QX_ENGINES_ADAPTERS_POMSKY_POMSKY_COMPILER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engines/adapters/packages/package_process.h"

namespace qx::adapters::pomsky {

struct Diagnostic {
  bool error = true;  // false for a warning
  std::u16string message;
  std::optional<std::u16string> help;
  std::size_t start = 0;  // UTF-16 offsets into the source, end exclusive
  std::size_t end = 0;
};

struct Compiled {
  std::optional<std::u16string> regex;  // absent when compiling failed
  std::vector<Diagnostic> diagnostics;  // warnings, and the errors that failed it
};

// The index the crate's targets are asked by, or nullopt for an id Pomsky
// doesn't compile to. Targets: pcre2 0, python 1, java 2, javascript 3,
// dotnet 4, ruby 5, rust 6, re2 7.
[[nodiscard]] std::optional<std::uint32_t> TargetIndex(std::string_view target_id);

class Compiler {
 public:
  // `program` is quilvex-rust's path; nothing starts until the first Compile.
  explicit Compiler(std::string program);

  // Compiles `source` for `target_id` (a catalogue id). Fails with "Pomsky
  // doesn’t compile to {target}" for a target outside the list and with
  // "Couldn’t load Pomsky ({status})" when the helper can't be started. Any
  // other failure (the helper dying, a fault in the compiler) is one error
  // diagnostic over the whole source, and the next call starts afresh.
  [[nodiscard]] Result<Compiled> Compile(std::u16string_view source, std::string_view target_id);

 private:
  PackageProcess helper_;
};

// {regex: string or null, diagnostics: [{error, message, help (or null), start, end}]}.
[[nodiscard]] json::Value ToJson(const Compiled& compiled);

}  // namespace qx::adapters::pomsky

#endif  // QX_ENGINES_ADAPTERS_POMSKY_POMSKY_COMPILER_H_
