/*
 * Checks the ICU adapter against ICU's C interface called directly, then tests its offsets, group
 * names, error messages, time limit and handling of replacement escapes. DirectIcu runs each
 * pattern through uregex to produce the expected spans and replaced text. Each case goes through
 * the adapter twice, first to find and then with the replacement set. The fixture loads a fresh
 * adapter for every test.
 */
#include "engines/adapters/icu/icu_adapter.h"

#include <gtest/gtest.h>
#include <unicode/uregex.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::icu {
namespace {

using testing::In;
using testing::Spans;
using testing::SpansOf;

// ICU's C interface called directly: every match of find() in a loop, and
// the text replaceAll makes.
struct Direct {
  // The start and end of each whole match, in UTF-16 units, as uregex_start and uregex_end give
  // them.
  Spans spans;
  std::u16string replaced;
};
Direct DirectIcu(std::u16string_view pattern, std::uint32_t flags, std::u16string_view text,
                 std::u16string_view replacement) {
  // One status is shared by every call. ICU functions do nothing while it holds a failure, so the
  // single check below covers the whole chain.
  UErrorCode status = U_ZERO_ERROR;
  URegularExpression* re = uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), flags,
                                       nullptr, &status);
  uregex_setText(re, text.data(), static_cast<int32_t>(text.size()), &status);
  Direct direct;
  // findNext continues from the previous match, so the loop visits every match; uregex_replaceAll
  // below resets the matcher itself.
  while (uregex_findNext(re, &status)) {
    direct.spans.emplace_back(uregex_start(re, 0, &status), uregex_end(re, 0, &status));
  }
  // A fixed buffer of four times the text plus 64 units; if the replacement overflowed it, the
  // status check below would fail.
  std::u16string out(text.size() * 4 + 64, u'\0');
  const int32_t length = uregex_replaceAll(re, replacement.data(), static_cast<int32_t>(replacement.size()),
                                           out.data(), static_cast<int32_t>(out.size()), &status);
  out.resize(static_cast<std::size_t>(length));
  direct.replaced = out;
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  uregex_close(re);
  return direct;
}

class IcuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<EngineAdapter>> loaded = LoadIcuAdapter();
    ASSERT_TRUE(loaded.ok());
    adapter_ = std::move(loaded).value();
  }
  protocol::RunAnswer Run(const RunInput& input) { return adapter_->Run(input, protocol::kMaxMatches); }
  std::unique_ptr<EngineAdapter> adapter_;
};

TEST_F(IcuTest, FindsAndReplacesAsIcuDoesDirectly) {
  // A lone lead surrogate, to compare how "." treats an unpaired unit in both paths.
  const std::u16string lone{u'a', 0xD800, u'b'};
  // The cases cover empty matches, astral characters, named groups, multiline mode with U+2028,
  // case-insensitive matching against ß, UWORD boundaries, a lone surrogate, and a negated class
  // over a surrogate pair.
  const struct {
    std::u16string_view pattern;
    std::u16string_view flags;
    std::u16string_view text;
    std::u16string_view replacement;
  } kCases[] = {
      {u"a*", u"g", u"bab", u"<$0>"},
      {u"(?:)", u"g", u"é😀x", u"|"},
      {u"(\\w+)@(\\w+)", u"g", u"me@here, você@lá", u"$2 at $1"},
      {u"(?<w>\\p{L}+)", u"g", u"añb 😀 çd", u"[${w}]"},
      {u"^\\w", u"gm", u"ab\ncd\u2028ef", u"#"},
      {u"STRASSE", u"gi", u"straße STRASSE", u"!"},
      {u"\\b\\w+\\b", u"gw", u"don’t stop", u"<$0>"},
      {u".", u"g", lone, u"_"},
      {u"[^a]", u"g", u"a😀a", u"-$0-"},
  };
  for (const auto& c : kCases) {
    const Direct direct = DirectIcu(c.pattern, FlagBits(c.flags), c.text, c.replacement);
    RunInput input = In(c.pattern, c.flags, c.text);
    const protocol::RunAnswer found = Run(input);
    ASSERT_TRUE(found.ok()) << Utf16ToUtf8(c.pattern) << ": " << found.error().message;
    EXPECT_EQ(SpansOf(found), direct.spans) << Utf16ToUtf8(c.pattern);
    // The same input again, now with a replacement, so replacing is checked against ICU as well.
    input.replacement = c.replacement;
    const protocol::RunAnswer replaced = Run(input);
    ASSERT_TRUE(replaced.ok()) << Utf16ToUtf8(c.pattern) << ": " << replaced.error().message;
    EXPECT_EQ(replaced.value().replaced->text, direct.replaced) << Utf16ToUtf8(c.pattern);
  }
}

TEST_F(IcuTest, OffsetsAreUtf16Units) {
  // 😀 is a surrogate pair: in "café 😀 x", é spans 3–4, 😀 spans 5–7 and x spans 8–9, all counted in
  // UTF-16 units rather than code points.
  const protocol::RunAnswer answer = Run(In(u"😀|é|x", u"g", u"café 😀 x"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(SpansOf(answer), (Spans{{3, 4}, {5, 7}, {8, 9}}));
}

TEST_F(IcuTest, NamesComeFromThePatternAndIcuNumbersThem) {
  // Only a1 and b survive: (?<no> is inside a class, (?<= is a lookbehind, \( is escaped so no
  // group starts there, and (?<q> is inside \Q…\E.
  EXPECT_EQ(CandidateGroupNames(u"(?<a1>x)[(?<no>)](?<=y)\\(?<nor>\\Q(?<q>\\E(?<b>z)"),
            (std::vector<std::u16string>{u"a1", u"b"}));
  // The unnamed (x)? is group 1 and takes no part, so it is left out; year and m are groups 2 and
  // 3, found after the one-unit é.
  const protocol::RunAnswer answer = Run(In(u"(x)?(?<year>\\d{4})-(?<m>\\d\\d)", u"g", u"é 2024-05"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  ASSERT_EQ(answer.value().matches.size(), 1u);
  EXPECT_EQ(answer.value().matches[0].groups,
            (std::vector<protocol::GroupSpan>{{2, u"year", 2, 6}, {3, u"m", 7, 9}}));
}

// Compile errors carry ICU's place, converted to a UTF-16 offset. Errors raised by a replacement
// happen during the search, so they get the prefix and no position.
TEST_F(IcuTest, MessagesHaveTheMessageThePositionAndIcusName) {
  const struct {
    std::u16string_view source;
    std::u16string_view replacement;
    const char* message;
  } kCases[] = {
      {u"a(", u"", "Parentheses that don’t pair up at position 2 (ICU: U_REGEX_MISMATCHED_PAREN)"},
      // ICU counts code points on a line; the position is a UTF-16 offset into the whole pattern.
      {u"é😀(", u"", "Parentheses that don’t pair up at position 4 (ICU: U_REGEX_MISMATCHED_PAREN)"},
      {u"ab\ncd(", u"", "Parentheses that don’t pair up at position 6 (ICU: U_REGEX_MISMATCHED_PAREN)"},
      {u"x{3,2}", u"", "In {min,max}, max is less than min at position 6 (ICU: U_REGEX_MAX_LT_MIN)"},
      {u"(?<=a+)b", u"",
       "A lookbehind must have a longest length: no * or + in it at position 7 (ICU: U_REGEX_LOOK_BEHIND_LIMIT)"},
      {u"(a)", u"$5", "Matching or replacing: A group the pattern hasn’t (ICU: U_INDEX_OUTOFBOUNDS_ERROR)"},
      {u"(a)", u"${nope}", "Matching or replacing: A group name ICU doesn’t take (ASCII letters and digits, "
                          "starting with a letter), or used twice (ICU: U_REGEX_INVALID_CAPTURE_GROUP_NAME)"},
  };
  // Each case compiles the source and searches "a"; an empty replacement in the table means none
  // is set.
  for (const auto& c : kCases) {
    RunInput input = In(c.source, u"g", u"a");
    if (!c.replacement.empty()) input.replacement = c.replacement;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_FALSE(answer.ok()) << c.message;
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(IcuTest, CatastrophicBacktrackingStopsAtIcusTimeLimit) {
  // Forty a's followed by a b: (a+)+$ fails at the b and backtracks through exponentially many
  // splits, so ICU's time limit ends the search.
  const std::u16string text = std::u16string(40, u'a') + u"b";
  const protocol::RunAnswer answer = Run(In(u"(a+)+$", u"g", text));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "Too much backtracking: the match took longer than Quilvex lets ICU run");

  // The adapter is usable again at once.
  const protocol::RunAnswer next = Run(In(u"b", u"g", text));
  // The same adapter searches again at once, because Find resets the matcher on the new text.
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(SpansOf(next), (Spans{{40, 41}}));
}

TEST_F(IcuTest, TheEscapesSwitchIsLeftToIcu) {
  // ICU takes each backslash as quoting the next character, so "\n\$" becomes "n$" and "abc"
  // becomes "an$c".
  RunInput input = In(u"b", u"g", u"abc");
  input.replacement = u"\\n\\$";
  input.replacement_escapes = true;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().replaced->text, u"an$c");
}

}  // namespace
}  // namespace qx::adapters::icu
