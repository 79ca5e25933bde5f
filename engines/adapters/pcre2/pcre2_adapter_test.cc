/*
 * Checks the PCRE2 adapter against PCRE2's own behaviour through Run and Find. The tests cover
 * where a global search goes on, which groups are listed and with which names, and the messages
 * for syntax, backtracking and replacement errors. They also cover substitution with and without
 * the extended syntax, the match cap, the replaced-text limit and test strings. Each test gets a
 * fresh adapter from LoadPcre2Adapter in SetUp, so no compiled pattern or invalid-UTF choice
 * carries over from one test to the next. Most cases are tables walked in a loop, and each failure
 * streams the case's description.
 */
#include "engines/adapters/pcre2/pcre2_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/adapters/pcre2/pcre2_module.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::pcre2 {
namespace {

using testing::In;
using testing::Spans;
using testing::SpansOf;

class Pcre2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<EngineAdapter>> loaded = LoadPcre2Adapter();
    // A fatal failure in SetUp skips the test body, so adapter_ is never used while null.
    ASSERT_TRUE(loaded.ok());
    adapter_ = std::move(loaded).value();
  }

  // The cap defaults to the protocol's own, as a worker would pass it.
  protocol::RunAnswer Run(const RunInput& input, std::size_t max = protocol::kMaxMatches) {
    return adapter_->Run(input, max);
  }

  // A failed answer gives an empty list, so value() is read only on success and the case reports a
  // span mismatch.
  static Spans SpansOf(const protocol::RunAnswer& answer) {
    Spans spans;
    if (!answer.ok()) return spans;
    for (const auto& m : answer.value().matches) spans.emplace_back(m.start, m.end);
    return spans;
  }

  std::unique_ptr<EngineAdapter> adapter_;
};

// Each case is a whole run with no replacement. In "bab", a* matches empty at 0, then "a" at 1-2,
// then empty at 2 where that match ended, and finally empty at 3. In the CRLF case, $ matches
// empty at 1 before \r; the retry steps over \r\n together to 3, so no match is tried at 2, and $
// matches again at 4.
TEST_F(Pcre2Test, GlobalSearchGoesOnByPcre2sOwnRule) {
  const std::u16string astral = u"\U0001F600";
  const std::u16string lone{u'a', 0xD800, u'b'};
  // Spans are UTF-16 offsets, so the surrogate pair takes two units: "." over it gives 0-2, and
  // the empty pattern matches at 0 and 2 but never at 1.
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      {"empty matches advance by one", u"a*", u"g", u"bab", {{0, 0}, {1, 2}, {2, 2}, {3, 3}}},
      {"an empty match never splits a pair", u"(?:)", u"gu", astral, {{0, 0}, {2, 2}}},
      // After the empty match at 1, the retry there finds "a\K" ending at 2,
      // which is empty but not at its start: a naive loop skips it.
      {"\\K after an empty match", u"a\\K", u"g", u"aaa", {{1, 1}, {2, 2}, {3, 3}}},
      {"\\K moves the start, not the search", u"a\\Kb", u"g", u"abab", {{1, 2}, {3, 4}}},
      {"a CRLF newline is stepped over whole", u"(*CRLF)(?m)$|(?=\n)", u"g", u"a\r\nb",
       {{1, 1}, {4, 4}}},
      {"without g, the first match only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"a lone surrogate is text that matches nothing", u".", u"g", lone, {{0, 1}, {2, 3}}},
      {"a pair is one character", u".", u"g", astral, {{0, 2}}},
      {"flags become options", u"^b.c", u"gims", u"a\nB\nC", {{2, 5}}},
  };
  for (const auto& c : kCases) {
    // Only the case whose text holds a lone surrogate compiles with invalid-UTF matching; the
    // others skip the UTF check.
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

// In "on 2024-05 and 1999-12x", group 3, (x)?, appears only in the second match, where the
// trailing x took part. Group 2 has no name, so its name is nullopt.
TEST_F(Pcre2Test, ListsTheGroupsThatTookPartWithTheirNames) {
  const protocol::RunAnswer answer =
      Run(In(u"(?<y>\\d{4})-(\\d\\d)(x)?", u"g", u"on 2024-05 and 1999-12x"));
  ASSERT_TRUE(answer.ok());
  const auto& matches = answer.value().matches;
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].groups, (std::vector<protocol::GroupSpan>{{1, u"y", 3, 7}, {2, std::nullopt, 8, 10}}));
  EXPECT_EQ(matches[1].groups, (std::vector<protocol::GroupSpan>{
                                   {1, u"y", 15, 19}, {2, std::nullopt, 20, 22}, {3, std::nullopt, 22, 23}}));
}

TEST_F(Pcre2Test, DuplicateNamesNameEachGroupNumber) {
  // With J, groups 1 and 3 share the name d and each keeps its own entry from the name table. A
  // match lists only the groups of the alternative that took part.
  const protocol::RunAnswer answer = Run(In(u"(?<d>\\d+)(?<u>[a-z])?|(?<d>[A-Z]+)", u"gJ", u"12a XY"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto& matches = answer.value().matches;
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].groups, (std::vector<protocol::GroupSpan>{{1, u"d", 0, 2}, {2, u"u", 2, 3}}));
  EXPECT_EQ(matches[1].groups, (std::vector<protocol::GroupSpan>{{3, u"d", 4, 6}}));

  // Without J the same pattern is PCRE2's error.
  const protocol::RunAnswer refused = Run(In(u"(?<d>\\d+)(?<u>[a-z])?|(?<d>[A-Z]+)", u"g", u"12a"));
  // Offset 27 lies just past the second "(?<d>", where PCRE2 meets the repeated name.
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "Two named subpatterns have the same name (PCRE2_DUPNAMES not set) at position 27");
}

// Each message is PCRE2's own, with its first letter raised and the offset where compiling stopped
// appended; e.g. "a(b" fails at 3, its end.
TEST_F(Pcre2Test, SyntaxErrorsArePcre2sMessageWithThePosition) {
  const struct {
    std::u16string_view source;
    const char* message;
  } kCases[] = {
      {u"a(b", "Missing closing parenthesis at position 3"},
      {u"x{2,1}", "Numbers out of order in {} quantifier at position 5"},
      {u"[z-a]", "Range out of order in character class at position 3"},
      // The pattern reaches PCRE2 as it is, lone surrogate and all.
      {std::u16string_view(u"a\xDC00", 2), "UTF-16 error: isolated low surrogate at position 1"},
  };
  for (const auto& c : kCases) {
    // The flags and text play no part here, since the run fails while compiling.
    const protocol::RunAnswer answer = Run(In(c.source, u"g", u"text"));
    ASSERT_FALSE(answer.ok()) << c.message;
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(Pcre2Test, CatastrophicBacktrackingEndsAtTheMatchLimit) {
  // The nested quantifier can split the 30 a's in 2^29 ways, and each is tried before $ fails at
  // the b, so the match limit ends the search first.
  const std::u16string text = std::u16string(30, u'a') + u"b";
  const protocol::RunAnswer answer = Run(In(u"(a+)+$", u"g", text));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "Too much backtracking: PCRE2’s match limit was reached");

  // The same when only a test string triggers it.
  const std::vector<std::u16string> tests = {text};
  // The main text "aaa" matches at once, so the error comes only from the test string, and it
  // fails the whole run and not just that one outcome.
  RunInput input = In(u"(a+)+$", u"g", u"aaa");
  input.tests = std::span<const std::u16string>(tests);
  const protocol::RunAnswer in_test = Run(input);
  ASSERT_FALSE(in_test.ok());
  EXPECT_EQ(in_test.error().message, "Too much backtracking: PCRE2’s match limit was reached");
}

// Escapes off means plain substitution, while escapes on adds PCRE2's extended syntax. The empty
// pattern matches "ab" at 0, 1 and 2, so three dashes are inserted.
TEST_F(Pcre2Test, ReplacesWithPcre2sSubstitution) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    std::u16string_view replacement;
    bool escapes;
    std::u16string_view replaced;
  } kCases[] = {
      {"numbered and named references", u"(?<y>\\d{4})-(\\d\\d)", u"g", u"2024-05, 1999-12",
       u"$2/${y}", false, u"05/2024, 12/1999"},
      {"an unset group is empty", u"(a)|b", u"g", u"ab", u"[$1]", false, u"[a][]"},
      {"without escapes a backslash is plain", u"b", u"g", u"abc", u"\\n", false, u"a\\nc"},
      {"extended: \\n is a line feed", u"b", u"g", u"abc", u"\\n", true, u"a\nc"},
      // PCRE2's rules, not the shared decoder's: \u upper-cases the next
      // character, so "\u{41}" gives "{41}".
      {"extended: \\u is PCRE2's", u"b", u"g", u"abc", u"\\u{41}", true, u"a{41}c"},
      {"extended: case forcing", u"\\w+", u"g", u"ab cd", u"\\U$0", true, u"AB CD"},
      {"extended: conditional", u"(x)?y", u"g", u"xy y", u"${1:+one:none}", true, u"one none"},
      {"\\K keeps what precedes", u"a\\Kb", u"g", u"abab", u"X", false, u"aXaX"},
      {"empty matches", u"", u"g", u"ab", u"-", false, u"-a-b-"},
      {"without g, once", u"a", u"", u"aaa", u"b", false, u"baa"},
  };
  for (const auto& c : kCases) {
    RunInput input = In(c.source, c.flags, c.text);
    input.replacement = c.replacement;
    input.replacement_escapes = c.escapes;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    ASSERT_TRUE(answer.value().replaced) << c.what;
    EXPECT_EQ(answer.value().replaced->text, c.replaced) << c.what;
  }
}

// Spans are offsets into the replaced text: "<1>" sits at 1-4 after the "a", "b" at 4, then "<22>"
// at 5-9.
TEST_F(Pcre2Test, RecordsWhereEachExpansionLies) {
  RunInput input = In(u"\\d+", u"g", u"a1b22c");
  const std::u16string replacement = u"<$0>";
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok());
  const protocol::ReplacedText& replaced = *answer.value().replaced;
  EXPECT_EQ(replaced.text, u"a<1>b<22>c");
  EXPECT_EQ(replaced.spans, (std::vector<protocol::Span>{{1, 4}, {5, 9}}));
  EXPECT_EQ(replaced.count, 2u);
}

// The pattern has one group, so $2 is unknown; PCRE2's message follows "Replacement: " without its
// first letter raised.
TEST_F(Pcre2Test, ReplacementErrorsSayReplacement) {
  RunInput input = In(u"(a)", u"g", u"a");
  const std::u16string replacement = u"$2";
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "Replacement: unknown substring");
}

// The 30,000 single-a matches exceed the cap. Listing alone stops at the cap, while a replacement
// goes through all of them yet records only the capped number of spans.
TEST_F(Pcre2Test, ThirtyThousandMatchesAreCutButAllReplaced) {
  const std::u16string text(30000, u'a');
  const protocol::RunAnswer listed = Run(In(u"a", u"g", text));
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value().matches.size(), protocol::kMaxMatches);
  EXPECT_TRUE(listed.value().truncated);

  RunInput input = In(u"a", u"g", text);
  const std::u16string replacement = u"b";
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok());
  const protocol::RunSuccess& run = answer.value();
  EXPECT_EQ(run.matches.size(), protocol::kMaxMatches);
  EXPECT_TRUE(run.truncated);
  EXPECT_EQ(run.replaced->spans.size(), protocol::kMaxMatches);
  EXPECT_EQ(run.replaced->count, 30000u);
  EXPECT_EQ(run.replaced->text, std::u16string(30000, u'b'));
}

// An empty pattern matches 40,001 times in 40,000 characters. At 2,000 characters each that
// inserts 80,002,000 characters, which is past the 64-million limit, so the run fails with the
// shared message.
TEST_F(Pcre2Test, AReplacedTextPastTheLimitIsNotMade) {
  RunInput input = In(u"", u"g", std::u16string(40000, u'x'));
  const std::u16string replacement(2000, u'r');
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
  EXPECT_EQ(answer.error().message,
            "The replaced text would be over 64 million characters, so it isn’t made. "
            "Try a pattern that can’t match empty text, or a shorter replacement.");
}

TEST_F(Pcre2Test, TestStringsAreSearchedOnceFromTheirStart) {
  // The third test holds a lone surrogate, which makes the whole run compile with invalid-UTF
  // matching.
  const std::vector<std::u16string> tests = {u"xx2024", u"none", std::u16string{0xD800, u'7'}};
  RunInput input = In(u"\\d+", u"g", u"1 2 3");
  input.tests = std::span<const std::u16string>(tests);
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  ASSERT_TRUE(answer.value().tests);
  const auto& outcomes = *answer.value().tests;
  ASSERT_EQ(outcomes.size(), 3u);
  // Only each test's first match is kept, 2-6 in "xx2024", even though g is set.
  EXPECT_EQ(outcomes[0], (protocol::Span{2, 6}));
  EXPECT_FALSE(outcomes[1]);
  // A lone surrogate in a test string is no reason to fail the run.
  EXPECT_EQ(outcomes[2], (protocol::Span{1, 2}));
  // The tests leave the main text's three matches as they were.
  EXPECT_EQ(answer.value().matches.size(), 3u);
}

// The shared `find` (used outside the run loop) follows the same rules.
TEST_F(Pcre2Test, FindHonoursItsLimitAndExpandsEachMatch) {
  // Compiling leaves slot 0 unnamed and names group 1 w; the empty dialect is not read.
  Result<CompiledGroups> compiled = adapter_->Compile(u"(?<w>\\w)\\w*", u"", u"");
  ASSERT_TRUE(compiled.ok());
  EXPECT_EQ(compiled.value().group_count, 1u);
  EXPECT_EQ(compiled.value().names, (std::vector<std::u16string>{u"", u"w"}));
  // The lone low surrogate at 3 makes Find recompile with invalid-UTF matching. \w skips it, so
  // the matches are "ab" at 0 and "cd" at 5, and the limit of 2 leaves "e" out.
  const std::u16string lone_text{u'a', u'b', u' ', 0xDFFF, u' ', u'c', u'd', u' ', u'e'};
  Result<FoundMatches> two = adapter_->Find(lone_text, 2, u"${w}", compiled.value().names);
  ASSERT_TRUE(two.ok()) << two.error().message;
  ASSERT_EQ(two.value().matches.size(), 2u);
  EXPECT_EQ(two.value().matches[1].start, 5u);
  EXPECT_EQ(two.value().matches[1].groups[0].name, u"w");
  // ${w} expands to each match's first letter.
  EXPECT_EQ(two.value().replacements, (std::vector<std::u16string>{u"a", u"c"}));
  // kEveryMatch lets Find go on through all three words.
  Result<FoundMatches> all = adapter_->Find(u"x y z", kEveryMatch, std::nullopt, compiled.value().names);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all.value().matches.size(), 3u);
}

TEST(Pcre2Library, ReportsItsVersion) {
  const std::string version = LibraryVersion();
  // "10.42 2022-12-11": a release number, then its date.
  ASSERT_GE(version.size(), 4u);
  EXPECT_EQ(version.substr(0, 3), "10.");
  // The flag mapping is checked here as well: g has no compile option, and J maps to
  // PCRE2_DUPNAMES.
  EXPECT_EQ(CompileOptionOf(u'g'), 0u);
  EXPECT_EQ(CompileOptionOf(u'J'), static_cast<std::uint32_t>(PCRE2_DUPNAMES));
}

}  // namespace
}  // namespace qx::adapters::pcre2
