/*
 * Tests the Go adapter against a real helper program, case table by case table: compile messages,
 * Go's match walk in UTF-16 offsets, groups, Go's replacement expansion, the long text the helper
 * keeps, the replaced-text limit and test strings. A differential test checks agreement with a Go
 * reference program, and plain TESTs cover CompileMessage and a load that fails. GoTest fixtures
 * load their adapter through LoadForTest.
 */
#include "engines/adapters/go/go_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/adapters/helper/differential_test_support.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::go {
namespace {

using testing::In;
using testing::Outcomes;
using testing::Spans;
using testing::SpansOf;
using testing::TestOutcomes;

// The helper's path comes from the QX_TEST_GO_HELPER macro, so these tests need that program
// built.
Result<std::unique_ptr<EngineAdapter>> LoadForTest() { return LoadGoAdapter(QX_TEST_GO_HELPER); }
using GoTest = testing::FreshAdapterTest<LoadForTest>;

TEST(GoCompileMessage, DropsGosPrefixAndStartsWithACapital) {
  // In the first message the prefix goes and 'm' becomes 'M'; the second has no prefix, so only
  // its first letter changes.
  EXPECT_EQ(CompileMessage("error parsing regexp: missing closing ): `(a`"), "Missing closing ): `(a`");
  EXPECT_EQ(CompileMessage("expression too large"), "Expression too large");
}

TEST_F(GoTest, ACompileErrorIsGosMessageAboutWhatTheUserWrote) {
  const struct {
    std::u16string_view source;
    std::u16string_view flags;
    const char* message;
  } kCases[] = {
      {u"(a", u"", "Missing closing ): `(a`"},
      // The flags travel as an inline group; the message still quotes only the pattern.
      {u"(a", u"gims", "Missing closing ): `(a`"},
      {u"a**", u"", "Invalid nested repetition operator: `**`"},
      {u"(?=a)", u"", "Invalid or unsupported Perl syntax: `(?=`"},
  };
  for (const auto& c : kCases) {
    // Every case searches "a"; only the pattern and flags vary, so the answer must be the compile
    // error.
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, u"a"));
    ASSERT_FALSE(answer.ok()) << Utf16ToUtf8(c.source);
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(GoTest, FindsByGosWalkWithUtf16Offsets) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      // Go drops an empty match right after a match: no 2–2 here, unlike JavaScript.
      {"empty matches after a match are dropped", u"a*", u"g", u"bab", {{0, 0}, {1, 2}, {3, 3}}},
      {"é is one unit, the emoji two", u".", u"g", u"é😀x", {{0, 1}, {1, 3}, {3, 4}}},
      {"offsets after non-ASCII text", u"x+", u"g", u"éé😀xx", {{4, 6}}},
      {"an empty match never splits a pair", u"", u"g", u"😀", {{0, 0}, {2, 2}}},
      {"a lone surrogate is one unit", u"b", u"g", std::u16string{u'a', 0xD800, u'b'}, {{2, 3}}},
      {"without g, the first match only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"i", u"É", u"gi", u"aé", {{1, 2}}},
      {"m", u"^b", u"gm", u"a\nb", {{2, 3}}},
      {"without m, ^ is the text's start", u"^b", u"g", u"a\nb", {}},
      {"s", u"a.b", u"gs", u"a\nb", {{0, 3}}},
      {"U makes quantifiers lazy", u"a+", u"gU", u"aaa", {{0, 1}, {1, 2}, {2, 3}}},
  };
  for (const auto& c : kCases) {
    // Spans are UTF-16 units: in "é😀x" é is one unit and the emoji two, so '.' gives 0–1, 1–3,
    // 3–4.
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

TEST_F(GoTest, ListsTheGroupsThatTookPartWithTheirNames) {
  // é is one unit, so "12" spans 2–4 and "34" 5–7; past the two-unit emoji the second match's "x"
  // lands at 14–15.
  const protocol::RunAnswer answer = Run(In(u"(?P<y>\\d+)-(\\d+)(x)?", u"g", u"é 12-34 😀 5-6x"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto& matches = answer.value().matches;
  ASSERT_EQ(matches.size(), 2u);
  ASSERT_EQ(matches[0].groups.size(), 2u);  // (x)? took no part
  // A GroupSpan reads as group index, name (nullopt when unnamed), start, end.
  EXPECT_EQ(matches[0].groups[0], (protocol::GroupSpan{1, u"y", 2, 4}));
  EXPECT_EQ(matches[0].groups[1], (protocol::GroupSpan{2, std::nullopt, 5, 7}));
  ASSERT_EQ(matches[1].groups.size(), 3u);
  EXPECT_EQ(matches[1].groups[2], (protocol::GroupSpan{3, std::nullopt, 14, 15}));
}

TEST_F(GoTest, ReplacesWithGosExpansion) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    std::u16string_view replacement;
    bool escapes;
    std::u16string_view replaced;
  } kCases[] = {
      {"numbers and names", u"(?P<y>\\d+)-(\\d+)", u"g", u"é12-34😀", u"$2-${y}", false, u"é34-12😀"},
      // Go reads the longest name: $1x is a group named "1x", which is none.
      {"$1x is a name", u"(\\d)", u"g", u"a1", u"[$1x]", false, u"a[]"},
      {"${1}x", u"(\\d)", u"g", u"a1", u"[${1}x]", false, u"a[1x]"},
      {"$$ is a dollar", u"\\d", u"g", u"a1", u"$$", false, u"a$"},
      {"Go's walk: no replacement right after a match", u"a*", u"g", u"bab", u"-", false, u"-b-b-"},
      {"without g, the first match only", u"\\d", u"", u"1 2", u"#", false, u"# 2"},
      {"escapes are read first", u"\\d", u"g", u"1", u"\\t$0", true, u"\t1"},
  };
  for (const auto& c : kCases) {
    // In builds the run without a replacement; the replacement and its escape flag are set here.
    RunInput input = In(c.source, c.flags, c.text);
    input.replacement = c.replacement;
    input.replacement_escapes = c.escapes;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    ASSERT_TRUE(answer.value().replaced) << c.what;
    // Compared as UTF-8 so a mismatch prints as readable text.
    EXPECT_EQ(Utf16ToUtf8(answer.value().replaced->text), Utf16ToUtf8(c.replaced)) << c.what;
  }
}

// A long text is sent to the helper once and kept there; a different text of
// the same length must still be searched, with its own offset map.
TEST_F(GoTest, SearchesEachLongTextItIsGivenThoughItKeepsOne) {
  const std::u16string first = std::u16string(5000, u'a') + u"xé";
  const std::u16string second = std::u16string(5000, u'b') + u"éx";
  const std::u16string third = u"😀" + std::u16string(4999, u'b') + u"x";
  // All three texts are 5002 units, over the 4096 that makes the helper keep a text. In the second
  // and third, "x" is at unit 5001 in both, but it sits at byte 5002 after é and at byte 5003
  // after the four-byte emoji, so a stale offset map would give a wrong span. Coming back to the
  // first checks a text that was replaced in between.
  for (const auto& [text, at] : {std::pair{&first, 5000u}, std::pair{&second, 5001u}, std::pair{&first, 5000u},
                                 std::pair{&third, 5001u}}) {
    // The second run of each text reuses what the first one left kept.
    for (int again = 0; again < 2; ++again) {
      const protocol::RunAnswer answer = Run(In(u"x", u"g", *text));
      ASSERT_TRUE(answer.ok()) << answer.error().message;
      EXPECT_EQ(SpansOf(answer), (Spans{{at, at + 1}}));
    }
  }
}

TEST_F(GoTest, RefusesAReplacedTextOverTheLimit) {
  // 40,001 empty matches, each replaced by 2,000 characters: 80 million.
  const std::u16string text(40000, u'a');
  const std::u16string replacement(2000, u'r');
  RunInput input = In(u"", u"g", text);
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  // The limit comes back as an error answer carrying TooLongMessage.
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
}

TEST_F(GoTest, SearchesEachTestStringOnce) {
  const std::vector<std::u16string> tests = {u"é1", u"none", u"😀22"};
  // In "é1" the digit is at 1–2; in "😀22" the emoji takes two units, so "22" is 2–4; "none" gives
  // no match.
  EXPECT_EQ(TestOutcomes(*adapter_, In(u"\\d+", u"g", u""), tests),
            (Outcomes{protocol::Span{1, 2}, std::nullopt, protocol::Span{2, 4}}));
}

// Matches, groups and ReplaceAllString's text from Go itself, against the
// helper's walk, the offsets mapped here and the replaced text built here.
TEST_F(GoTest, AgreesWithGoRunDirectly) {
  // Ten patterns, five texts and three replacements: 150 cases, each run globally by the adapter
  // and by the reference.
  const auto cases = testing::CrossProduct(
      {{u"a*", u""},
       {u"", u""},
       {u"(?P<w>\\pL+)|(\\d)", u""},
       {u"(é|😀)(x)?", u"i"},
       {u"^.", u"m"},
       {u".$", u"ms"},
       {u"\\b\\w+?\\b", u"U"},
       {u"[^a]", u""},
       {u"x*|😀", u""},
       {u"(a)|b", u""}},
      {u"", u"a", u"bab", u"É😀x é\n😀a1 ax", u"😀😀\nba\u00e9"},
      {u"<$0>", u"[$1|${w}]", u"$$x$2"});
  // QX_TEST_GO_REFERENCE names the reference program; the cases are piped to it and its lines
  // compared one by one.
  testing::ExpectSameAsReference(*adapter_, QX_TEST_GO_REFERENCE, cases);
}

TEST(GoLoad, AMissingHelperIsALoadFailure) {
  Result<std::unique_ptr<EngineAdapter>> loaded = LoadGoAdapter("/nonexistent/quilvex-go");
  // The load itself fails, not a later run, because loading starts the helper.
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message, "Couldn’t load the Go engine (2)");
}

}  // namespace
}  // namespace qx::adapters::go
