/*
 * Tests the Rust adapter against the helper named by QX_TEST_RUST_HELPER. It covers how a crate
 * error is shortened to one line, and how matches come back as UTF-16 spans under each flag. It
 * also covers named and unnamed groups, how replacements are expanded, truncating the match list,
 * keeping a long text in the helper, and the replaced-text limit. The last test compares whole
 * runs against a reference program. Each TEST_F gets its own adapter from LoadForTest, so a test
 * that breaks the helper cannot affect the next one.
 */
#include "engines/adapters/rust/rust_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/adapters/helper/differential_test_support.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::rust {
namespace {

using testing::In;
using testing::Spans;
using testing::SpansOf;

// Passed as a template argument, so FreshAdapterTest calls it in every SetUp and each test starts
// its own helper.
Result<std::unique_ptr<EngineAdapter>> LoadForTest() { return LoadRustAdapter(QX_TEST_RUST_HELPER); }
using RustTest = testing::FreshAdapterTest<LoadForTest>;

TEST(RustCompileMessage, TakesTheErrorLineOrTheWholeMessage) {
  // The last "error: " line wins, and its text loses that prefix and gains a capital: "unclosed
  // group" becomes "Unclosed group".
  EXPECT_EQ(CompileMessage("regex parse error:\n    (a\n    ^\nerror: unclosed group"), "Unclosed group");
  // The drawn pattern may hold "error: " itself; the last such line is the error.
  EXPECT_EQ(CompileMessage("regex parse error:\n    error: (\n           ^\nerror: unclosed group"),
            "Unclosed group");
  // With no "error: " line, the whole message is used, trimmed of the leading spaces and the
  // trailing line feed and capitalised.
  EXPECT_EQ(CompileMessage("  compiled regex exceeds size limit of 10485760 bytes\n"),
            "Compiled regex exceeds size limit of 10485760 bytes");
}

// Errors raised when the pattern compiles reach the caller as a failed run; the text "a" and flag
// g never matter here.
TEST_F(RustTest, ACompileErrorIsTheCratesErrorLine) {
  const struct {
    std::u16string_view source;
    const char* message;
  } kCases[] = {
      {u"(a", "Unclosed group"},
      {u"(?=a)", "Look-around, including look-ahead and look-behind, is not supported"},
      {u"\\1", "Backreferences are not supported"},
      {u"a{2,1}", "Invalid repetition count range, the start must be <= the end"},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, u"g", u"a"));
    ASSERT_FALSE(answer.ok()) << Utf16ToUtf8(c.source);
    EXPECT_EQ(answer.error().message, c.message);
  }
}

// Spans are in UTF-16 units. In "é😀x", é (U+00E9) is one unit at [0,1), the emoji is a surrogate
// pair at [1,3), and x is at [3,4).
TEST_F(RustTest, FindsByFindIterWithUtf16Offsets) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      // find_iter never reports an empty match that touches the previous match's end.
      {"empty matches after a match are dropped", u"a*", u"g", u"bab", {{0, 0}, {1, 2}, {3, 3}}},
      {"é is one unit, the emoji two", u".", u"g", u"é😀x", {{0, 1}, {1, 3}, {3, 4}}},
      {"an empty match never splits a pair", u"", u"g", u"😀", {{0, 0}, {2, 2}}},
      {"a lone surrogate is one unit", u"b", u"g", std::u16string{u'a', 0xD800, u'b'}, {{2, 3}}},
      {"without g, the first match only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"i", u"É", u"gi", u"aé", {{1, 2}}},
      {"m", u"^b", u"gm", u"a\nb", {{2, 3}}},
      {"s", u"a.b", u"gs", u"a\nb", {{0, 3}}},
      {"U swaps greed", u"a+", u"gU", u"aaa", {{0, 1}, {1, 2}, {2, 3}}},
      {"x ignores whitespace and comments", u"a b # c", u"gx", u"ab c", {{0, 2}}},
      {"R: $ before \\r\\n", u"a$", u"gmR", u"a\r\nb", {{0, 1}}},
      {"without R, \\r is no line break", u"a$", u"gm", u"a\r\nb", {}},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

// In "é 12-34 😀 5-6x", "12" sits at [2,4) and "34" at [5,7). The optional (x) does not take part
// in the first match, so that match lists two groups. In the second match, after the two-unit
// emoji, the x is at [14,15).
TEST_F(RustTest, ListsTheGroupsThatTookPartWithTheirNames) {
  const protocol::RunAnswer answer = Run(In(u"(?<y>\\d+)-(\\d+)(x)?", u"g", u"é 12-34 😀 5-6x"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto& matches = answer.value().matches;
  ASSERT_EQ(matches.size(), 2u);
  ASSERT_EQ(matches[0].groups.size(), 2u);
  EXPECT_EQ(matches[0].groups[0], (protocol::GroupSpan{1, u"y", 2, 4}));
  EXPECT_EQ(matches[0].groups[1], (protocol::GroupSpan{2, std::nullopt, 5, 7}));
  ASSERT_EQ(matches[1].groups.size(), 3u);
  EXPECT_EQ(matches[1].groups[2], (protocol::GroupSpan{3, std::nullopt, 14, 15}));
}

// Each case runs with g. "$1x" names a group "1x", which does not exist, so it expands to nothing.
// "bab" with a* matches empty at 0, "a" at 1 and empty at 3, giving "-b-b-".
TEST_F(RustTest, ReplacesWithTheCratesExpansion) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view text;
    std::u16string_view replacement;
    std::u16string_view replaced;
  } kCases[] = {
      {"numbers and names", u"(?<y>\\d+)-(\\d+)", u"é12-34😀", u"$2-${y}", u"é34-12😀"},
      {"$1x is a name", u"(\\d)", u"a1", u"[$1x]", u"a[]"},
      {"${1}x", u"(\\d)", u"a1", u"[${1}x]", u"a[1x]"},
      {"$$ is a dollar", u"\\d", u"a1", u"$$", u"a$"},
      {"empty matches as replace_all", u"a*", u"bab", u"-", u"-b-b-"},
  };
  for (const auto& c : kCases) {
    RunInput input = In(c.source, u"g", c.text);
    input.replacement = c.replacement;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(Utf16ToUtf8(answer.value().replaced->text), Utf16ToUtf8(c.replaced)) << c.what;
  }
}

// With a maximum of 3, five matches of "a" are listed as three and marked truncated. The replaced
// text still covers all five, and count is 5, while its span list stops at three.
TEST_F(RustTest, ListsAtMostTheMaximumButReplacesEverything) {
  RunInput input = In(u"a", u"g", u"aaaaa");
  input.replacement = u"b";
  const protocol::RunAnswer answer = Run(input, 3);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value().matches.size(), 3u);
  EXPECT_TRUE(answer.value().truncated);
  EXPECT_EQ(answer.value().replaced->text, u"bbbbb");
  EXPECT_EQ(answer.value().replaced->count, 5u);
  EXPECT_EQ(answer.value().replaced->spans.size(), 3u);
}

// A long text is sent to the helper once and kept there; a different text of
// the same length must still be searched, with its own offset map.
TEST_F(RustTest, SearchesEachLongTextItIsGivenThoughItKeepsOne) {
  // Both texts are 5002 units long. x sits at 5000 in the first and at 5001 in the second, behind
  // a two-unit emoji. Visiting first, second and first again, twice each, makes the helper drop
  // and take back the kept text.
  const std::u16string first = std::u16string(5000, u'a') + u"xé";
  const std::u16string second = u"😀" + std::u16string(4999, u'b') + u"x";
  for (const auto& [text, at] : {std::pair{&first, 5000u}, std::pair{&second, 5001u}, std::pair{&first, 5000u}}) {
    for (int again = 0; again < 2; ++again) {
      RunInput input = In(u"x", u"g", *text);
      input.replacement = u"[$0]";
      const protocol::RunAnswer answer = Run(input);
      ASSERT_TRUE(answer.ok()) << answer.error().message;
      EXPECT_EQ(SpansOf(answer), (Spans{{at, at + 1}}));
      EXPECT_EQ(answer.value().replaced->text.substr(at, 3), u"[x]");
    }
  }
}

// The empty pattern matches at each of the 40001 positions, so the replaced text would be 40000 +
// 40001 × 2000 units, which the adapter must refuse.
TEST_F(RustTest, RefusesAReplacedTextOverTheLimit) {
  const std::u16string text(40000, u'a');
  const std::u16string replacement(2000, u'r');
  RunInput input = In(u"", u"g", text);
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
}

// Matches, groups and replace_all's text from the crate itself, against the
// helper's walk, the offsets mapped here and the replaced text built here.
TEST_F(RustTest, AgreesWithTheCrateRunDirectly) {
  // Ten patterns with their flags, five texts and three replacements are crossed into the cases
  // checked against QX_TEST_RUST_REFERENCE. The texts include empty, CRLF, surrogate-pair and
  // combining-free accented input.
  const auto cases = testing::CrossProduct(
      {{u"a*", u""},
       {u"", u""},
       {u"(?<w>\\pL+)|(\\d)", u""},
       {u"(é|😀)(x)?", u"i"},
       {u"^.", u"m"},
       {u".$", u"msR"},
       {u"\\b\\w+\\b", u"U"},
       {u"[^a] # not a", u"x"},
       {u"x*|😀", u""},
       {u"(a)|b", u""}},
      {u"", u"a", u"bab", u"É😀x é\r\n😀a1 ax", u"😀😀\nba\u00e9"},
      {u"<$0>", u"[$1|${w}]", u"$$x$2"});
  testing::ExpectSameAsReference(*adapter_, QX_TEST_RUST_REFERENCE, cases);
}

}  // namespace
}  // namespace qx::adapters::rust
