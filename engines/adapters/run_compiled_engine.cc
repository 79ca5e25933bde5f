/*
 * Runs one request against any EngineAdapter. The steps go in a fixed order: compile, pick a match
 * limit, decode replacement escapes if needed, one Find over the text, build the replaced text,
 * cut the match list, then one first-match Find per test string. The replaced text is built from
 * every match before the list is cut. The UTF-16 or UTF-8 builder is chosen by which replacement
 * list the adapter filled. The first failure at any step becomes the answer.
 */
#include "engines/adapters/run_compiled_engine.h"

#include <optional>
#include <string>
#include <utility>

#include "base/utf16.h"
#include "engines/adapters/replaced_text.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx::adapters {

// The default Run uses the shared loop.
protocol::RunAnswer EngineAdapter::Run(const RunInput& input, std::size_t max_matches) {
  return RunCompiledEngine(*this, input, max_matches);
}

double MillisecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

namespace {

// Returned when the adapter gives a different number of replacements than matches.
Error Partial() { return Error{"The engine gave a replacement for some matches only."}; }

// Only the first max_matches matches are marked for listing, but every match is replaced. Any Add
// failure ends the build, the length limit included.
Result<protocol::ReplacedText> BuildReplaced(std::u16string_view text, const FoundMatches& all,
                                             std::size_t max_matches) {
  if (all.replacements.size() != all.matches.size()) return Partial();
  ReplacedTextBuilder builder(text);
  for (std::size_t i = 0; i < all.matches.size(); ++i) {
    const protocol::MatchSpan& match = all.matches[i];
    if (std::optional<Error> failed = builder.Add(match.start, match.end, all.replacements[i], i < max_matches)) {
      return *failed;
    }
  }
  return std::move(builder).Finish();
}

// Used when the adapter reports byte spans in the text's UTF-8. Each span is checked against the
// encoded length before it is used.
Result<protocol::ReplacedText> BuildReplacedInUtf8(std::u16string_view text, const FoundMatches& all,
                                                   std::size_t max_matches) {
  if (all.utf8_replacements.size() != all.matches.size() || all.utf8_spans.size() != all.matches.size()) {
    return Partial();
  }
  const std::string utf8 = Utf16ToUtf8(text);
  Utf8ReplacedTextBuilder builder(utf8);
  for (std::size_t i = 0; i < all.matches.size(); ++i) {
    const auto [start, end] = all.utf8_spans[i];
    if (start > end || end > utf8.size()) return Error{"The engine gave a match outside the text."};
    if (std::optional<Error> failed = builder.Add(start, end, all.utf8_replacements[i], i < max_matches)) {
      return *failed;
    }
  }
  return std::move(builder).Finish();
}

}  // namespace

protocol::RunAnswer RunCompiledEngine(EngineAdapter& adapter, const RunInput& input,
                                      std::size_t max_matches) {
  Result<CompiledGroups> compiled = adapter.Compile(input.source, input.flags, input.dialect);
  if (!compiled.ok()) return compiled.error();
  const std::vector<std::u16string>& names = compiled.value().names;

  // The clock starts after compiling, so elapsed covers only the searching.
  const auto started = std::chrono::steady_clock::now();
  const bool global = input.flags.find(u'g') != std::u16string_view::npos || adapter.EveryLine();
  long limit = kFirstMatch;
  // With max_matches 3 the limit is 4: a fourth match proves the list was cut. A replacement needs
  // every match, or the replaced text would stop early.
  if (global) limit = input.replacement ? kEveryMatch : static_cast<long>(max_matches) + 1;

  std::optional<std::u16string> replacement;
  if (input.replacement) {
    // Decoded here only if the adapter doesn't read escapes itself; otherwise it would see them
    // twice.
    replacement = input.replacement_escapes && !adapter.ReadsReplacementEscapes()
                      ? protocol::DecodeReplacementEscapes(*input.replacement)
                      : std::u16string(*input.replacement);
  }

  Result<FoundMatches> found = adapter.Find(input.text, limit, replacement, names);
  if (!found.ok()) return found.error();
  FoundMatches& all = found.value();

  protocol::RunSuccess run;
  if (replacement) {
    Result<protocol::ReplacedText> replaced =
        all.utf8_replacements.empty() ? BuildReplaced(input.text, all, max_matches)
                                      : BuildReplacedInUtf8(input.text, all, max_matches);
    if (!replaced.ok()) return replaced.error();
    run.replaced = std::move(replaced).value();
  }
  // This runs after the replaced text is built, so the cut never reaches the replacement.
  run.truncated = all.matches.size() > max_matches;
  if (run.truncated) all.matches.resize(max_matches);
  run.matches = std::move(all.matches);

  if (input.tests) {
    std::vector<std::optional<protocol::Span>> outcomes;
    outcomes.reserve(input.tests->size());
    for (const std::u16string& test : *input.tests) {
      // Each test string gets a first-match search with no replacement. It uses the names from the
      // single compile.
      Result<FoundMatches> first = adapter.Find(test, kFirstMatch, std::nullopt, names);
      if (!first.ok()) return first.error();
      if (first.value().matches.empty()) {
        outcomes.emplace_back(std::nullopt);
      } else {
        const protocol::MatchSpan& m = first.value().matches.front();
        outcomes.emplace_back(protocol::Span{m.start, m.end});
      }
    }
    run.tests = std::move(outcomes);
  }
  run.elapsed = MillisecondsSince(started);
  return run;
}

}  // namespace qx::adapters
