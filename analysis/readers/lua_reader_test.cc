// The Lua pattern reader: the items only Lua has, what takes a repetition,
// sets, and the faults Lua itself finds only while matching.

#include "analysis/readers/lua_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"
#include "analysis/tree/tree_json.h"
#include "base/json.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// The spans show where each item starts. The frontier starts at `%` (0), its set at `[` (2) and
// its member at 3. An empty capture's body is the empty span between its parentheses.
TEST(LuaReader, ItemsOnlyLuaHas) {
  // In "a-b-?" each `-` is a lazy repetition. The `?` follows an item that has already taken one
  // operator, so it is a character. %A is a shorthand, while %. and %% are literals folded into
  // one lit.
  constexpr TreeCase kCases[] = {
      {Flavor::kLua, "", "%b()", "balanced{()}"},
      {Flavor::kLua, "", "%b{}x", "balanced{{}} char{x}"},
      {Flavor::kLua, "", "%f[%w]%a+", "frontier{cls{sh{w}}} rep{1,inf sh{a}}"},
      {Flavor::kLua, "", "%f[^%s]", "frontier{cls^{sh{s}}}"},
      {Flavor::kLua, "", "()a()", "capture#1{seq{}} char{a} capture#2{seq{}}"},
      {Flavor::kLua, "", "(a)%1", "capture#1{seq{char{a}}} backref{1}"},
      {Flavor::kLua, "", "((a)%2)", "capture#1{seq{capture#2{seq{char{a}}} backref{2}}}"},
      {Flavor::kLua, "", "a-b-?", "rep{0,inf? char{a}} rep{0,inf? char{b}} char{?}"},
      {Flavor::kLua, "", "%A%.%%", "sh{A} lit{.%}"},
  };
  ExpectTrees(kCases);
  // With spans, each node's dump also carries its start-end offsets in UTF-16 units.
  constexpr TreeCase kSpans[] = {
      {Flavor::kLua, "", "%b()", "balanced{()}@0-4@0-4"},
      {Flavor::kLua, "", "%f[a]", "frontier{cls{char{a}@3-4}@2-5}@0-5@0-5"},
      {Flavor::kLua, "", "()", "capture#1{seq{}@1-1}@0-2@0-2"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

TEST(LuaReader, OnlySingleItemsRepeat) {
  // Only a character, dot, set or class takes an operator, and only one.
  constexpr TreeCase kCases[] = {
      // After a capture, a balance, a frontier or a reference the operators
      // are plain characters.
      {Flavor::kLua, "", "(a)*", "capture#1{seq{char{a}}} char{*}"},
      {Flavor::kLua, "", "%b()+", "balanced{()} char{+}"},
      {Flavor::kLua, "", "(a)%1?", "capture#1{seq{char{a}}} backref{1} char{?}"},
      {Flavor::kLua, "", "%f[a]-", "frontier{cls{char{a}}} char{-}"},
      // An operator with nothing before it is an item of its own.
      {Flavor::kLua, "", "*a", "lit{*a}"},
      {Flavor::kLua, "", "a**", "rep{0,inf char{a}} char{*}"},
      {Flavor::kLua, "", "[ab]+.?%d*", "rep{1,inf cls{char{a} char{b}}} rep{0,1 dot} rep{0,inf sh{d}}"},
      // ^ anchors only first, $ only last.
      {Flavor::kLua, "", "^^a$$", "anchor{start} lit{^a$} anchor{end}"},
      {Flavor::kLua, "", "^*", "anchor{start} char{*}"},
      {Flavor::kLua, "", "(^)", "capture#1{seq{char{^}}}"},
  };
  ExpectTrees(kCases);
}

// Sets: a `]` first, or right after `^`, is a member. An escaped `]` does not close the set.
TEST(LuaReader, Sets) {
  constexpr TreeCase kCases[] = {
      {Flavor::kLua, "", "[]]", "cls{char{]}}"},
      {Flavor::kLua, "", "[^]a]", "cls^{char{]} char{a}}"},
      {Flavor::kLua, "", "[a-z%d_-]", "cls{range{a-z} sh{d} char{_} char{-}}"},
      // A % escapes, and an escaped character starts no range.
      {Flavor::kLua, "", "[%]]", "cls{char{]}}"},
      {Flavor::kLua, "", "[%a-z]", "cls{sh{a} char{-} char{z}}"},
      // Lua checks no order.
      {Flavor::kLua, "", "[z-a]", "cls{range{z-a}}"},
      {Flavor::kLua, "", "[a-]", "cls{char{a} char{-}}"},
  };
  ExpectTrees(kCases);
}

// Each fault becomes an error node where it stands, and reading goes on. "%fa" still yields char
// a, and "%1(a)" still reads the capture that follows.
TEST(LuaReader, Faults) {
  constexpr TreeCase kCases[] = {
      {Flavor::kLua, "", "a)", "char{a} err{invalid pattern capture: a ) with no ( before it}"},
      {Flavor::kLua, "", "a(b", "char{a} err{unfinished capture: a ( with no ) after it}"},
      {Flavor::kLua, "", "((b)", "err{unfinished capture: a ( with no ) after it}"},
      {Flavor::kLua, "", "ab%", "lit{ab} err{malformed pattern (ends with '%')}"},
      {Flavor::kLua, "", "%bx", "err{missing arguments to '%b': it takes two characters, as %b()}"},
      {Flavor::kLua, "", "%fa", "err{missing '[' after '%f' in pattern} char{a}"},
      {Flavor::kLua, "", "%f[a", "err{malformed pattern (missing ']')}"},
      {Flavor::kLua, "", "%0", "err{invalid capture index %0: captures count from 1 (%0 is the whole match only in a replacement)}"},
      {Flavor::kLua, "", "%1(a)", "err{invalid capture index %1: there is no capture 1 closed before it} capture#1{seq{char{a}}}"},
      {Flavor::kLua, "", "(a%1)", "capture#1{seq{char{a} err{invalid capture index %1: there is no capture 1 closed before it}}}"},
      {Flavor::kLua, "", "%z", "err{%z isn’t a class Lua knows (only %a %c %d %g %l %p %s %u %w %x and their capitals)}"},
      {Flavor::kLua, "", "%B", "err{%B isn’t a class Lua knows (only %a %c %d %g %l %p %s %u %w %x and their capitals)}"},
      {Flavor::kLua, "", "[a", "err{malformed pattern (missing ']')}"},
      {Flavor::kLua, "", "[a%]", "err{malformed pattern (missing ']')}"},
      {Flavor::kLua, "", "[]", "err{malformed pattern (missing ']')}"},
  };
  ExpectTrees(kCases);
  // The unfinished second capture never enters the group list, so only capture 1 is listed.
  const ParsedPattern parsed = ParsePattern(Flavor::kLua, u"(a)(b", u"");
  EXPECT_EQ(DumpGroups(parsed), "1");
}

// 33 empty captures take 66 units. The 33rd `(` sits at 64, so its error spans 64-65. The root
// then holds 32 captures, that error and the stray `)`: 34 children.
TEST(LuaReader, ThirtyTwoCapturesAtMost) {
  std::string pattern;
  for (int i = 0; i < 33; ++i) pattern += "()";
  const ParsedPattern parsed = ParsePattern(Flavor::kLua, Utf8ToUtf16(pattern), u"");
  ASSERT_EQ(parsed.root.children.size(), 34u);
  EXPECT_EQ(parsed.groups.size(), 32u);
  const PatternNode& refused = parsed.root.children[32];
  EXPECT_EQ(refused.type, NodeType::kError);
  EXPECT_EQ(refused.text, u"too many captures: Lua takes 32");
  EXPECT_EQ(refused.start, 64u);
  EXPECT_EQ(refused.end, 65u);
  // Its ) then closes nothing.
  EXPECT_EQ(parsed.root.children[33].text, u"invalid pattern capture: a ) with no ( before it");
}

// 😀 is a surrogate pair of two units, so its char spans 0-2 and the `+` extends the repetition to
// 3. The set's range spans 1-6: two pairs and the dash.
TEST(LuaReader, CodePointsBeyondTheBasicPlane) {
  constexpr TreeCase kSpans[] = {
      {Flavor::kLua, "", "😀+", "rep{1,inf char{U+1F600}@0-2}@0-3@0-3"},
      {Flavor::kLua, "", "%b😀x", "balanced{😀x}@0-5@0-5"},
      {Flavor::kLua, "", "[😀-😎]", "cls{range{U+1F600-U+1F60E}@1-6}@0-7@0-7"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// Each %b item here is five units (%, b, a two-unit 😀 and x). The JSON keeps the pair's open and
// close characters whole rather than splitting 😀.
TEST(LuaReader, BalancedPairsKeepEachCharacterWholeInJson) {
  const ParsedPattern parsed = ParsePattern(Flavor::kLua, u"%b😀x%bx😀", u"");
  EXPECT_EQ(Utf16ToUtf8(json::Serialize(NodeToJson(parsed.root))),
            R"({"type":"sequence","start":0,"end":10,"items":[)"
            R"({"type":"balanced","start":0,"end":5,"open":"😀","close":"x"},)"
            R"({"type":"balanced","start":5,"end":10,"open":"x","close":"😀"}]})");
}

// 100000 nested `(` are read on an explicit stack. Only the first 32 open captures; the rest leave
// errors, so the tree does not parse cleanly.
TEST(LuaReader, DeepNestingReadsWithoutRecursion) {
  std::u16string pattern(100000, u'(');
  pattern += std::u16string(100000, u')');
  const ParsedPattern parsed = ParsePattern(Flavor::kLua, pattern, u"");
  EXPECT_FALSE(TreeParsesCleanly(parsed.root));  // 32 captures at most
  EXPECT_EQ(parsed.groups.size(), 32u);
}

}  // namespace
}  // namespace qx::tree
