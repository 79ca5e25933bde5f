/*
 * Runs PCRE2's 16-bit matcher for one worker and turns what it finds into protocol matches,
 * replaced text and test outcomes. CompileFor compiles the pattern and stores the source, flags
 * and invalid-UTF choice in the adapter, so Find can later recompile the same pattern when its
 * text holds a lone surrogate. Search is the single match loop. Run and Find each pass it a
 * callback that, after every hit, reads the module's ovector through LastMatch and, when
 * replacing, takes the module's substitution of that same match. A module error is read back
 * through DescribeError and ErrorMessage right after the call that failed.
 */
#include "engines/adapters/pcre2/pcre2_adapter.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/pcre2/pcre2_module.h"
#include "engines/adapters/replaced_text.h"
#include "engines/adapters/run_compiled_engine.h"

namespace qx::adapters::pcre2 {
namespace {

constexpr char kMatchLimitMessage[] = "Too much backtracking: PCRE2’s match limit was reached";

// PCRE2 words its messages in lower case; the page shows sentences.
std::string Sentence(std::u16string_view message) {
  std::u16string text(message);
  // Only a lower-case ASCII first letter is raised, e.g. "missing closing parenthesis" becomes
  // "Missing closing parenthesis"; any other first unit passes unchanged.
  if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') text[0] = text[0] - u'a' + u'A';
  return Utf16ToUtf8(text);
}

std::uint32_t CompileOptions(std::u16string_view flags, bool invalid_utf) {
  // PCRE2_UTF is set whatever the flags are, so a surrogate pair counts as one character.
  std::uint32_t options = PCRE2_UTF;
  // This option lets the subject hold a lone surrogate, which then matches nothing; Search must
  // then leave the UTF check on.
  if (invalid_utf) options |= PCRE2_MATCH_INVALID_UTF;
  // Letters are OR-ed in one by one, so a repeated letter changes nothing and a letter without an
  // option adds 0.
  for (char16_t flag : flags) options |= CompileOptionOf(flag);
  return options;
}

class Pcre2Adapter final : public EngineAdapter {
 public:
  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override {
    // Compile never asks for invalid-UTF matching; Find recompiles with it when its text needs it.
    // The dialect is not read.
    return CompileFor(source, flags, /*invalid_utf=*/false);
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override;

  protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches) override;

  // PCRE2 reads escapes itself, with its extended substitution.
  bool ReadsReplacementEscapes() const override { return true; }

  Pcre2Module& module() { return module_; }

 private:
  Result<CompiledGroups> CompileFor(std::u16string_view source, std::u16string_view flags,
                                    bool invalid_utf);

  // The search loop: calls `on_match` (which returns false to stop) for the
  // first match, and with `global` for every further one.
  template <typename OnMatch>
  std::optional<Error> Search(std::u16string_view text, bool global, OnMatch&& on_match);

  protocol::MatchSpan LastMatch(std::span<const std::u16string> names) const;

  Pcre2Module module_;
  std::u16string source_;
  std::u16string flags_;
  bool invalid_utf_ = false;
};

Result<CompiledGroups> Pcre2Adapter::CompileFor(std::u16string_view source,
                                                std::u16string_view flags, bool invalid_utf) {
  // These are stored before compiling so that Find can recompile the same pattern later and Search
  // knows whether the UTF check may be skipped.
  source_ = source;
  flags_ = flags;
  invalid_utf_ = invalid_utf;
  // A failed compile reports its offset twice, once in the sentence and once as the error's
  // position, e.g. "a(b" gives "Missing closing parenthesis at position 3".
  if (module_.Compile(source, CompileOptions(flags, invalid_utf), 0) != 0) {
    return ErrorAt(Sentence(module_.ErrorMessage()) + " at position " +
                       std::to_string(module_.ErrorOffset()),
                   module_.ErrorOffset());
  }
  CompiledGroups groups;
  groups.group_count = module_.CaptureCount();
  // There is one slot per group plus slot 0 for the whole match; slot 0 and every unnamed group
  // keep an empty name.
  groups.names.resize(groups.group_count + 1);
  const char16_t* entry = module_.NameTable();
  const std::uint32_t size = module_.NameEntrySize();
  // Each name-table entry is NameEntrySize code units long: the group number in the first unit,
  // then the name ending in a zero unit, which the u16string constructor reads up to.
  for (std::uint32_t i = 0; i < module_.NameCount(); ++i, entry += size) {
    const std::uint32_t number = entry[0];
    // With duplicate names a number can appear under several; it keeps the
    // first the table gives it.
    if (number < groups.names.size() && groups.names[number].empty()) {
      groups.names[number] = std::u16string(entry + 1);
    }
  }
  return groups;
}

template <typename OnMatch>
std::optional<Error> Pcre2Adapter::Search(std::u16string_view text, bool global, OnMatch&& on_match) {
  // The check is skipped only for a pattern compiled without invalid-UTF matching, which Run and
  // Find choose only when no lone surrogate is present.
  const std::uint32_t utf_option = invalid_utf_ ? 0 : PCRE2_NO_UTF_CHECK;
  std::size_t start = 0;
  // The first search starts at 0 with no options. Later searches take the start and options the
  // module gives for the next try, so empty matches and \K advance by PCRE2's rule and not by a
  // hand-made step.
  std::uint32_t options = 0;
  for (;;) {
    const int rc = module_.Match(text, start, options | utf_option);
    // No match ends the loop without an error. Hitting the match limit or the heap limit gives
    // that limit's own message, and any other negative code is described by the module.
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc == PCRE2_ERROR_MATCHLIMIT) return Error{kMatchLimitMessage};
    if (rc == PCRE2_ERROR_HEAPLIMIT) {
      // The shift divides the KiB figure by 1024 and rounds down, e.g. 65536 gives "64 MiB".
      return Error{"The PCRE2 engine ran out of its " + std::to_string(kHeapLimitKiB >> 10) + " MiB and was stopped."};
    }
    if (rc < 0) {
      module_.DescribeError(rc);
      return Error{Sentence(module_.ErrorMessage())};
    }
    // The callback is checked before the global flag, so it always sees the first match and can
    // end the loop there.
    if (!on_match()) return std::nullopt;
    if (!global || !module_.Next()) return std::nullopt;
    start = module_.NextStart();
    options = module_.NextOptions();
  }
}

// Reads the match just found from the ovector, a list of start/end pairs in which pair 0 is the
// whole match; offsets are UTF-16 units and pass over unchanged.
protocol::MatchSpan Pcre2Adapter::LastMatch(std::span<const std::u16string> names) const {
  const std::span<const PCRE2_SIZE> ovector = module_.Ovector();
  protocol::MatchSpan match;
  match.start = ovector[0];
  // \K inside a lookahead (allowed only by an extra option) could report an
  // end before the start; the span never runs backwards.
  match.end = std::max(ovector[0], ovector[1]);
  // The bound keeps every pair inside the ovector, e.g. 8 entries give groups 1 to 3. A group that
  // took no part holds PCRE2_UNSET and is left out.
  for (std::size_t group = 1; 2 * group + 1 < ovector.size(); ++group) {
    if (ovector[2 * group] == PCRE2_UNSET) continue;
    protocol::GroupSpan span;
    span.index = static_cast<std::uint32_t>(group);
    // A name is attached only when the compile's name list has a non-empty entry for this number.
    if (group < names.size() && !names[group].empty()) span.name = names[group];
    span.start = ovector[2 * group];
    span.end = ovector[2 * group + 1];
    match.groups.push_back(std::move(span));
  }
  return match;
}

Result<FoundMatches> Pcre2Adapter::Find(std::u16string_view text, long limit,
                                        std::optional<std::u16string_view> replacement,
                                        std::span<const std::u16string> names) {
  // Without invalid-UTF matching the UTF check is skipped, so a lone surrogate in this text first
  // forces a recompile of the stored pattern with that option.
  if (!invalid_utf_ && HasLoneSurrogate(text)) {
    // Copies are taken because CompileFor assigns source_ and flags_ from its arguments, and views
    // of those members would point into the strings being overwritten.
    const std::u16string source = source_, flags = flags_;
    Result<CompiledGroups> again = CompileFor(source, flags, /*invalid_utf=*/true);
    if (!again.ok()) return again.error();
  }
  FoundMatches found;
  std::optional<Error> failure;
  // kFirstMatch stops the search after one match; any other limit lets Search go on for as long as
  // the callback returns true.
  const std::optional<Error> search_failure = Search(text, limit != kFirstMatch, [&] {
    found.matches.push_back(LastMatch(names));
    if (replacement) {
      // Find uses plain substitution without the extended syntax; an unset group expands to empty
      // text.
      const long rc = module_.Replacement(text, *replacement, PCRE2_SUBSTITUTE_UNSET_EMPTY);
      if (rc < 0) {
        module_.DescribeError(static_cast<int>(rc));
        failure = Error{"Replacement: " + Utf16ToUtf8(module_.ErrorMessage())};
        return false;
      }
      found.replacements.emplace_back(module_.Output());
    }
    // A negative limit never stops the loop. Otherwise the loop stops once `limit` matches are
    // listed, e.g. limit 2 stops after the second match.
    return limit < 0 || found.matches.size() < static_cast<std::size_t>(limit);
  });
  // A search error is reported before a replacement error, and either one ends the call with no
  // matches returned.
  if (search_failure) return *search_failure;
  if (failure) return *failure;
  return found;
}

protocol::RunAnswer Pcre2Adapter::Run(const RunInput& input, std::size_t max_matches) {
  // One compile serves the main text and every test string, so a lone surrogate in any of them
  // switches on invalid-UTF matching for all of them.
  bool invalid_utf = HasLoneSurrogate(input.text);
  if (input.tests) {
    for (const std::u16string& test : *input.tests) invalid_utf = invalid_utf || HasLoneSurrogate(test);
  }
  Result<CompiledGroups> compiled = CompileFor(input.source, input.flags, invalid_utf);
  if (!compiled.ok()) return compiled.error();
  const std::vector<std::u16string>& names = compiled.value().names;

  // The clock starts after compiling, so elapsed covers only the searching, replacing and tests.
  const auto started = std::chrono::steady_clock::now();
  // Only the presence of g decides whether the search goes on; CompileOptionOf gives g no compile
  // option.
  const bool global = input.flags.find(u'g') != std::u16string_view::npos;
  const std::uint32_t substitute_options =
      PCRE2_SUBSTITUTE_UNSET_EMPTY | (input.replacement_escapes ? PCRE2_SUBSTITUTE_EXTENDED : 0);

  protocol::RunSuccess run;
  std::optional<ReplacedTextBuilder> builder;
  if (input.replacement) builder.emplace(input.text);
  std::optional<Error> failure;
  const std::optional<Error> search_failure = Search(input.text, global, [&] {
    // Past max_matches a match is no longer listed and truncated is set. Without a replacement the
    // loop stops there; with one it goes on, so every match is still replaced. E.g. 30,000 matches
    // with a 20,000 cap list 20,000 and replace 30,000.
    const bool listed = run.matches.size() < max_matches;
    if (listed) {
      run.matches.push_back(LastMatch(names));
    } else {
      run.truncated = true;
      if (!builder) return false;
    }
    if (builder) {
      const long rc = module_.Replacement(input.text, *input.replacement, substitute_options);
      if (rc < 0) {
        module_.DescribeError(static_cast<int>(rc));
        failure = Error{"Replacement: " + Utf16ToUtf8(module_.ErrorMessage())};
        return false;
      }
      const std::span<const PCRE2_SIZE> ovector = module_.Ovector();
      // The replaced range ends no earlier than it starts, as in LastMatch. `listed` tells the
      // builder whether to record this expansion's place, and any error from Add stops the loop.
      failure = builder->Add(ovector[0], std::max(ovector[0], ovector[1]), module_.Output(), listed);
      if (failure) return false;
    }
    return true;
  });
  if (search_failure) return *search_failure;
  if (failure) return *failure;

  // Each test string is searched once from its start, never globally, and only its first match's
  // span is kept. A failed search, such as reaching the match limit, fails the whole run.
  if (input.tests) {
    std::vector<std::optional<protocol::Span>> outcomes;
    outcomes.reserve(input.tests->size());
    for (const std::u16string& test : *input.tests) {
      std::optional<protocol::Span> outcome;
      const std::optional<Error> test_failure = Search(test, /*global=*/false, [&] {
        const std::span<const PCRE2_SIZE> ovector = module_.Ovector();
        // Tests read no groups, only the whole match, with its end held at or after its start.
        outcome = protocol::Span{ovector[0], std::max(ovector[0], ovector[1])};
        return false;
      });
      if (test_failure) return *test_failure;
      outcomes.push_back(outcome);
    }
    run.tests = std::move(outcomes);
  }

  // Finish runs after the tests, so a failure inside a test is reported before any failure from
  // building the replaced text.
  if (builder) {
    Result<protocol::ReplacedText> replaced = std::move(*builder).Finish();
    if (!replaced.ok()) return replaced.error();
    run.replaced = std::move(replaced).value();
  }
  run.elapsed = MillisecondsSince(started);
  return run;
}

}  // namespace

// Letters with no option, g among them, give 0 and so add nothing in CompileOptions.
std::uint32_t CompileOptionOf(char16_t flag) {
  switch (flag) {
    case u'i': return PCRE2_CASELESS;
    case u'm': return PCRE2_MULTILINE;
    case u's': return PCRE2_DOTALL;
    case u'x': return PCRE2_EXTENDED;
    case u'n': return PCRE2_NO_AUTO_CAPTURE;
    case u'U': return PCRE2_UNGREEDY;
    case u'J': return PCRE2_DUPNAMES;
    case u'u': return PCRE2_UCP;
    default: return 0;
  }
}

Result<std::unique_ptr<EngineAdapter>> LoadPcre2Adapter() {
  auto adapter = std::make_unique<Pcre2Adapter>();
  // If the module is not ready, the adapter is dropped and the load fails with this message.
  if (!adapter->module().ready()) return Error{"Out of memory"};
  return std::unique_ptr<EngineAdapter>(std::move(adapter));
}

}  // namespace qx::adapters::pcre2
