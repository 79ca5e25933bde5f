/*
 * Checks the C++ adapter against libc++ called directly. Each case runs through the shared adapter
 * harness twice, once to find and once to replace. AsDirectPrints then renders both answers in the
 * cxx_direct program's format, so its output and the program's output can be compared as strings.
 * Other tests cover wide offsets, the error sentences, recovery after a stack overflow, the cap on
 * replaced text, a missing helper and the reported version. The fixture loads a fresh adapter
 * through LoadForTest.
 */
#include "engines/adapters/cxx/cxx_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::cxx {
namespace {

using testing::In;
using testing::Spans;
using testing::SpansOf;

Result<std::unique_ptr<EngineAdapter>> LoadForTest() { return LoadCxxAdapter(QX_TEST_ENGINES_FOLDER); }
using CxxTest = testing::FreshAdapterTest<LoadForTest>;

// The adapter's answer as cxx_direct prints it: each match's offsets in the
// engine's own units (bytes, or characters with w), then " = " and its
// expansion, cut from the replaced text by its span.
std::string AsDirectPrints(const protocol::RunAnswer& found, const protocol::RunAnswer& replaced,
                           std::u16string_view text, bool wide, std::size_t groups) {
  // Maps a UTF-16 offset back to the engine's units: the UTF-8 length of the prefix or, with w,
  // its character count, where every unit except a low surrogate starts a character. In "é😀a",
  // offset 3 covers é and both halves of the emoji, which makes 2.
  const auto units = [&](std::size_t unit) {
    const std::u16string_view before = text.substr(0, unit);
    if (!wide) return Utf16ToUtf8(before).size();
    std::size_t characters = 0;
    for (std::size_t i = 0; i < before.size(); ++i) characters += !IsLowSurrogate(before[i]);
    return characters;
  };
  const protocol::ReplacedText& replacements = *replaced.value().replaced;
  std::string out;
  for (std::size_t m = 0; m < found.value().matches.size(); ++m) {
    const protocol::MatchSpan& match = found.value().matches[m];
    out += std::to_string(units(match.start)) + " " + std::to_string(units(match.end));
    for (std::size_t g = 1; g <= groups; ++g) {
      // A group with no span in the answer prints as -1 -1, the way an unmatched group does.
      std::string span = " -1 -1";
      for (const protocol::GroupSpan& group : match.groups) {
        if (group.index == g) span = " " + std::to_string(units(group.start)) + " " + std::to_string(units(group.end));
      }
      out += span;
    }
    // Each match's expansion is cut out of the replaced text using that match's own span; at()
    // checks that the span exists.
    const protocol::Span inserted = replacements.spans.at(m);
    out += " = " + Utf16ToUtf8(std::u16string_view(replacements.text).substr(inserted.start, inserted.end - inserted.start)) + "\n";
  }
  return out;
}

TEST_F(CxxTest, MatchesAndReplacesAsLibcxxDoesDirectly) {
  const struct {
    const char* grammar;
    const char* flags;
    const char* pattern;
    const char* text;
    const char* format;
  } kCases[] = {
      {"ECMAScript", "-", "a*", "bab", "<$&>"},
      {"ECMAScript", "-", "(\\w+)@(\\w+)", "me@here, you@there", "$2 at $1"},
      {"ECMAScript", "w", "é|😀", "café 😀 x", "[$&]"},
      {"ECMAScript", "w", ".", "é😀a", "($&)"},
      {"ECMAScript", "i", "(a)|B", "Ab", "<$1>"},
      {"ECMAScript", "m", "^b", "a\nb\nb", "#"},
      {"basic", "-", "\\(a*\\)b\\{1,2\\}", "aabbb b", "[$1]"},
      {"extended", "-", "(a|ab)(c|bcd)(d*)", "abcd", "$1-$2-$3"},
      {"awk", "-", "\\t+", "a\t\tb", "_"},
      {"grep", "-", "a\nb", "xaby", "!"},
      {"egrep", "w", "é+\n😀", "éé😀", "<$&>"},
  };
  for (const auto& c : kCases) {
    const std::u16string source = Utf8ToUtf16(c.pattern), text = Utf8ToUtf16(c.text),
                         format = Utf8ToUtf16(c.format), dialect = Utf8ToUtf16(c.grammar);
    // Every run is global; "-" stands for no further flags and is passed as it is to the direct
    // program.
    const std::u16string flags = u"g" + (std::string(c.flags) == "-" ? u"" : Utf8ToUtf16(c.flags));
    RunInput input = In(source, flags, dialect, text);
    const protocol::RunAnswer found = Run(input);
    ASSERT_TRUE(found.ok()) << c.pattern << ": " << found.error().message;
    input.replacement = format;
    const protocol::RunAnswer replaced = Run(input);
    ASSERT_TRUE(replaced.ok()) << c.pattern << ": " << replaced.error().message;
    // Compiled again only to learn the group count that AsDirectPrints needs.
    Result<CompiledGroups> compiled = adapter_->Compile(source, flags, dialect);
    ASSERT_TRUE(compiled.ok());
    // The direct program gets the same grammar, flags, pattern, text and format, and its standard
    // output must equal the rendering.
    const std::optional<std::string> direct =
        OutputOf({QX_TEST_CXX_DIRECT, c.grammar, c.flags, c.pattern, c.text, c.format});
    ASSERT_TRUE(direct.has_value()) << c.pattern;
    EXPECT_EQ(AsDirectPrints(found, replaced, text, std::string(c.flags).find('w') != std::string::npos,
                             compiled.value().group_count),
              *direct)
        << c.grammar << " " << c.pattern;
  }
}

TEST_F(CxxTest, WideCountsCharactersAndAnAstralOneSpansTwoUnits) {
  // With w, "é" is one unit, the astral character is one character spanning two units, and "a" is
  // one unit.
  EXPECT_EQ(SpansOf(Run(In(u".", u"gw", u"ECMAScript", u"é😀a"))), (Spans{{0, 1}, {1, 3}, {3, 4}}));
  // Narrow, "." takes one byte of the two in "é": the span covers the
  // character it takes part of, as every byte engine's does.
  EXPECT_EQ(SpansOf(Run(In(u"^.", u"", u"ECMAScript", u"é"))), (Spans{{0, 1}}));
}

TEST_F(CxxTest, ErrorCodesHaveTheirSentences) {
  const struct {
    std::u16string_view pattern;
    std::u16string_view dialect;
    const char* message;
  } kCases[] = {
      {u"(a", u"ECMAScript", "Mismatched ( and )"},
      {u"a{3,2}", u"ECMAScript", "An invalid range in {…}, as {3,2}"},
      {u"*a", u"ECMAScript", "One of * ? + { with nothing before it to repeat"},
      {u"a\\", u"ECMAScript", "An invalid escape, or a backslash at the end"},
      {u"[[:foo:]]", u"extended", "An invalid character class name, as in [[:foo:]]"},
      {u"\\(a", u"basic", "Mismatched ( and )"},
      {u"a{2", u"extended", "Mismatched { and }"},
      // libc++'s own codes past the thirteen keep libc++'s words.
      {u"", u"extended", "An empty regex is not allowed in the POSIX grammar."},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.pattern, u"g", c.dialect, u"a"));
    ASSERT_FALSE(answer.ok()) << c.message;
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(CxxTest, ACrashReportsTheStackAndTheNextRunWorks) {
  // libc++ reads nested groups recursively: this many overflow the helper's stack.
  const std::u16string deep = std::u16string(200000, u'(') + u"a" + std::u16string(200000, u')');
  const protocol::RunAnswer crashed = Run(In(deep, u"g", u"ECMAScript", u"a"));
  ASSERT_FALSE(crashed.ok());
  EXPECT_EQ(crashed.error().message, "The match ran out of stack: std::regex recurses as it goes along the text");

  // A new helper serves the next run: (b+) on "abbc" matches from 1 to 3, with group 1 at the same
  // span.
  const protocol::RunAnswer next = Run(In(u"(b+)", u"g", u"ECMAScript", u"abbc"));
  ASSERT_TRUE(next.ok()) << next.error().message;
  EXPECT_EQ(next.value().matches, (std::vector<protocol::MatchSpan>{{1, 3, {{1, std::nullopt, 1, 3}}}}));
}

TEST_F(CxxTest, AnOverlongReplacedTextIsRefused) {
  // x* matches empty text at each of the 40,001 positions, and each match inserts 2000 units,
  // about 80 million in all, which the cap refuses.
  RunInput input = In(u"x*", u"g", u"ECMAScript", std::u16string(40000, u'y'));
  const std::u16string replacement(2000, u'r');
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
}

TEST(CxxLoadTest, AMissingHelperIsAFailedLoad) {
  // The load message carries the failed start's status in parentheses.
  Result<std::unique_ptr<EngineAdapter>> loaded = LoadCxxAdapter("/nonexistent/engines");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message, "Couldn’t load the C++ engine (2)");
}

TEST(CxxVersionTest, IsLibcxxsMajorVersion) {
  // The helper reports only libc++'s major version.
  EXPECT_EQ(HelperVersion(QX_TEST_ENGINES_FOLDER), "14");
}

}  // namespace
}  // namespace qx::adapters::cxx
