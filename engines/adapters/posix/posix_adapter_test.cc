/*
 * Runs the POSIX adapter through a fixture that loads it fresh from the test engines folder. The
 * results are compared with what a posix_direct program prints when it calls musl directly, with
 * glibc's regex linked into the test, and with fixed expectations. The tests cover matching, how
 * the character before each search affects it, sed-style replacements, refused input, failure to
 * load and the reported musl version. AsDirectPrints turns an answer back into the byte offsets
 * that the direct program prints.
 */
#include "engines/adapters/posix/posix_adapter.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engines/adapters/testing/adapter_test_support.h"
#include "base/utf16.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::posix {
namespace {

using testing::In;
using testing::Spans;
using testing::SpansOf;

// The fixture builds each test's adapter with this function.
Result<std::unique_ptr<EngineAdapter>> LoadForTest() { return LoadPosixAdapter(QX_TEST_ENGINES_FOLDER); }
using PosixTest = testing::FreshAdapterTest<LoadForTest>;

// The matches as posix_direct prints them: byte offsets of each match and
// its groups, one match a line.
std::string AsDirectPrints(const protocol::RunAnswer& answer, std::u16string_view text, std::size_t groups) {
  // Encodes the UTF-16 prefix to get a byte offset; e.g. in "é😀", unit 1 is byte 2 and unit 3 is
  // byte 6.
  const auto bytes = [&](std::size_t unit) { return Utf16ToUtf8(text.substr(0, unit)).size(); };
  std::string out;
  for (const protocol::MatchSpan& match : answer.value().matches) {
    out += std::to_string(bytes(match.start)) + " " + std::to_string(bytes(match.end));
    // Every group from 1 to groups is printed in order, with " -1 -1" for one that took no part,
    // so each line has a fixed number of fields.
    for (std::size_t g = 1; g <= groups; ++g) {
      bool took_part = false;
      for (const protocol::GroupSpan& group : match.groups) {
        if (group.index != g) continue;
        out += " " + std::to_string(bytes(group.start)) + " " + std::to_string(bytes(group.end));
        took_part = true;
      }
      if (!took_part) out += " -1 -1";
    }
    out += "\n";
  }
  return out;
}

// Each case's direct_flags mirror its dialect and flags, so both sides compile the same pattern
// the same way.
TEST_F(PosixTest, MatchesAsMuslsRegexecCalledDirectly) {
  const struct {
    const char* direct_flags;
    std::u16string_view dialect;
    std::u16string_view flags;
    const char* pattern;
    const char* text;
  } kCases[] = {
      {"E", u"ERE", u"g", "a*", "bab"},
      {"E", u"ERE", u"g", "(a|ab)(c|bcd)(d*)", "abcd abcd"},
      {"E", u"ERE", u"g", "é+|😀", "café éé 😀!"},
      {"E", u"ERE", u"g", "[[:alpha:]]+", "añb 😀 çd"},
      {"Ei", u"ERE", u"gi", "É(x)?", "éÉ"},
      {"Em", u"ERE", u"gm", "^.", "ab\ncd"},
      {"E", u"ERE", u"g", "^.", "ab\ncd"},
      {"E", u"ERE", u"g", "(a)\\1", "a1 aa"},
      {"-", u"BRE", u"g", "\\(a\\)\\1", "a1 aa"},
      {"-", u"BRE", u"g", "a\\{2\\}|b+", "aaa|b+"},
      {"E", u"ERE", u"g", "x*", "é😀"},
  };
  for (const auto& c : kCases) {
    const std::u16string source = Utf8ToUtf16(c.pattern), text = Utf8ToUtf16(c.text);
    const protocol::RunAnswer answer = Run(In(source, c.flags, c.dialect, text));
    ASSERT_TRUE(answer.ok()) << c.pattern << ": " << answer.error().message;
    // Compiled again only to learn the group count for the printout.
    Result<CompiledGroups> compiled = adapter_->Compile(source, c.flags, c.dialect);
    ASSERT_TRUE(compiled.ok());
    const std::optional<std::string> direct = OutputOf({QX_TEST_POSIX_DIRECT, c.direct_flags, c.pattern, c.text});
    ASSERT_TRUE(direct.has_value()) << c.pattern;
    // Both sides are compared in bytes, so the UTF-16 conversion must undo exactly.
    EXPECT_EQ(AsDirectPrints(answer, text, compiled.value().group_count), *direct) << c.pattern;
  }
}

// The same patterns in glibc's regex, which this test links: they read
// differently, so the engine is musl's and not the system's.
TEST_F(PosixTest, ReadsPatternsAsMuslDoesNotAsGlibc) {
  // In ERE, glibc reads \1 as a back reference and matches "aa" at byte 3, while musl reads it as
  // a literal 1 and matches "a1" at 0..2.
  regex_t glibc;
  ASSERT_EQ(regcomp(&glibc, "(a)\\1", REG_EXTENDED), 0);
  regmatch_t m[2];
  ASSERT_EQ(regexec(&glibc, "a1 aa", 2, m, 0), 0);
  EXPECT_EQ(m[0].rm_so, 3);  // glibc: \1 is the group
  regfree(&glibc);
  EXPECT_EQ(SpansOf(Run(In(u"(a)\\1", u"", u"ERE", u"a1 aa"))), (Spans{{0, 2}}));  // musl: a literal 1

  // glibc accepts "a{,2}" and musl refuses it, so an error here shows that the helper isn't using
  // the system's regex.
  ASSERT_EQ(regcomp(&glibc, "a{,2}", REG_EXTENDED), 0);
  regfree(&glibc);
  const protocol::RunAnswer refused = Run(In(u"a{,2}", u"", u"ERE", u"aa"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Invalid contents of {}");
}

// Each case depends on the character just before a search position, which the search must still
// see after an earlier match. For example, "\bx" in "xx x" skips the x at 1, whose left neighbor
// is x, and "^a" in "aa" matches only at 0.
TEST_F(PosixTest, TheCharacterBeforeASearchIsSeen) {
  const struct {
    const char* what;
    std::u16string_view pattern;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      {"word starts only", u"\\<", u"g", u"ab cd", {{0, 0}, {3, 3}}},
      {"word ends only", u"\\>", u"g", u"ab cd", {{2, 2}, {5, 5}}},
      {"not inside a word after a match", u"\\bx", u"g", u"xx x", {{0, 1}, {3, 4}}},
      {"a word of é", u"\\<.", u"g", u"éé é", {{0, 1}, {3, 4}}},
      {"^ after a line feed with m", u"a\n|^b", u"gm", u"a\nb", {{0, 2}, {2, 3}}},
      {"^ after a line feed without m", u"a\n|^b", u"g", u"a\nb", {{0, 2}}},
      {"^ not after a match", u"^a", u"g", u"aa", {{0, 1}}},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.pattern, c.flags, u"ERE", c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

// "a(b)|(c)" matches "ab" twice in this text. Group 2 never takes part and expands to nothing, a
// trailing backslash stays literal, and a backslash before the emoji quotes it whole.
TEST_F(PosixTest, ReplacesBySedsRules) {
  const struct {
    std::u16string_view replacement;
    std::u16string_view replaced;
  } kCases[] = {
      {u"[\\0]", u"[0]é[0]😀"},  // only \1 to \9 are groups
      {u"<&|\\1|\\2>", u"<ab|b|>é<ab|b|>😀"},
      {u"\\&\\\\\\n\\t\\x", u"&\\\n\txé&\\\n\tx😀"},
      {u"\\", u"\\é\\😀"},
      {u"\\😀", u"😀é😀😀"},
  };
  for (const auto& c : kCases) {
    RunInput input = In(u"a(b)|(c)", u"g", u"ERE", u"abéab😀");
    input.replacement = c.replacement;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value().replaced->text, c.replaced) << Utf16ToUtf8(c.replacement);
  }
}

TEST_F(PosixTest, RefusesWhatItCantTake) {
  // Refused by Compile's NUL check before the helper sees it.
  const protocol::RunAnswer nul = Run(In(std::u16string_view(u"a\0b", 3), u"g", u"ERE", u"a"));
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().message, "A POSIX pattern is a C string: it can’t hold a NUL character");

  // musl's message for the unmatched "\(" arrives as a sentence.
  const protocol::RunAnswer unmatched = Run(In(u"\\(a", u"g", u"BRE", u"a"));
  ASSERT_FALSE(unmatched.ok());
  EXPECT_EQ(unmatched.error().message, "Missing ')'");

  // x* matches at every position of the 40000 units, and each match adds 2000 units, far past
  // kReplacedTextLimit.
  RunInput input = In(u"x*", u"g", u"ERE", std::u16string(40000, u'y'));
  const std::u16string replacement(2000, u'r');
  input.replacement = replacement;
  const protocol::RunAnswer too_long = Run(input);
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().message, protocol::TooLongMessage());
}

// The missing program fails the load, with the status in parentheses.
TEST(PosixLoadTest, AMissingHelperIsAFailedLoad) {
  Result<std::unique_ptr<EngineAdapter>> loaded = LoadPosixAdapter("/nonexistent/engines");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message, "Couldn’t load the POSIX engine (2)");
}

// The helper reports the musl version it was built with.
TEST(PosixVersionTest, IsMuslsVersion) {
  EXPECT_EQ(HelperVersion(QX_TEST_ENGINES_FOLDER), "1.2.3");
}

}  // namespace
}  // namespace qx::adapters::posix
