/*
 * Checks the Ruby adapter against the real helper. The tests cover syntax-error text, match
 * offsets converted to UTF-16, how named groups change numbering, String#gsub-style replacement,
 * the replaced-text limit, test strings, recovery after a crash, agreement with ruby run directly,
 * and load failure. Each TEST_F gets a freshly loaded adapter.
 */
#include "engines/adapters/ruby/ruby_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/helper/differential_test_support.h"
#include "engines/adapters/testing/helper_process.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::ruby {
namespace {

using testing::In;
using testing::Outcomes;
using testing::Spans;
using testing::SpansOf;
using testing::TestOutcomes;

// The fixture calls this for every test, so no helper state leaks from one test to the next.
Result<std::unique_ptr<EngineAdapter>> LoadForTest() { return LoadRubyAdapter(HelperCommand(QX_TEST_ENGINES_FOLDER)); }
using RubyTest = testing::FreshAdapterTest<LoadForTest>;

// The flags are given in any order, and the message must show the letters as m, i, x with the
// pattern exactly as typed.
TEST_F(RubyTest, ASyntaxErrorShowsThePatternWithItsOptionsInRubysOrder) {
  const struct {
    std::u16string_view source;
    std::u16string_view flags;
    const char* message;
  } kCases[] = {
      {u"(a", u"", "End pattern with unmatched parenthesis: /(a/"},
      // However the flags are given, Ruby writes m, i, x.
      {u"(a", u"gxim", "End pattern with unmatched parenthesis: /(a/mix"},
      {u"a{2,1}", u"xi", "Upper is smaller than lower in repeat range: /a{2,1}/ix"},
      // The pattern as written: Ruby's own copy would read a\/(.
      {u"é/(", u"m", "End pattern with unmatched parenthesis: /é/(/m"},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, u"a"));
    ASSERT_FALSE(answer.ok()) << Utf16ToUtf8(c.source);
    EXPECT_EQ(answer.error().message, c.message);
  }
}

// Spans are UTF-16 offsets. The UTF-8 é (2 bytes) is 1 unit and the 4-byte emoji is 2 units, so
// ".g" over "é😀x" gives 0–1, 1–3 and 3–4.
TEST_F(RubyTest, FindsByScansWalkWithUtf16Offsets) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      // scan keeps an empty match right after a match (unlike Go's walk).
      {"empty matches", u"a*", u"g", u"bab", {{0, 0}, {1, 2}, {2, 2}, {3, 3}}},
      {"é is one unit, the emoji two", u".", u"g", u"é😀x", {{0, 1}, {1, 3}, {3, 4}}},
      {"offsets after non-ASCII text", u"x+", u"g", u"éé😀xx", {{4, 6}}},
      // The helper reads U+FFFD where the text has a lone surrogate.
      {"a lone surrogate is one unit", u"x|\uFFFD", u"g", u"\xD800x\xDC00😀x", {{0, 1}, {1, 2}, {2, 3}, {5, 6}}},
      {"an empty match never splits a pair", u"", u"g", u"😀", {{0, 0}, {2, 2}}},
      {"without g, the first match only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"i", u"É", u"gi", u"aé", {{1, 2}}},
      {"^ is always a line's start", u"^b", u"g", u"a\nb", {{2, 3}}},
      {"without m, . stops at a line feed", u"a.b", u"g", u"a\nb", {}},
      {"m lets . take a line feed", u"a.b", u"gm", u"a\nb", {{0, 3}}},
      {"x ignores spaces and comments", u"a b # c", u"gx", u"ab", {{0, 2}}},
      {"Onigmo's own \\h", u"\\h+", u"g", u"xa0fz", {{1, 4}}},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

// Onigmo stops plain groups from capturing once a pattern has a named group. Here only y and x
// count, so group_count is 2 and names is {"", "y", "x"}.
TEST_F(RubyTest, NamedGroupsTurnPlainGroupsIntoNonCapturingOnes) {
  Result<CompiledGroups> compiled = adapter_->Compile(u"(?<y>\\d+)-(\\d+)(?<x>x)?", u"g", u"");
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  EXPECT_EQ(compiled.value().group_count, 2u);
  EXPECT_EQ(compiled.value().names, (std::vector<std::u16string>{u"", u"y", u"x"}));

  const protocol::RunAnswer answer = Run(In(u"(?<y>\\d+)-(\\d+)(?<x>x)?", u"g", u"é 12-34 😀 5-6x"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto& matches = answer.value().matches;
  ASSERT_EQ(matches.size(), 2u);
  ASSERT_EQ(matches[0].groups.size(), 1u);  // (?<x>x)? took no part
  // In "é 12-34", é is one unit and the space another, so "12" spans 2–4.
  EXPECT_EQ(matches[0].groups[0], (protocol::GroupSpan{1, u"y", 2, 4}));
  ASSERT_EQ(matches[1].groups.size(), 2u);
  // The emoji fills units 8–9, which puts "5-6x" at 11–15 and the x group at 14–15, numbered 2.
  EXPECT_EQ(matches[1].groups[1], (protocol::GroupSpan{2, u"x", 14, 15}));
}

// Each template must expand exactly as String#gsub would, including the unset group and unknown
// pairs.
TEST_F(RubyTest, ReplacesByGsubsRules) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    std::u16string_view replacement;
    std::u16string_view replaced;
  } kCases[] = {
      {"\\0, \\& and \\1", u"(\\d)", u"g", u"é1😀2", u"[\\0\\&\\1]", u"é[111]😀[222]"},
      {"\\k<name>", u"(?<n>\\d)", u"g", u"a1", u"<\\k<n>>", u"a<1>"},
      {"with names, \\1 is nothing", u"(?<n>\\d)", u"g", u"a1", u"<\\1>", u"a<>"},
      {"before and after the match", u"b", u"", u"abc", u"[\\`|\\']", u"a[a|c]c"},
      {"\\\\ is one backslash, other pairs stay", u"b", u"", u"abc", u"\\\\\\q", u"a\\\\qc"},
      {"an unset group is empty", u"(x)?b", u"g", u"ab", u"<\\1>", u"a<>"},
      {"without g, the first match only", u"\\d", u"", u"1 2", u"#", u"# 2"},
      {"the escapes switch is read first", u"\\d", u"g", u"1", u"\\t\\\\0", u"\t1"},
  };
  for (const auto& c : kCases) {
    RunInput input = In(c.source, c.flags, c.text);
    input.replacement = c.replacement;
    // Only this case turns escape decoding on. "\t\\0" decodes to a tab and "\0", and gsub then
    // expands "\0" to the match "1".
    input.replacement_escapes = std::string_view(c.what) == "the escapes switch is read first";
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    ASSERT_TRUE(answer.value().replaced) << c.what;
    EXPECT_EQ(Utf16ToUtf8(answer.value().replaced->text), Utf16ToUtf8(c.replaced)) << c.what;
  }
}

// Ruby raises for an undefined group name, and its message becomes the run's error.
TEST_F(RubyTest, AReferenceToANameThePatternHasntIsRubysError) {
  RunInput input = In(u"(?<n>a)", u"g", u"a");
  input.replacement = u"\\k<m>";
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "Undefined group name reference: m");
}

// The empty pattern matches 40001 times in 40000 characters. Each match adds 2000 characters, so
// the result goes far past the protocol's length limit.
TEST_F(RubyTest, RefusesAReplacedTextOverTheLimit) {
  const std::u16string text(40000, u'a');
  const std::u16string replacement(2000, u'r');
  RunInput input = In(u"", u"g", text);
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
}

// Offsets are per test string: in "😀22" the emoji takes two units, so "22" is at 2–4.
TEST_F(RubyTest, SearchesEachTestStringOnce) {
  const std::vector<std::u16string> tests = {u"é1", u"none", u"😀22"};
  EXPECT_EQ(TestOutcomes(*adapter_, In(u"\\d+", u"g", u""), tests),
            (Outcomes{protocol::Span{1, 2}, std::nullopt, protocol::Span{2, 4}}));
}

// A helper that dies inside a search (as when Onigmo runs out of stack)
// gives Ruby's trap message, and the next run starts a fresh one.
TEST_F(RubyTest, ARunAfterTheHelperDiedWorksNormally) {
  // Exponential backtracking in Ruby 3.1's Onigmo: it is still running when killed.
  const std::u16string text = std::u16string(40, u'a') + u"b";
  // The crash must produce the adapter's out-of-stack text. The second input must then run
  // normally on a new helper.
  testing::ExpectAFreshHelperAfterACrash(*adapter_, "quilvex_ruby.rb", In(u"^(a+)+$", u"", text),
                                         "Ruby’s regex engine gave up on this pattern (it ran out of stack)",
                                         In(u"(?<w>b+)", u"g", u"abbc"), Spans{{1, 3}});
}

// Matches, groups and String#gsub's text from `ruby` itself, against the
// helper's walk and expansions, the offsets mapped here and the replaced
// text built here.
TEST_F(RubyTest, AgreesWithRubyRunDirectly) {
  // Every pattern is combined with every text and template. The list includes an invalid pattern
  // and a name used twice, so errors are compared too.
  const auto cases = testing::CrossProduct(
      {{u"a*", u""},
       {u"", u""},
       {u"(?<w>\\p{L}+)|(\\d)", u""},
       {u"(é|😀)(x)?", u"i"},
       {u"^.", u""},
       {u".$", u"m"},
       {u"\\b\\w+?\\b", u""},
       {u"[^a]", u""},
       {u"x*|😀", u""},
       {u"(a)|b", u"x"},
       {u"(?<n>a)|(?<n>b)", u""},
       {u"(", u""}},
      {u"", u"a", u"bab", u"É😀x é\n😀a1 ax", u"😀😀\nba\u00e9"},
      {u"<\\0>", u"[\\1|\\k<w>]", u"\\\\x\\2\\`", u"\\'\\k<n>\\q\\", u"<\\+>"});
  // The reference script runs under the same interpreter and switch as the helper.
  testing::ExpectSameAsReference(*adapter_, "/usr/bin/ruby --disable-gems " QX_TEST_RUBY_REFERENCE, cases);
}

// Points the helper command at a folder that doesn't exist.
TEST(RubyLoad, AHelperThatCantStartIsALoadFailure) {
  Result<std::unique_ptr<EngineAdapter>> loaded = LoadRubyAdapter(HelperCommand("/nonexistent"));
  ASSERT_FALSE(loaded.ok());
  // ruby itself runs, then ends with status 1: it can't open the program.
  EXPECT_EQ(loaded.error().message, "Couldn’t load the Ruby engine (1)");
}

}  // namespace
}  // namespace qx::adapters::ruby
