/*
 * Connects the RE2 module to the EngineAdapter interface. Compile turns the UTF-16 pattern into
 * UTF-8 and the flag letters into option bits. Find runs the module's walk on the UTF-8 text and
 * maps each byte offset back to UTF-16 units through Utf8OffsetMap. Run decodes the adapter's own
 * replacement escapes before handing on to the base Run. The module is the only state and holds
 * the pattern of the last Compile, so Find needs a successful Compile first. With a replacement,
 * Find hands back byte spans and the module's rewritten strings rather than a UTF-16 text.
 */
#include "engines/adapters/re2/re2_adapter.h"

#include <optional>
#include <tuple>
#include <utility>

#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/re2/re2_module.h"
#include "engines/protocol/replacement_escapes.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::re2 {
namespace {

// Only an ASCII lower-case first letter is raised, so "missing ): a(" becomes "Missing ): a("; an
// empty message or any other first character comes back unchanged.
std::string Sentence(std::string message) {
  if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] = message[0] - 'a' + 'A';
  return message;
}

class Re2Adapter final : public EngineAdapter {
 public:
  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override {
    // The module answers a negative count on a syntax error, with its Message() set.
    const int groups = module_.Compile(Utf16ToUtf8(source), OptionBits(flags));
    if (groups < 0) return Error{Sentence(module_.Message())};
    CompiledGroups compiled;
    compiled.group_count = static_cast<std::size_t>(groups);
    // The leading empty entry stands for group 0, so names[g] lines up with group g in Find, while
    // the module's Names() starts at group 1.
    compiled.names.emplace_back();
    for (const std::string& name : module_.Names()) compiled.names.push_back(Utf8ToUtf16(name));
    return compiled;
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    const std::string utf8 = Utf16ToUtf8(text);
    std::optional<std::string> rewrite;
    if (replacement) rewrite = Utf16ToUtf8(*replacement);
    // The byte ceiling is three times the replaced-text limit, the same ceiling
    // Utf8ReplacedTextBuilder keeps, so the module can stop the walk early instead of building
    // rewrites without bound.
    const long count = module_.Find(utf8, limit, rewrite ? &*rewrite : nullptr,
                                    3 * std::uint64_t{protocol::kReplacedTextLimit});
    // Both failures are checked before any offsets are read, since the walk may have stopped
    // partway.
    if (count == Re2Module::kTooLong) return Error{protocol::TooLongMessage()};
    if (count == Re2Module::kReplacementFailed) return Error{"Replacement: " + module_.Message()};

    const Utf8OffsetMap map(text);
    FoundMatches found;
    found.matches.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
      // For two groups, at holds six offsets: the whole match in [0] and [1], then one start and
      // end pair per group.
      const std::span<const std::int32_t> at = module_.Offsets(i);
      protocol::MatchSpan match;
      std::tie(match.start, match.end) =
          map.ToUtf16Span(static_cast<std::size_t>(at[0]), static_cast<std::size_t>(at[1]));
      // The bound 2 * group + 1 < at.size() reads groups 1 and 2 when at holds six entries, using
      // indices 2 to 5.
      for (std::size_t group = 1; 2 * group + 1 < at.size(); ++group) {
        // A start of -1 marks a group that took no part; it is left out of the match rather than
        // given an empty span.
        if (at[2 * group] < 0) continue;
        protocol::GroupSpan span;
        span.index = static_cast<std::uint32_t>(group);
        // An empty name, or an index past the names list, leaves the group unnamed.
        if (group < names.size() && !names[group].empty()) span.name = names[group];
        std::tie(span.start, span.end) =
            map.ToUtf16Span(static_cast<std::size_t>(at[2 * group]), static_cast<std::size_t>(at[2 * group + 1]));
        match.groups.push_back(std::move(span));
      }
      found.matches.push_back(std::move(match));
      // RE2 works on bytes (\C takes one): the replaced text is put together
      // in bytes.
      if (replacement) found.utf8_spans.emplace_back(static_cast<std::size_t>(at[0]), static_cast<std::size_t>(at[1]));
    }
    // The moved strings come one per match, in the same order as utf8_spans.
    if (replacement) found.utf8_replacements = module_.TakeReplacements();
    return found;
  }

  protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches) override {
    // Without a replacement, or with the escapes switch off, the input goes to the base Run
    // unchanged.
    if (!input.replacement || !input.replacement_escapes) return EngineAdapter::Run(input, max_matches);
    const std::u16string decoded = DecodeEscapesForRe2(*input.replacement);
    // The copy carries the decoded template, and the caller's input keeps its own.
    RunInput decoded_input = input;
    decoded_input.replacement = decoded;
    return EngineAdapter::Run(decoded_input, max_matches);
  }

  bool ReadsReplacementEscapes() const override { return true; }

 private:
  Re2Module module_;
};

}  // namespace

// Each known letter ORs in its bit, so a repeated letter adds nothing more; "gi" gives only
// kCaseInsensitive, since g is not a compile option.
std::uint32_t OptionBits(std::u16string_view flags) {
  std::uint32_t bits = 0;
  for (char16_t flag : flags) {
    switch (flag) {
      case u'i': bits |= Re2Module::kCaseInsensitive; break;
      case u'm': bits |= Re2Module::kMultiLine; break;
      case u's': bits |= Re2Module::kDotNewline; break;
      case u'U': bits |= Re2Module::kUngreedy; break;
      case u'l': bits |= Re2Module::kLongestMatch; break;
      default: break;
    }
  }
  return bits;
}

// A backslash before a digit or a backslash is copied as a pair for RE2's rewrite, and the other
// escapes are decoded, so "\x41\1" becomes "A\1". Units that ReadReplacementEscape does not take
// are copied one at a time.
std::u16string DecodeEscapesForRe2(std::u16string_view replacement) {
  std::u16string out;
  out.reserve(replacement.size());
  for (std::size_t i = 0; i < replacement.size();) {
    // The check i + 1 < size keeps a trailing lone backslash out of the pair case.
    if (replacement[i] == u'\\' && i + 1 < replacement.size() &&
        ((replacement[i + 1] >= u'0' && replacement[i + 1] <= u'9') || replacement[i + 1] == u'\\')) {
      // Copying "\\" whole stops its second backslash from starting an escape, so "\\n" reaches
      // RE2 as a literal backslash followed by n.
      out.append(replacement.substr(i, 2));
      i += 2;
      continue;
    }
    if (std::optional<protocol::ReplacementEscape> escape = protocol::ReadReplacementEscape(replacement, i)) {
      out += escape->value;
      i = escape->end;
      continue;
    }
    out += replacement[i++];
  }
  return out;
}

Result<std::unique_ptr<EngineAdapter>> LoadRe2Adapter() {
  // Loading has no failing step here, so the Result always holds an adapter.
  return std::unique_ptr<EngineAdapter>(std::make_unique<Re2Adapter>());
}

}  // namespace qx::adapters::re2
