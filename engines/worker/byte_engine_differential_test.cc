// The engines that work on UTF-8 bytes (std::regex without w, Lua, RE2,
// musl) through a real worker against each library run directly, on
// generated patterns that can begin or end a match inside a character and
// texts of two-, three- and four-byte characters: the replaced text must be
// the library's own bytes, decoded once (ill-formed sequences as U+FFFD),
// and the match offsets follow the one rule of Utf8OffsetMap::ToUtf16Span.

#include <gtest/gtest.h>
#include <lua.hpp>
#include <re2/re2.h>

#include <algorithm>
#include <sstream>

#include "engines/worker/differences_test_support.h"

namespace qx::worker::differences {
namespace {

const std::vector<std::u16string> kTexts = {u"é", u"aé", u"KÉ", u"é\U0001F600a", u"日本", u"ab"};

// The rule, written out apart from the adapters: a start inside a
// character goes back to its start, an end inside one on to its end, an
// empty span stays at the start of its character.
std::pair<std::size_t, std::size_t> Rule(const std::string& utf8, std::size_t start, std::size_t end) {
  std::vector<std::size_t> units_at(utf8.size() + 1, 0);  // UTF-16 offset of each byte's character
  std::vector<bool> boundary(utf8.size() + 1, false);
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t from = pos;
    const char32_t c = DecodeUtf8(utf8, &pos);
    boundary[from] = true;
    for (std::size_t b = from; b < pos; ++b) units_at[b] = units;
    units += c > 0xFFFF ? 2 : 1;
  }
  units_at[utf8.size()] = units;
  boundary[utf8.size()] = true;
  if (end <= start) return {units_at[start], units_at[start]};
  std::size_t after = end;
  while (!boundary[after]) ++after;
  return {units_at[start], units_at[after]};
}

// Matches from lines of byte offsets ("s e s1 e1 …", -1 for a group that
// took no part), each through the rule.
std::vector<Match> ByRule(const std::string& utf8, const std::vector<std::vector<long>>& lines) {
  std::vector<Match> out;
  for (const auto& offsets : lines) {
    Match match;
    std::tie(match.start, match.end) = Rule(utf8, static_cast<std::size_t>(offsets[0]), static_cast<std::size_t>(offsets[1]));
    for (std::size_t g = 1; 2 * g + 1 < offsets.size(); ++g) {
      if (offsets[2 * g] < 0) continue;
      const auto [start, end] =
          Rule(utf8, static_cast<std::size_t>(offsets[2 * g]), static_cast<std::size_t>(offsets[2 * g + 1]));
      match.groups.push_back({static_cast<std::uint32_t>(g), start, end});
    }
    out.push_back(std::move(match));
  }
  return out;
}

// The numbers at the start of each line, up to " = " where there is one.
std::vector<std::vector<long>> OffsetLines(const std::string& output) {
  std::vector<std::vector<long>> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream numbers(line.substr(0, line.find(" = ")));
    std::vector<long> offsets;
    for (long n; numbers >> n;) offsets.push_back(n);
    lines.push_back(std::move(offsets));
  }
  return lines;
}

std::string Where(std::u16string_view flavor, std::u16string_view pattern, std::u16string_view text,
                  std::u16string_view replacement) {
  return Utf16ToUtf8(flavor) + ": pattern " + Utf16ToUtf8(pattern) + ", text " + Utf16ToUtf8(text) +
         ", replacement " + Utf16ToUtf8(replacement);
}

class ByteEngines : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker_.started()) << worker_.start_error(); }

  // One case: the worker must give `expected` (the engine's bytes) decoded.
  void Expect(std::u16string_view flavor, std::u16string_view pattern, std::u16string_view text,
              std::u16string_view replacement, const std::optional<std::string>& expected) {
    const Answer answer = worker_.Run(flavor, pattern, u"g", text, replacement);
    const std::string where = Where(flavor, pattern, text, replacement);
    ++cases_;
    if (!expected) {
      EXPECT_FALSE(answer.ok) << where;
      return;
    }
    ASSERT_TRUE(answer.ok) << where << ": " << answer.error;
    const std::u16string quilvex = answer.replaced.value_or(u"");
    if (quilvex != Utf8ToUtf16(*expected) && ++differ_ <= 25) {
      ADD_FAILURE() << where << ": engine " << Utf16ToUtf8(Utf8ToUtf16(*expected)) << " (" << Hex(*expected)
                    << "), Quilvex " << Utf16ToUtf8(quilvex);
    }
    // Two insertions may share a character they each take part of.
    std::size_t previous = 0;
    for (const protocol::Span& span : answer.replaced_spans) {
      EXPECT_TRUE(previous <= span.start && span.start <= span.end && span.end <= quilvex.size()) << where;
      previous = span.start;
    }
  }

  void ExpectMatches(std::u16string_view flavor, std::u16string_view pattern, std::u16string_view text,
                     const std::vector<Match>& expected) {
    const Answer answer = worker_.Run(flavor, pattern, u"g", text, std::nullopt);
    ASSERT_TRUE(answer.ok) << Where(flavor, pattern, text, u"") << ": " << answer.error;
    EXPECT_EQ(Describe(answer.matches), Describe(expected)) << Where(flavor, pattern, text, u"");
  }

  void TearDown() override { EXPECT_EQ(differ_, 0) << "of " << cases_ << " cases"; }

  WorkerRuns worker_;
  int cases_ = 0, differ_ = 0;
};

// libc++'s own regex_iterator and format(), with the text between matches
// kept as the standard's regex_replace keeps it (libc++ 14's regex_replace
// drops the character it steps over after an empty match, which Quilvex
// doesn't copy: "x*" with "-" on "ab" is "-a-b-", not "---").
TEST_F(ByteEngines, StdRegexWithoutWMatchesItsIteratorAndFormat) {
  const std::vector<std::u16string> patterns = Sequences({u".", u"x*", u"\\B", u"[^a]", u"(.)", u"a"}, 2);
  for (const std::u16string& pattern : patterns) {
    for (const std::u16string& text : kTexts) {
      const std::string utf8 = Utf16ToUtf8(text);
      for (const std::u16string replacement : {u"$&", u"-", u"[$&]", u"$1$1"}) {
        const std::string listed = RunProgram(
            {QX_TEST_CXX_DIRECT, "ECMAScript", "-", Utf16ToUtf8(pattern), utf8, Utf16ToUtf8(replacement)});
        ASSERT_EQ(listed.rfind("error", 0), std::string::npos) << Utf16ToUtf8(pattern);
        const std::vector<std::vector<long>> lines = OffsetLines(listed);
        if (replacement == u"-") ExpectMatches(u"cpp-ecmascript", pattern, text, ByRule(utf8, lines));
        std::string out;
        std::size_t previous = 0, line_start = 0;
        for (const auto& offsets : lines) {
          const std::size_t line_end = listed.find('\n', line_start);
          const std::size_t format = listed.find(" = ", line_start) + 3;
          const auto start = static_cast<std::size_t>(offsets[0]);
          if (start > previous) out += utf8.substr(previous, start - previous);
          out += listed.substr(format, line_end - format);
          previous = std::max(previous, static_cast<std::size_t>(offsets[1]));
          line_start = line_end + 1;
        }
        out += utf8.substr(previous);
        Expect(u"cpp-ecmascript", pattern, text, replacement, out);
      }
    }
  }
}

TEST_F(ByteEngines, LuaMatchesStringGsub) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  const auto gsub = [lua](const std::string& text, const std::string& pattern,
                          const std::string& replacement) -> std::optional<std::string> {
    lua_getglobal(lua, "string");
    lua_getfield(lua, -1, "gsub");
    lua_remove(lua, -2);
    lua_pushlstring(lua, text.data(), text.size());
    lua_pushlstring(lua, pattern.data(), pattern.size());
    lua_pushlstring(lua, replacement.data(), replacement.size());
    if (lua_pcall(lua, 3, 1, 0) != LUA_OK) {
      lua_pop(lua, 1);
      return std::nullopt;
    }
    std::size_t length = 0;
    const char* out = lua_tolstring(lua, -1, &length);
    std::string result(out, length);
    lua_pop(lua, 1);
    return result;
  };
  const std::vector<std::u16string> patterns = Sequences({u".", u"a", u"x*", u"(.)", u"[^a]"}, 2);
  for (const std::u16string& pattern : patterns) {
    for (const std::u16string& text : kTexts) {
      for (const std::u16string replacement : {u"%0", u"%0%0", u"-", u"[%1]"}) {
        Expect(u"lua", pattern, text, replacement,
               gsub(Utf16ToUtf8(text), Utf16ToUtf8(pattern), Utf16ToUtf8(replacement)));
      }
    }
  }
  lua_close(lua);
}

TEST_F(ByteEngines, Re2MatchesGlobalReplace) {
  const std::vector<std::u16string> patterns = Sequences({u"\\C", u"\\B", u"x*", u"(\\C)", u".", u"a"}, 2);
  for (const std::u16string& pattern : patterns) {
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 re(Utf16ToUtf8(pattern), options);
    ASSERT_TRUE(re.ok()) << Utf16ToUtf8(pattern);
    for (const std::u16string& text : kTexts) {
      for (const std::u16string replacement : {u"\\0", u"-", u"[\\0]", u"\\0\\0"}) {
        std::string out = Utf16ToUtf8(text);
        RE2::GlobalReplace(&out, re, Utf16ToUtf8(replacement));
        Expect(u"re2", pattern, text, replacement, out);
      }
    }
  }
}

TEST_F(ByteEngines, MuslMatchesItsOwnWalkWithSedsAmpersand) {
  const std::vector<std::u16string> patterns = Sequences({u".", u"x*", u"[^a]", u"(.)", u"a"}, 2);
  for (const std::u16string& pattern : patterns) {
    for (const std::u16string& text : kTexts) {
      const std::string utf8 = Utf16ToUtf8(text);
      const std::vector<std::vector<long>> lines =
          OffsetLines(RunProgram({QX_TEST_POSIX_DIRECT, "E", Utf16ToUtf8(pattern), utf8}));
      ExpectMatches(u"posix-ere", pattern, text, ByRule(utf8, lines));
      for (const std::u16string replacement : {u"&", u"-", u"[&]"}) {
        // sed's & in bytes, over musl's own matches.
        std::string out;
        std::size_t previous = 0;
        for (const auto& offsets : lines) {
          const auto start = static_cast<std::size_t>(offsets[0]), end = static_cast<std::size_t>(offsets[1]);
          out += utf8.substr(previous, start - previous);
          for (char16_t c : replacement) {
            out += c == u'&' ? utf8.substr(start, end - start) : std::string(1, static_cast<char>(c));
          }
          previous = end;
        }
        out += utf8.substr(previous);
        Expect(u"posix-ere", pattern, text, replacement, out);
      }
    }
  }
}

}  // namespace
}  // namespace qx::worker::differences
