// The one interface through which the worker runs a pattern in any engine.
//
// An EngineAdapter wraps one engine for one worker: a library linked into the
// worker (PCRE2), or a helper process in the engine's own runtime that the
// adapter starts when it is loaded and talks to inside its calls (Go, Rust,
// Python, …). The worker never knows which: it loads the adapter once, then
// calls Run for every request of that engine's flavors.
//
//   Result<std::unique_ptr<EngineAdapter>> adapter = LoadPcre2Adapter();
//   protocol::RunAnswer answer = adapter.value()->Run(input, protocol::kMaxMatches);
//
// Every offset that leaves an adapter is a UTF-16 code-unit offset into the
// string it was given; an adapter whose engine counts bytes or code points
// converts with the maps of offset_maps.h. Adapters are used from one thread
// and are never re-entered.

#ifndef QX_ENGINES_ADAPTERS_ENGINE_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_ENGINE_ADAPTER_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters {

// A compiled pattern's groups: names[n] is group n's name, empty for group 0
// and for unnamed groups; names.size() == group_count + 1.
struct CompiledGroups {
  std::size_t group_count = 0;
  std::vector<std::u16string> names;
};

// What `find` gives back: the matches in text order and, when a replacement
// was asked for, one expansion per match (replacements[i] belongs to matches[i]).
struct FoundMatches {
  std::vector<protocol::MatchSpan> matches;
  std::vector<std::u16string> replacements;

  // An engine that works on UTF-8 bytes may cut a character apart: it gives
  // each expansion as its bytes instead (utf8_replacements[i] for
  // matches[i], `replacements` left empty), with each match's byte span in
  // the text as the engine was given it (Utf16ToUtf8). The replaced text is
  // then put together in bytes, as the engine itself would, and decoded
  // once (Utf8ReplacedTextBuilder).
  std::vector<std::string> utf8_replacements;
  std::vector<std::pair<std::size_t, std::size_t>> utf8_spans;
};

// `find`'s limit: the first match only, or every match.
inline constexpr long kFirstMatch = 1;
inline constexpr long kEveryMatch = -1;

// One run as an adapter sees it: the request's fields with the text already
// taken from the worker's cache. Views: valid for the duration of one call.
struct RunInput {
  std::u16string_view source;
  std::u16string_view flags;
  // For an engine that serves a family of flavors (POSIX's ERE and BRE, the
  // grammars of std::regex), the member the request's flavor names, as the
  // catalogue's dialect ("ERE", "awk"); empty otherwise.
  std::u16string_view dialect;
  std::u16string_view text;
  std::optional<std::u16string_view> replacement;
  bool replacement_escapes = false;
  std::optional<std::span<const std::u16string>> tests;
};

class EngineAdapter {
 public:
  virtual ~EngineAdapter() = default;

  // Compiles `source` with the flavor's `flags` (and, for engines with
  // dialects, the dialect) and keeps it for the following calls. On failure
  // the Error carries the engine's message for the user; the previous
  // pattern is gone either way.
  [[nodiscard]] virtual Result<CompiledGroups> Compile(std::u16string_view source,
                                                       std::u16string_view flags,
                                                       std::u16string_view dialect) = 0;

  // Searches `text` with the compiled pattern. `limit` is kFirstMatch,
  // kEveryMatch, or any other positive number as a maximum. With a
  // replacement, each match's expansion comes back too. Groups take their
  // names from `names` (CompiledGroups::names). REQUIRES: a successful Compile.
  [[nodiscard]] virtual Result<FoundMatches> Find(std::u16string_view text, long limit,
                                                  std::optional<std::u16string_view> replacement,
                                                  std::span<const std::u16string> names) = 0;

  // One whole run: compile, search, replace, tests. The default is
  // RunCompiledEngine (run_compiled_engine.h); engines with a loop of their
  // own (PCRE2) override it. Never fails as a call: failures are answers.
  [[nodiscard]] virtual protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches);

  // True for an engine whose "first match" is the first match of every line.
  [[nodiscard]] virtual bool EveryLine() const { return false; }

  // Whether this adapter reads replacement escapes itself, so the shared
  // decoding must not run first.
  [[nodiscard]] virtual bool ReadsReplacementEscapes() const { return false; }
};

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_ENGINE_ADAPTER_H_
