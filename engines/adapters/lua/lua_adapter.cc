/*
 * Wraps a LuaModule as an EngineAdapter. Compile stores the pattern as UTF-8 and test-runs it on
 * the empty text, so that a pattern Lua refuses becomes an error. Find then runs the stored
 * pattern on each text, and it maps the module's byte offsets for matches and captures back to
 * UTF-16 spans. With a replacement, Find also passes on each match's byte span and gsub's
 * expansions. CleanMessage trims Lua's error text. LoadLuaAdapter builds the adapter, or reports
 * an error when no Lua state could be made.
 */
#include "engines/adapters/lua/lua_adapter.h"

#include <cerrno>
#include <tuple>
#include <utility>

#include "base/utf16.h"
#include "engines/adapters/lua/lua_module.h"
#include "engines/adapters/offset_maps.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::lua {
namespace {

class LuaAdapter final : public EngineAdapter {
 public:
  explicit LuaAdapter(std::size_t memory_limit) : module_(memory_limit) {}

  bool ready() const { return module_.ready(); }

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override {
    // Find searches with whatever pattern was stored here last, so Compile must run before the
    // first Find.
    pattern_ = Utf16ToUtf8(source);
    // Searching the empty text with kFirstMatch makes Lua read the pattern as far as an empty
    // subject lets it. A negative count means Lua raised an error, whose message is cleaned.
    if (module_.Find("", pattern_, /*global=*/false, kFirstMatch, nullptr) < 0) {
      return Error{CleanMessage(module_.Message())};
    }
    CompiledGroups compiled;
    // For example "(%a+)()" gives 2 groups. names gets one entry per group plus one for the whole
    // match, all left empty.
    compiled.group_count = ReadCaptures(pattern_).is_position.size();
    compiled.names.resize(compiled.group_count + 1);
    return compiled;
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    const std::string utf8 = Utf16ToUtf8(text);
    std::optional<std::string> template_utf8;
    if (replacement) template_utf8 = Utf16ToUtf8(*replacement);
    // Any limit other than kFirstMatch asks for a global walk; the replacement pointer is null
    // when no replacement was given.
    const long count = module_.Find(utf8, pattern_, /*global=*/limit != kFirstMatch, limit,
                                    template_utf8 ? &*template_utf8 : nullptr);
    // The module answers kOutOfMemory only for a run with a replacement, and that run is reported
    // as the protocol's too-long message.
    if (count == LuaModule::kOutOfMemory) return Error{protocol::TooLongMessage()};
    if (count < 0) return Error{CleanMessage(module_.Message())};

    // Converts byte offsets into the UTF-8 form of `text` back to UTF-16 unit offsets.
    const Utf8OffsetMap map(text);
    FoundMatches found;
    found.matches.reserve(static_cast<std::size_t>(count));
    for (const LuaMatch& lua_match : module_.Matches()) {
      protocol::MatchSpan match;
      std::tie(match.start, match.end) = map.ToUtf16Span(lua_match.start, lua_match.end);
      for (std::size_t k = 0; k < lua_match.captures.size(); ++k) {
        const auto [start, end] = lua_match.captures[k];
        // Captures the module could not place are -1 and are left out, so the group numbers may
        // skip. The number k + 1 keeps each group's 1-based number either way.
        if (start < 0) continue;
        const auto [from, to] = map.ToUtf16Span(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        match.groups.push_back({static_cast<std::uint32_t>(k + 1), std::nullopt, from, to});
      }
      found.matches.push_back(std::move(match));
      // Lua works on bytes: the replaced text is put together in bytes.
      if (replacement) found.utf8_spans.emplace_back(lua_match.start, lua_match.end);
    }
    // Moved out of the module, which holds no replacements until the next Find.
    if (replacement) found.utf8_replacements = module_.TakeReplacements();
    return found;
  }

 private:
  LuaModule module_;
  std::string pattern_;
};

}  // namespace

// For "[string \"x\"]:12: bad thing", close finds "]:", the digits "12" are skipped, and ": "
// follows them, so the prefix is dropped and the result is "Bad thing". With no digits there, or
// no ": " after them, the whole message is kept.
std::string CleanMessage(std::string_view message) {
  // Lua's chunk names look like [string "…"]:12: before the message.
  if (message.starts_with("[string ")) {
    const std::size_t close = message.find("]:");
    if (close != std::string_view::npos) {
      std::size_t at = close + 2;
      const std::size_t digits = at;
      while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
      if (at > digits && message.substr(at, 2) == ": ") message.remove_prefix(at + 2);
    }
  }
  std::string clean(message);
  // Only an ASCII lower-case first byte is raised; any other first character stays as it is.
  if (!clean.empty() && clean[0] >= 'a' && clean[0] <= 'z') clean[0] = clean[0] - 'a' + 'A';
  return clean;
}

Result<std::unique_ptr<EngineAdapter>> LoadLuaAdapter(std::size_t memory_limit) {
  // A limit of 0 selects the module's default.
  auto adapter = std::make_unique<LuaAdapter>(memory_limit == 0 ? LuaModule::kDefaultMemoryLimit : memory_limit);
  // ready() is false when the module could make no Lua state.
  if (!adapter->ready()) return Error{"Couldn’t load the Lua engine (" + std::to_string(ENOMEM) + ")"};
  return std::unique_ptr<EngineAdapter>(std::move(adapter));
}

}  // namespace qx::adapters::lua
