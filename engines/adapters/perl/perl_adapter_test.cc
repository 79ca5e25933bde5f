#include "engines/adapters/perl/perl_adapter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/helper/differential_test_support.h"
#include "engines/adapters/testing/helper_process.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::perl {
namespace {

using testing::In;
using testing::Outcomes;
using testing::Spans;
using testing::SpansOf;
using testing::TestOutcomes;

Result<std::unique_ptr<EngineAdapter>> LoadForTest() { return LoadPerlAdapter(HelperCommand(QX_TEST_ENGINES_FOLDER)); }
using PerlTest = testing::FreshAdapterTest<LoadForTest>;

TEST(PerlCleanMessage, KeepsWhatPerlSaysWithoutWhereItSaidIt) {
  const struct {
    const char* raw;
    const char* cleaned;
  } kCases[] = {
      {"Unmatched ( in regex; marked by <-- HERE in m/( <-- HERE a/ at (eval 3) line 1.\n",
       "Unmatched ( in regex; marked by <-- HERE in m/( <-- HERE a/"},
      // Syntax-error lines go when a line says more; "Execution of" always goes.
      {"Global symbol \"$x\" requires explicit package name at (eval 7) line 1, within string\n"
       "syntax error at (eval 7) line 1, at EOF\nExecution of (eval 7) aborted due to compilation errors.\n",
       "Global symbol \"$x\" requires explicit package name"},
      {"syntax error at (eval 5) line 1, near \"s\x01" "a\"\nExecution of (eval 5) aborted due to compilation errors.\n",
       "syntax error near \"sa\""},
      {"Missing right curly at (eval 9) line 2, at end of line\n\n", "Missing right curly"},
      {"Quantifier unexpected on zero-length expression in regex m/\\b*/ at (eval 12) line 1.",
       "Quantifier unexpected on zero-length expression in regex m/\\b*/"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(CleanMessage(c.raw), c.cleaned) << c.raw;
}

TEST_F(PerlTest, ASyntaxErrorIsPerlsCleanedMessage) {
  const struct {
    std::u16string_view source;
    std::u16string_view flags;
    const char* message;
  } kCases[] = {
      {u"(a", u"", "Unmatched ( in regex; marked by <-- HERE in m/( <-- HERE a/"},
      {u"a**", u"x", "Nested quantifiers in regex; marked by <-- HERE in m/a** <-- HERE /"},
      // The pattern is a variable's value: a slash needs no escaping.
      {u"é/[", u"", "Unmatched [ in regex; marked by <-- HERE in m/é/[ <-- HERE /"},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, u"a"));
    ASSERT_FALSE(answer.ok()) << Utf16ToUtf8(c.source);
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(PerlTest, FindsByMgWalkWithUtf16Offsets) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      {"empty matches", u"a*", u"g", u"bab", {{0, 0}, {1, 2}, {2, 2}, {3, 3}}},
      {"é is one unit, the emoji two", u".", u"g", u"é😀x", {{0, 1}, {1, 3}, {3, 4}}},
      {"offsets after non-ASCII text", u"x+", u"g", u"éé😀xx", {{4, 6}}},
      // The helper reads U+FFFD where the text has a lone surrogate.
      {"a lone surrogate is one unit", u"x|\uFFFD", u"g", u"\xD800x\xDC00😀x", {{0, 1}, {1, 2}, {2, 3}, {5, 6}}},
      {"without g, the first match only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"i", u"É", u"gi", u"aé", {{1, 2}}},
      {"m", u"^b", u"gm", u"a\nb", {{2, 3}}},
      {"without m, ^ is the text's start", u"^b", u"g", u"a\nb", {}},
      {"s", u"a.b", u"gs", u"a\nb", {{0, 3}}},
      {"x", u"a b # c", u"gx", u"ab", {{0, 2}}},
      {"\\K and recursion, Perl's own", u"a\\K(\\((?1)*\\))", u"g", u"a(()) x", {{1, 5}}},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

TEST_F(PerlTest, NamesGroupsAndNMakesPlainGroupsNonCapturing) {
  const protocol::RunAnswer answer = Run(In(u"(?<y>\\d+)-(\\d+)(?<x>x)?", u"g", u"é 12-34 😀 5-6x"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const auto& matches = answer.value().matches;
  ASSERT_EQ(matches.size(), 2u);
  ASSERT_EQ(matches[0].groups.size(), 2u);
  EXPECT_EQ(matches[0].groups[0], (protocol::GroupSpan{1, u"y", 2, 4}));
  EXPECT_EQ(matches[0].groups[1], (protocol::GroupSpan{2, std::nullopt, 5, 7}));
  ASSERT_EQ(matches[1].groups.size(), 3u);
  EXPECT_EQ(matches[1].groups[2], (protocol::GroupSpan{3, u"x", 14, 15}));

  Result<CompiledGroups> plain = adapter_->Compile(u"(?<y>\\d+)-(\\d+)", u"n", u"");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value().group_count, 1u);
}

// A verb that fails the whole match once backtracked past ((*SKIP), (*COMMIT),
// (*PRUNE)) must not hide the groups from the count, nor leave the count
// unusable: once it made the worker reserve four billion group names.
TEST_F(PerlTest, CountsGroupsPastVerbsThatFailTheWholeMatch) {
  const struct {
    std::u16string_view pattern;
    std::size_t groups;
  } cases[] = {
      {u"(*SKIP)+\\a{2}+", 0},
      {u"(*COMMIT)(x)(y)|(z)", 3},
      {u"(a)(*PRUNE)(b)", 2},
  };
  for (const auto& c : cases) {
    Result<CompiledGroups> compiled = adapter_->Compile(c.pattern, u"", u"");
    ASSERT_TRUE(compiled.ok()) << compiled.error().message;
    EXPECT_EQ(compiled.value().group_count, c.groups) << Utf16ToUtf8(c.pattern);
  }
  const protocol::RunAnswer answer = Run(In(u"(*COMMIT)(a)|(b)", u"g", u"ab"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(SpansOf(answer), (Spans{{0, 1}}));
}

TEST_F(PerlTest, ReplacesAsADoubleQuotedString) {
  const struct {
    std::u16string_view source;
    std::u16string_view text;
    std::u16string_view replacement;
    std::u16string_view replaced;
  } kCases[] = {
      {u"(\\w)(\\w*)", u"é😀 ab", u"[$1|${2}|$&]", u"[é||é]😀 [a|b|ab]"},
      {u"(?<w>\\w+)", u"ab cd", u"<$+{w}>", u"<ab> <cd>"},
      {u"(\\w+)", u"éa bc", u"\\u$1", u"Éa Bc"},
      {u"(\\w+)", u"ab", u"\\U$1\\E-$1", u"AB-ab"},
      {u"(\\w+)", u"ABC", u"\\L$1\\E!", u"abc!"},
      {u"(\\w+)", u"aBC", u"\\u\\L$1\\E", u"Abc"},
      {u"(\\w+)", u"aBC", u"\\L\\u$1", u"Abc"},
      {u"(\\w)", u"ab", u"\\1\\1", u"aabb"},
      {u"b", u"abc", u"[$`|$']", u"a[a|c]c"},
      {u"b", u"abc", u"\\t\\x{41}\\$1\\@ $ @.", u"a\tA$1@ $ @.c"},
      // $10 is group 10 (none here); ${1}0 is group 1, then a zero.
      {u"(a)", u"a", u"[$10|${1}0]", u"[|a0]"},
      {u"(x)?a", u"a", u"<$1>", u"<>"},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Replace(c.source, u"g", c.text, c.replacement);
    ASSERT_TRUE(answer.ok()) << Utf16ToUtf8(c.replacement) << ": " << answer.error().message;
    EXPECT_EQ(Utf16ToUtf8(answer.value().replaced->text), Utf16ToUtf8(c.replaced)) << Utf16ToUtf8(c.replacement);
  }
}

// Patterns and replacements come from share links and project files too:
// whatever code they carry must not run, and the user is told why.
TEST_F(PerlTest, RunsNoCodeFromAPatternOrAReplacement) {
  const std::string marker = ::testing::TempDir() + "quilvex-perl-ran-code";
  std::filesystem::remove(marker);
  const std::u16string touch = Utf8ToUtf16("system(\"touch " + marker + "\")");

  const protocol::RunAnswer pattern_code = Run(In(u"a(?{ " + touch + u" })", u"g", u"a"));
  ASSERT_FALSE(pattern_code.ok());
  EXPECT_EQ(pattern_code.error().message,
            "Quilvex runs no code in a Perl pattern, so (?{ … }) and (??{ … }) are refused.");
  const protocol::RunAnswer postponed = Run(In(u"a(??{ " + touch + u" })", u"g", u"a"));
  ASSERT_FALSE(postponed.ok());
  EXPECT_EQ(postponed.error().message, pattern_code.error().message);

  const struct {
    std::u16string replacement;
    const char* refused;
  } kCases[] = {
      {u"@{[ " + touch + u" ]}", "@{[ sy"},
      {u"x${\\ " + touch + u"}", "${\\ sy"},
      {u"$x", "$x"},
      {u"$1->[0]", "$1->[0"},
      {u"${1}[0]x$1[0]", "${1}[0"},
      {u"x$1{a}", "$1{a}"},
      {u"@ARGV", "@ARGV"},
      {u"$0 $)", "$0 $)"},
  };
  for (const auto& c : kCases) {
    // No match at all: the template is read, and refused, all the same.
    for (std::u16string_view text : {u"a", u"zzz"}) {
      const protocol::RunAnswer answer = Replace(u"a", u"g", text, c.replacement);
      ASSERT_FALSE(answer.ok()) << Utf16ToUtf8(c.replacement);
      EXPECT_EQ(answer.error().message,
                std::string("Quilvex runs no code in a Perl replacement, so “") + c.refused +
                    "” is refused: it expands $1, ${1}, $+{name}, $&, $`, $', \\1, \\u, \\l, \\U…\\E and \\L…\\E.")
          << Utf16ToUtf8(c.replacement);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(PerlTest, RefusesAReplacedTextOverTheLimit) {
  const std::u16string text(40000, u'a');
  const std::u16string replacement(2000, u'r');
  const protocol::RunAnswer answer = Replace(u"", u"g", text, replacement);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
}

TEST_F(PerlTest, SearchesEachTestStringOnce) {
  const std::vector<std::u16string> tests = {u"é1", u"none", u"😀22"};
  EXPECT_EQ(TestOutcomes(*adapter_, In(u"\\d+", u"g", u""), tests),
            (Outcomes{protocol::Span{1, 2}, std::nullopt, protocol::Span{2, 4}}));
}

// A helper that dies inside a search gives Perl's trap message, and the next
// run starts a fresh one and compiles its pattern there.
TEST_F(PerlTest, ARunAfterTheHelperDiedWorksNormally) {
  // A back reference defeats Perl's super-linear cache: still running when killed.
  const std::u16string text = std::u16string(40, u'a') + u"!";
  testing::ExpectAFreshHelperAfterACrash(*adapter_, "quilvex_perl.pl", In(u"^((a+)\\2?)+$", u"", text),
                                         "Perl gave up on this pattern (it ran out of stack)",
                                         In(u"(?<w>b+)", u"g", u"abbc"), Spans{{1, 3}});
}

// Matches, groups and s///g's text from perl itself (the replacement read by
// Perl's own parser), against the helper's walk and its reading of the
// template, the offsets mapped here and the replaced text built here.
TEST_F(PerlTest, AgreesWithPerlRunDirectly) {
  const auto cases = testing::CrossProduct(
      {{u"a*", u""},
       {u"", u""},
       {u"(?<w>\\p{L}+)|(\\d)", u""},
       {u"(é|😀)(x)?", u"i"},
       {u"^.", u"m"},
       {u".$", u"ms"},
       {u"\\b\\w+?\\b", u""},
       {u"x*|😀", u""},
       {u"(a)|b", u"x"},
       {u"(?|(a)|(b))\\K.", u"s"},
       {u"(a)(?<n>b)?", u"n"},
       {u"(", u""}},
      {u"", u"a", u"bab", u"É😀x é\n😀a1 ax", u"😀😀\nba\u00e9"},
      {u"<$&>", u"[$1|$+{w}]", u"\\u$1\\U$&\\E${1}0\\t", u"\\L$`\\E|$'|\\1", u"\\u\\L$&\\E$2", u"<$+>"});
  testing::ExpectSameAsReference(*adapter_, "/usr/bin/perl " QX_TEST_PERL_REFERENCE, cases);
}

TEST(PerlLoad, AHelperThatCantStartIsALoadFailure) {
  Result<std::unique_ptr<EngineAdapter>> loaded = LoadPerlAdapter(HelperCommand("/nonexistent"));
  ASSERT_FALSE(loaded.ok());
  // perl itself runs, then ends with status 2: it can't open the program.
  EXPECT_EQ(loaded.error().message, "Couldn’t load the Perl engine (2)");
}

}  // namespace
}  // namespace qx::adapters::perl
