/*
 * Tests the RE2 adapter through Run, with a fresh adapter for each test. The cases cover match
 * spans in UTF-16 units, how the walk treats empty matches, each flag, group names and skipped
 * groups, error messages, and rewrites. The replacement test compares the adapter with
 * RE2::GlobalReplace called directly on the same UTF-8 input, so both walks must agree byte for
 * byte. The escape cases show which escapes the adapter decodes and which stay RE2's. A last case
 * checks that an overlong replaced text is refused with TooLongMessage().
 */
#include "engines/adapters/re2/re2_adapter.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::re2 {
namespace {

using testing::In;
using testing::Spans;
using testing::SpansOf;

class Re2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<EngineAdapter>> loaded = LoadRe2Adapter();
    ASSERT_TRUE(loaded.ok());
    adapter_ = std::move(loaded).value();
  }
  // Every test runs with kMaxMatches as the cap on matches.
  protocol::RunAnswer Run(const RunInput& input) { return adapter_->Run(input, protocol::kMaxMatches); }
  std::unique_ptr<EngineAdapter> adapter_;
};

// Expected spans are UTF-16 unit offsets. In "café 😀 x", é takes 3–4, the emoji 5–7 as two units,
// and x 8–9. With U, a+ on "aaa" takes one a at a time, so there are three matches.
TEST_F(Re2Test, WalksAsGlobalReplaceWithUtf16Offsets) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      // GlobalReplace never takes an empty match where the last match ended:
      // unlike JavaScript, there is no match at 2–2.
      {"empty matches after a match", u"a*", u"g", u"bab", {{0, 0}, {1, 2}, {3, 3}}},
      {"an empty match steps over a whole character", u"", u"g", u"é😀", {{0, 0}, {1, 1}, {3, 3}}},
      {"é is one unit, the emoji two", u"😀|é|x", u"g", u"café 😀 x", {{3, 4}, {5, 7}, {8, 9}}},
      {"without g, the first match", u"\\d+", u"", u"a12b34", {{1, 3}}},
      {"i", u"É+", u"gi", u"éÉx", {{0, 2}}},
      {"m", u"^b", u"gm", u"a\nb", {{2, 3}}},
      {"s", u"a.b", u"gs", u"a\nb", {{0, 3}}},
      {"U", u"a+", u"gU", u"aaa", {{0, 1}, {1, 2}, {2, 3}}},
      {"l: leftmost longest", u"a|ab", u"gl", u"ab", {{0, 2}}},
      {"without l: leftmost first", u"a|ab", u"g", u"ab", {{0, 1}}},
  };
  // Each case runs through In(), so the flags string goes in exactly as written, g included.
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

// The adapter against RE2 called directly: GlobalReplace's own walk and
// rewrite must give the same replaced text.
TEST_F(Re2Test, ReplacesAsGlobalReplaceDoes) {
  const struct {
    const char* pattern;
    const char* text;
    const char* rewrite;
  } kCases[] = {
      {"a*", "bab", "<\\0>"},
      {"", "é😀x", "|"},
      {"x*", "é😀xxé", "[\\0]"},
      {"(\\w+)@(\\w+)", "me@here, you@there", "\\2 at \\1"},
      {"(a)|b", "abab", "<\\1>"},
      {"\\b", "one two", "|"},
      {"(?i)straße|é", "STRASSE Straße É", "*"},
      {"\\pL+", "añb 😀 çd", "(\\0)"},
  };
  // The expected text comes from RE2 working on the UTF-8 bytes, and the adapter's UTF-16 result
  // is converted back to UTF-8 to compare.
  for (const auto& c : kCases) {
    std::string expected = c.text;
    RE2 direct(c.pattern);
    ASSERT_TRUE(direct.ok()) << c.pattern;
    // GlobalReplace rewrites expected in place; its count of replacements is not needed.
    RE2::GlobalReplace(&expected, direct, c.rewrite);

    const std::u16string source = Utf8ToUtf16(c.pattern), text = Utf8ToUtf16(c.text),
                         rewrite = Utf8ToUtf16(c.rewrite);
    RunInput input = In(source, u"g", text);
    input.replacement = rewrite;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << c.pattern << ": " << answer.error().message;
    EXPECT_EQ(Utf16ToUtf8(answer.value().replaced->text), expected) << c.pattern;
  }
}

TEST_F(Re2Test, NamesGroupsAndSkipsThoseThatTookNoPart) {
  // The é before the date is one unit, so year spans 2–6 and the month 7–9. The optional (x) took
  // no part and is absent, and the unnamed group 2 has no name.
  const protocol::RunAnswer answer = Run(In(u"(?P<year>\\d{4})-(\\d\\d)(x)?", u"g", u"é 2024-05"));
  ASSERT_TRUE(answer.ok());
  ASSERT_EQ(answer.value().matches.size(), 1u);
  EXPECT_EQ(answer.value().matches[0].groups,
            (std::vector<protocol::GroupSpan>{{1, u"year", 2, 6}, {2, std::nullopt, 7, 9}}));
}

// With m and U, the module compiles "(?mU)a(" but reports the message from the plain "a(", so the
// quoted text is the user's own.
TEST_F(Re2Test, MessagesAreRe2sWithoutTheFlagsPutInFront) {
  const struct {
    std::u16string_view source;
    std::u16string_view flags;
    const char* message;
  } kCases[] = {
      {u"a(", u"g", "Missing ): a("},
      {u"a(", u"gmU", "Missing ): a("},
      {u"(?<y>x)", u"g", "Invalid perl operator: (?<"},
      {u"[z-a]", u"g", "Invalid character class range: z-a"},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, u"text"));
    ASSERT_FALSE(answer.ok()) << c.message;
    EXPECT_EQ(answer.error().message, c.message);
  }
}

// The pattern (b) on "béb" replaces both b's and keeps é. With escapes on, \t and \n become
// control characters, while \1 and \0 still reach RE2 as group references.
TEST_F(Re2Test, ReplacementRulesAndEscapes) {
  const struct {
    const char* what;
    std::u16string_view replacement;
    bool escapes;
    std::u16string_view replaced;
  } kCases[] = {
      {"RE2's \\1 and \\\\", u"[\\1\\\\]", false, u"[b\\]é[b\\]"},
      {"escapes read by the adapter", u"\\t\\1\\n", true, u"\tb\né\tb\n"},
      {"\\0 stays RE2's whole match, not a NUL", u"<\\0>", true, u"<b>é<b>"},
      {"a decoded escape next to a group", u"\\x41\\1", true, u"AbéAb"},
  };
  for (const auto& c : kCases) {
    RunInput input = In(u"(b)", u"g", u"béb");
    input.replacement = c.replacement;
    input.replacement_escapes = c.escapes;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(answer.value().replaced->text, c.replaced) << c.what;
  }

  // Group 2 does not exist in a one-group pattern, so CheckRewriteString refuses the rewrite
  // before any match, and the adapter adds the "Replacement: " prefix.
  RunInput input = In(u"(b)", u"g", u"béb");
  input.replacement = u"\\2";
  const protocol::RunAnswer refused = Run(input);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "Replacement: Rewrite schema requests 2 matches, but the regexp only has 1 parenthesized "
            "subexpressions.");
}

// The empty pattern matches at each of the 40001 positions of the text, and each match inserts
// 2000 units. The running byte count passes the module's ceiling and the walk ends with kTooLong.
TEST_F(Re2Test, AnOverlongReplacedTextIsRefused) {
  const std::u16string text(40000, u'x');
  const std::u16string replacement(2000, u'r');
  RunInput input = In(u"", u"g", text);
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
}

}  // namespace
}  // namespace qx::adapters::re2
