/*
 * Checks the Lua adapter against Lua itself. A separate, unlimited Lua state runs string.gmatch
 * and string.gsub on the same inputs, and the adapter's matches, written in the same text format,
 * must agree with its output. Other tests cover group counts, UTF-16 offsets, and placing captures
 * when the twin would need more than Lua's 32 captures. They also cover how find, gmatch and gsub
 * read a leading caret, the cleaned error messages, and a normal run after Lua ran out of memory.
 */
#include "engines/adapters/lua/lua_adapter.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/adapters/lua/lua_module.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::lua {
namespace {

using testing::In;
using testing::Spans;
using testing::SpansOf;

// Lua itself, in a state of its own: what string.gmatch yields (each match's
// captures, or the whole match when there are none, "|"-joined and
// ";"-terminated) and what string.gsub makes.
class DirectLua {
 public:
  // Opens every standard library in a state with Lua's default allocator, so no memory limit
  // applies here.
  DirectLua() : state_(luaL_newstate()) { luaL_openlibs(state_); }
  ~DirectLua() { lua_close(state_); }

  std::string Run(const char* script, std::string_view text, std::string_view pattern,
                  std::string_view replacement = "") {
    // Each call loads the script as a chunk and passes text, pattern and replacement as its three
    // varargs. The chunk's single result is read as a string and popped, so the stack ends as it
    // began.
    EXPECT_EQ(luaL_loadstring(state_, script), LUA_OK);
    lua_pushlstring(state_, text.data(), text.size());
    lua_pushlstring(state_, pattern.data(), pattern.size());
    lua_pushlstring(state_, replacement.data(), replacement.size());
    EXPECT_EQ(lua_pcall(state_, 3, 1, 0), LUA_OK) << lua_tostring(state_, -1);
    std::string out = lua_tostring(state_, -1);
    lua_pop(state_, 1);
    return out;
  }

 private:
  lua_State* state_;
};

// Wraps gmatch's iterator so that each step yields true and a packed table. A first value of nil
// ends the loop, and n keeps the count, so position captures come out as numbers through tostring.
constexpr char kGmatch[] = R"(
  local text, pattern = ...
  local out = {}
  for _, values in (function()
    local next_match = string.gmatch(text, pattern)
    return function() local t = table.pack(next_match()); if t[1] ~= nil then return true, t end end
  end)() do
    local parts = {}
    for i = 1, values.n do parts[i] = tostring(values[i]) end
    out[#out + 1] = table.concat(parts, "|") .. ";"
  end
  return table.concat(out))";
// The outer parentheses keep only gsub's first result, the text, and drop its count.
constexpr char kGsub[] = R"(
  local text, pattern, replacement = ...
  return (string.gsub(text, pattern, replacement)))";

// The adapter's matches written as kGmatch writes them: each capture's text
// (a position capture's 1-based number), or the whole match's.
std::string AsGmatchWrites(const protocol::RunAnswer& answer, std::u16string_view text,
                           const std::vector<bool>& is_position) {
  // Position captures are written as Lua numbers them: the UTF-8 length of the text before the
  // group, plus one. For "(%a+)()" on "one two", the second group starts at UTF-16 offset 3 and is
  // written as "4".
  std::string out;
  for (const protocol::MatchSpan& match : answer.value().matches) {
    if (match.groups.empty()) {
      out += Utf16ToUtf8(text.substr(match.start, match.end - match.start)) + ";";
      continue;
    }
    for (std::size_t k = 0; k < match.groups.size(); ++k) {
      const protocol::GroupSpan& group = match.groups[k];
      if (k > 0) out += "|";
      out += is_position[k] ? std::to_string(Utf16ToUtf8(text.substr(0, group.start)).size() + 1)
                            : Utf16ToUtf8(text.substr(group.start, group.end - group.start));
    }
    out += ";";
  }
  return out;
}

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Default memory limit, a fresh adapter for each test.
    Result<std::unique_ptr<EngineAdapter>> loaded = LoadLuaAdapter();
    ASSERT_TRUE(loaded.ok());
    adapter_ = std::move(loaded).value();
  }
  protocol::RunAnswer Run(const RunInput& input) { return adapter_->Run(input, protocol::kMaxMatches); }
  std::unique_ptr<EngineAdapter> adapter_;
};

// Each case runs once to match and once with the replacement, both global, and compares the
// results with DirectLua on the same UTF-8 bytes.
TEST_F(LuaTest, MatchesAndReplacesAsLuaDoesDirectly) {
  const struct {
    const char* pattern;
    const char* text;
    const char* replacement;
  } kCases[] = {
      {"a*", "bab", "<%0>"},
      {"(%a+)=(%d+)", "x=1, yy=22, z=", "%2:%1"},
      {"(%a+)()", "one two", "[%1 at %2]"},
      {"%b()", "f(a(b)c) (d", "<%0>"},
      {"((%a)%2)", "aabbcd", "%1"},
      {"(h)(e)(l)(l)(o)%5", "helloo", "!"},
      // %6 would be %11 in the twin: Lua's values placed in the match instead.
      {"(a)(b)(c)(d)(e)(f+)%6", "xabcdeffff", "%6"},
      {"%f[%w]%w+", "THE (quick) fox", "_"},
      {"[%]x]+", "a]]x]b", "#"},
      {"é+", "café éé 😀", "E"},
      {"[^%s]+", "é 😀x", "(%0)"},
      {"", "ab", "|"},
      {"^a", "aaa", "X"},
  };
  DirectLua lua;
  for (const auto& c : kCases) {
    const std::u16string source = Utf8ToUtf16(c.pattern), text = Utf8ToUtf16(c.text),
                         replacement = Utf8ToUtf16(c.replacement);
    const protocol::RunAnswer found = Run(In(source, u"g", text));
    ASSERT_TRUE(found.ok()) << c.pattern << ": " << found.error().message;
    // The adapter reports only spans, so ReadCaptures on the UTF-8 pattern tells which groups to
    // write as positions.
    EXPECT_EQ(AsGmatchWrites(found, text, ReadCaptures(c.pattern).is_position),
              lua.Run(kGmatch, c.text, c.pattern))
        << c.pattern;

    RunInput input = In(source, u"g", text);
    input.replacement = replacement;
    const protocol::RunAnswer replaced = Run(input);
    ASSERT_TRUE(replaced.ok()) << c.pattern << ": " << replaced.error().message;
    EXPECT_EQ(Utf16ToUtf8(replaced.value().replaced->text), lua.Run(kGsub, c.text, c.pattern, c.replacement))
        << c.pattern;
  }
}

// Brackets after %b, inside a set, after %f or escaped as "%(" are plain characters, so "[(]%((a)"
// has one capture and "%b()" none.
TEST_F(LuaTest, GroupCountsAndSpans) {
  const struct {
    std::u16string_view pattern;
    std::size_t groups;
  } kCounts[] = {
      {u"(%a+)()", 2}, {u"%b()", 0}, {u"[(]%((a)", 1}, {u"%f[(]x", 0}, {u"((a)(b))", 3},
  };
  for (const auto& c : kCounts) {
    Result<CompiledGroups> compiled = adapter_->Compile(c.pattern, u"", u"");
    ASSERT_TRUE(compiled.ok()) << Utf16ToUtf8(c.pattern);
    EXPECT_EQ(compiled.value().group_count, c.groups) << Utf16ToUtf8(c.pattern);
  }

  // é is two bytes, the emoji four: offsets come back in UTF-16 units.
  const protocol::RunAnswer answer = Run(In(u"(%S+)()", u"g", u"é😀 x"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // é is 1 UTF-16 unit and the emoji 2, so the six bytes of the first match span 0..3, and its
  // position capture sits at 3. After the space, "x" spans 4..5.
  ASSERT_EQ(answer.value().matches.size(), 2u);
  EXPECT_EQ(answer.value().matches[0],
            (protocol::MatchSpan{0, 3, {{1, std::nullopt, 0, 3}, {2, std::nullopt, 3, 3}}}));
  EXPECT_EQ(answer.value().matches[1],
            (protocol::MatchSpan{4, 5, {{1, std::nullopt, 4, 5}, {2, std::nullopt, 5, 5}}}));

  // Seventeen captures: a twin would need 34, past Lua's 32, so Lua's values
  // are placed in the match, each after the one closed before it.
  std::u16string seventeen;
  // 17 captures: each string capture takes two twin indexes, so a twin would need 34.
  for (int k = 0; k < 17; ++k) seventeen += u"(a)";
  // Without the g flag there is one match, 1..18. Capture k is searched from the end of capture
  // k-1, so it lands at k+1..k+2.
  const protocol::RunAnswer placed = Run(In(seventeen, u"", u"x" + std::u16string(17, u'a')));
  ASSERT_TRUE(placed.ok()) << placed.error().message;
  ASSERT_EQ(placed.value().matches.size(), 1u);
  ASSERT_EQ(placed.value().matches[0].groups.size(), 17u);
  for (std::size_t k = 0; k < 17; ++k) {
    EXPECT_EQ(placed.value().matches[0].groups[k], (protocol::GroupSpan{static_cast<std::uint32_t>(k + 1),
                                                                        std::nullopt, k + 1, k + 2}));
  }

  // "(a(b)c)" balances at 1..8; "(d" never closes, so nothing more matches.
  const protocol::RunAnswer balanced = Run(In(u"%b()", u"g", u"f(a(b)c) (d"));
  ASSERT_TRUE(balanced.ok());
  EXPECT_EQ(SpansOf(balanced), (Spans{{1, 8}}));
}

TEST_F(LuaTest, FindGmatchAndGsubReadALeadingCaretEachTheirWay) {
  // string.find anchors; gmatch reads "^" as a character; gsub anchors.
  EXPECT_EQ(SpansOf(Run(In(u"^a", u"", u"aaa"))), (Spans{{0, 1}}));
  // With g and no replacement the pattern becomes "%^a", a literal caret, which "aaa" lacks.
  EXPECT_EQ(SpansOf(Run(In(u"^a", u"g", u"aaa"))), Spans{});
  EXPECT_EQ(SpansOf(Run(In(u"^a", u"g", u"x^a"))), (Spans{{1, 3}}));
  RunInput input = In(u"^a", u"g", u"aaa");
  input.replacement = u"X";
  const protocol::RunAnswer replaced = Run(input);
  ASSERT_TRUE(replaced.ok());
  // gsub anchors, so only the first "a" is replaced.
  EXPECT_EQ(replaced.value().replaced->text, u"Xaa");
}

TEST_F(LuaTest, MessagesAreLuasCleaned) {
  const struct {
    std::u16string_view pattern;
    std::u16string_view replacement;
    const char* message;
  } kCases[] = {
      {u"(", u"", "Unfinished capture"},
      {u"%", u"", "Malformed pattern (ends with '%')"},
      {u"[a", u"", "Malformed pattern (missing ']')"},
      {u"%b", u"", "Malformed pattern (missing arguments to '%b')"},
      // Reached only on a text: the twin pattern must not lend %2 a meaning.
      {u"(a)%2", u"", "Invalid capture index %2"},
      {u"(a)", u"%2", "Invalid capture index %2"},
      {u"(a)", u"%x", "Invalid use of '%' in replacement string"},
  };
  for (const auto& c : kCases) {
    // The text "aa" lets Lua reach the back reference and the replacement's escapes, which it
    // checks only while matching or replacing.
    RunInput input = In(c.pattern, u"g", u"aa");
    if (!c.replacement.empty()) input.replacement = c.replacement;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_FALSE(answer.ok()) << c.message;
    EXPECT_EQ(answer.error().message, c.message);
  }
  // The chunk name, the line number and the ": " are dropped, and the first letter is upper-cased.
  EXPECT_EQ(CleanMessage("[string \"x\"]:12: bad thing"), "Bad thing");
}

TEST(LuaRecoveryTest, ARunAfterLuaRanOutOfMemoryWorksNormally) {
  // A 4 MiB limit.
  Result<std::unique_ptr<EngineAdapter>> loaded = LoadLuaAdapter(/*memory_limit=*/4 << 20);
  ASSERT_TRUE(loaded.ok());
  EngineAdapter& adapter = *loaded.value();
  // Every capture is a copy of the text: far more than Lua may hold.
  const std::u16string text(3 << 20, u'a');
  // Without a replacement, running out of memory gives the module's "not enough memory", cleaned
  // to an upper-case first letter.
  const protocol::RunAnswer failed = adapter.Run(In(u"(.*)", u"g", text), protocol::kMaxMatches);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "Not enough memory");

  // The failed run closed the state, and this run opens a new one.
  const protocol::RunAnswer next = adapter.Run(In(u"(b+)", u"g", u"abbc"), protocol::kMaxMatches);
  ASSERT_TRUE(next.ok()) << next.error().message;
  EXPECT_EQ(next.value().matches, (std::vector<protocol::MatchSpan>{{1, 3, {{1, std::nullopt, 1, 3}}}}));

  // An empty-matching pattern with a long replacement outgrows Lua's memory.
  RunInput input = In(u"", u"g", std::u16string(40000, u'x'));
  // The empty pattern matches 40,001 times in 40,000 x's. Each expansion is 2,000 bytes plus two
  // marker bytes, about 80 MB in all, well past 4 MiB. With a replacement, that is reported as the
  // too-long message.
  const std::u16string replacement(2000, u'r');
  input.replacement = replacement;
  const protocol::RunAnswer too_long = adapter.Run(input, protocol::kMaxMatches);
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().message, protocol::TooLongMessage());
}

}  // namespace
}  // namespace qx::adapters::lua
