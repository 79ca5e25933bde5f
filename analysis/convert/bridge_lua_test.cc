/*
 * Table-driven tests of the Lua bridge. Each row gives a source pattern and its flags, then the
 * pattern, flags and note messages the translation must produce, and one loop per direction checks
 * every row. Two smaller tests cover AddLuaChecks, which adds notes to a Notes passed in across
 * several calls, and WriteLuaReplacement, which turns template pieces into a Lua replacement
 * string. Messages and Utf8 from the test support turn the UTF-16 results and note lists into
 * UTF-8 values that EXPECT_EQ can compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_lua.h"
#include "analysis/convert/bridge_test_support.h"
#include "base/utf16.h"

namespace qx::convert::bridge {
namespace {

using testing::Messages;
using testing::Utf8;

// The note expected wherever a dot, a set or a class can meet a multi-byte character; rows in both
// directions name it through this constant, so its wording is kept in one place.
const char kBytes[] =
    "Lua reads the text a byte at a time (é is two in UTF-8), so ., sets and classes can match "
    "part of a character there";

// The rows show the mappings a change must keep: Lua's lazy - becomes *?, so "a-b" gives "a*?b";
// "%11" becomes "\1(?:)1", where the empty group stops the literal 1 from joining the reference;
// and the i flag is dropped, so "gi" comes out as "g".
TEST(LuaToJavascript, Table) {
  const testing::Case cases[] = {
      {"%d+", "g", R"(\d+)", "g", {}},
      {"%a%A%s%W%x", "", R"([A-Za-z][^A-Za-z][\t-\r ][^0-9A-Za-z][0-9A-Fa-f])", "", {}},
      {"[%a_][%D%S]", "", R"([A-Za-z_][\D\S])", "", {}},
      {"[%A]", "", "[]", "", {"JavaScript can’t put %A (the complement of %a) inside a set"}},
      {"a-b*c+d?", "", "a*?b*c+d?", "", {}},
      {"a.b", "", R"(a[\s\S]b)", "", {kBytes}},
      {"/x|y{}", "", R"(\/x\|y\{\})", "", {}},
      {"%b()", "", R"(\([^()]*\))", "",
       {"%b() matches nested pairs; regular expressions can’t, so this matches only an unnested one"}},
      {"%b''", "", "'[^']*'", "",
       {"%b'' matches nested pairs; regular expressions can’t, so this matches only an unnested one"}},
      {"%f[%w]x", "", "(?<![0-9A-Za-z])(?=[0-9A-Za-z])x", "", {}},
      {"(a)%11", "", R"((a)\1(?:)1)", "", {}},
      {"()a", "", "()a", "",
       {"Lua’s () captures a position (a number); here it captures an empty string"}},
      {"^a$", "gi", "^a$", "g", {}},
  };
  for (const testing::Case& c : cases) {
    // All rows share one loop, so the trace labels any failure with the pattern of the row that
    // caused it.
    SCOPED_TRACE(c.pattern);
    Translation t = TranslateLuaToJavascript(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Counted repeats are unrolled: "a{2,4}" gives two required copies and two optional ones,
// "aaa?a?". An alternation of single characters becomes a set ("a|b|c" gives "[abc]"), and the i
// flag is spelled out as letter pairs ("ab" gives "[aA][bB]").
TEST(JavascriptToLua, Table) {
  const testing::Case cases[] = {
      {"a{2,4}", "", "aaa?a?", "", {}},
      {"a{3,}", "", "aaa+", "", {}},
      {"cat|dog", "", "cat", "", {"Lua has no alternation (|): only the first alternative is kept"}},
      {"a|b|c", "g", "[abc]", "g", {}},
      {"a+?b*?", "", "aa-b-", "", {}},
      {"a??", "", "a?", "",
       {"Lua has a lazy * (written -), and no lazy ? or {n,m}, so this one is greedy"}},
      {R"(\d\s\w\W\D)", "", "%d%s[%w_][^%w_]%D", "", {}},
      {R"([\w.%-])", "", "[%w_.%%%-]", "", {}},
      {"(?:ab){2}", "", "abab", "", {}},
      {"(ab)+", "", "(ab)", "", {"Lua repeats only a single character or class, not a group"}},
      {"é+", "", "é", "",
       {kBytes, "Lua repeats a byte, not a character: é is several, and only the last would repeat"}},
      {"a.b", "", "a[^\n\r]b", "", {kBytes}},
      {"a.b", "s", "a.b", "", {kBytes}},
      {"ab", "i", "[aA][bB]", "", {}},
      {"[a-c]", "i", "[a-cA-C]", "", {}},
      {R"(\bword\b)", "", "%f[%w_]word%f[^%w_]", "", {}},
      {"a^b$c", "m", "abc", "",
       {"Lua has no multiline mode: ^ and $ are the text’s start and end only",
        "Lua’s ^ is an anchor only at the very start of the pattern",
        "Lua’s $ is an anchor only at the very end of the pattern"}},
      {"(?<y>x)\\k<y>", "", "(x)%1", "", {"Lua has no named captures: this one is numbered"}},
      {"a(?=b)", "", "a", "", {"Lua has no lookarounds"}},
      {"[^]", "", ".", "", {kBytes}},
      {"[]", "", "[]", "", {"Lua has no set that matches nothing"}},
      {"a$%", "", "a%%", "", {"Lua’s $ is an anchor only at the very end of the pattern"}},
      {R"(a\$\(\.-)", "", "a%$%(%.%-", "", {}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslateJavascriptToLua(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Both calls add to the same Notes. Only "a*" can match an empty string, and the expected list
// holds the message once.
TEST(LuaChecks, EmptyMatchesWithG) {
  Notes notes;
  AddLuaChecks(u"a*", "g", u"JavaScript", notes);
  AddLuaChecks(u"a+", "g", u"JavaScript", notes);
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{
                "This pattern can match an empty string, and Lua steps past empty matches "
                "differently from JavaScript (and also between the bytes of a character), so the "
                "list of matches may differ"}));
}

// The text "100%" gets its % doubled, group 1 becomes %1 and the whole match %0. The piece for the
// text after the match writes nothing and yields only the note.
TEST(LuaReplacement, Pieces) {
  using K = TemplatePiece::Kind;
  std::vector<TemplatePiece> pieces;
  pieces.push_back({K::kText, u"100%", 0, {}, {}});
  pieces.push_back({K::kGroup, {}, 1, {}, {}});
  pieces.push_back({K::kMatch, {}, 0, {}, {}});
  pieces.push_back({K::kAfter, {}, 0, {}, {}});
  Notes notes;
  EXPECT_EQ(Utf8(WriteLuaReplacement(pieces, notes)), "100%%%1%0");
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{"Lua’s replacements can’t insert the text after the match"}));
}

}  // namespace
}  // namespace qx::convert::bridge
