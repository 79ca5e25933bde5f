// The Lua bridge against Lua's own string.find: JavaScript patterns that
// mean the same in PCRE2, written for Lua by the bridge, find in Lua what
// PCRE2 finds with the original (ASCII texts, where bytes and characters
// agree).

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analysis/convert/bridge_test_support.h"
#include "analysis/convert/bridges.h"
#include "base/utf16.h"

namespace qx::convert {
namespace {

using bridge::testing::Utf8;
using catalogue::Flavor;
using Span = std::optional<std::pair<std::size_t, std::size_t>>;

// Runs the original JavaScript pattern through PCRE2 as the reference, with only the i flag
// mapped. Offsets are in UTF-16 units, which equal Lua's byte offsets for the ASCII texts used
// here. The result is nullopt when compiling fails or nothing matches.
Span Pcre2First(const std::string& pattern, std::string_view flags, const std::string& text) {
  const std::u16string p = Utf8ToUtf16(pattern);
  const std::u16string t = Utf8ToUtf16(text);
  uint32_t options = 0;
  if (flags.find('i') != std::string_view::npos) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(p.data()), p.size(),
                                         options, &error, &offset, nullptr);
  if (code == nullptr) return std::nullopt;
  // The match data is sized from the compiled pattern; the match data and the compiled pattern are
  // both freed before returning.
  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
  Span span;
  if (pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(t.data()), t.size(), 0, 0, data,
                     nullptr) > 0) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    span = std::make_pair(static_cast<std::size_t>(ov[0]), static_cast<std::size_t>(ov[1]));
  }
  pcre2_match_data_free_16(data);
  pcre2_code_free_16(code);
  return span;
}

// Owns one Lua state for the whole test. The standard libraries are opened so that the global
// `string` table exists.
struct LuaState {
  lua_State* state = luaL_newstate();
  LuaState() { luaL_openlibs(state); }
  ~LuaState() { lua_close(state); }
};

// string.find(text, pattern): the span as [start, end), or nullopt; *error
// is Lua's message when the pattern is malformed.
Span LuaFirst(lua_State* L, const std::string& pattern, const std::string& text, std::string* error) {
  // Stack: the string table, string.find, then text and pattern. lua_pcall pops the function and
  // its arguments and leaves two results, or one error message, above the string table.
  lua_getglobal(L, "string");
  lua_getfield(L, -1, "find");
  lua_pushlstring(L, text.data(), text.size());
  lua_pushlstring(L, pattern.data(), pattern.size());
  Span span;
  if (lua_pcall(L, 2, 2, 0) != LUA_OK) {
    *error = lua_tostring(L, -1);
    // Removes the error message and the string table.
    lua_pop(L, 2);
    return span;
  }
  // A failed search returns nil, leaving the span empty.
  if (lua_isinteger(L, -2)) {
    const auto start = static_cast<std::size_t>(lua_tointeger(L, -2));
    const auto end = static_cast<std::size_t>(lua_tointeger(L, -1));
    // Lua reports 1-based inclusive positions: (2, 4) becomes [1, 4).
    span = std::make_pair(start - 1, end);
  }
  // Both results and the string table.
  lua_pop(L, 3);
  return span;
}

// Each row goes from JavaScript to Lua through the bridge, which must report no kLost note. Lua
// must then accept the written pattern and find the same first span as PCRE2 on every text. For
// example, a|b|c becomes [abc], which finds "c" at [2, 3) in "xxcb".
TEST(LuaBridgeAgainstLua, WrittenPatternsFindWhatPcre2Finds) {
  struct Row {
    const char* pattern;
    const char* flags;
    std::vector<const char*> texts;
  };
  const Row rows[] = {
      {"a{2,4}", "", {"a aaaaa", "ba"}},
      {"a{3,}b", "", {"aab aaaab"}},
      {"[a-c]+x", "", {"zzbcax", "x"}},
      {R"(\d+\.\d*)", "", {"pi 3.14", "7."}},
      {R"(\bword\b)", "", {"swordfish word", "words"}},
      {"a+?b", "", {"xaaab"}},
      {"x*?y", "", {"xxy"}},
      {"[^0-9]+", "", {"12ab3"}},
      {R"(\w+@\w+)", "", {"mail me@host now"}},
      {"a|b|c", "", {"xxcb"}},
      {"(?:ab){2}", "", {"abaabab"}},
      {R"(\s+$)", "", {"end   "}},
      {R"(^\s*#)", "", {"  # comment", "x #"}},
      {"[A-Z][a-z]*", "", {"hello World"}},
      {R"([.%\-]+)", "", {"a.%-b"}},
      {R"((a)\1)", "", {"xaay"}},
      {"abc", "i", {"xAbC"}},
      {"[a-c]+", "i", {"zzBcA"}},
      {"a.c", "", {"a\nc abc"}},
      {"colou?r", "", {"color colour"}},
      {R"(\$\d+)", "", {"cost: $42"}},
  };
  LuaState lua;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    ConversionInput input{Utf8ToUtf16(r.pattern), r.flags, std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, Flavor::kJavascript, Flavor::kLua);
    for (const ConversionNote& note : c.notes) {
      EXPECT_NE(note.severity, NoteSeverity::kLost) << Utf8(note.message);
    }
    const std::string lua_pattern = Utf8(c.pattern);
    for (const char* text : r.texts) {
      std::string error;
      const Span there = LuaFirst(lua.state, lua_pattern, text, &error);
      EXPECT_EQ(error, "") << lua_pattern;
      EXPECT_EQ(there, Pcre2First(r.pattern, r.flags, text))
          << "on \"" << text << "\" with Lua's " << lua_pattern;
    }
  }
}

}  // namespace
}  // namespace qx::convert
