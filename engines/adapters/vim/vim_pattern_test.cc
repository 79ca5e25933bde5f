/*
 * Tests ReadVimPattern on the forms the Vim helper searches: the bounds around each group, the
 * user's \zs and \ze made into empty groups in attempt and fails, the switch to the backtracking
 * engine when there is a lookaround, the escapes in wrappable, whether the pattern can match a
 * line break, and group counting past nine. Expected strings are written as UTF-8, and results are
 * converted through Utf8 before comparing.
 */
#include "engines/adapters/vim/vim_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16.h"

namespace qx::adapters::vim {
namespace {

// Converts each form to UTF-8 so gtest prints a failing list readably.
std::vector<std::string> Utf8(const std::vector<std::u16string>& list) {
  std::vector<std::string> out;
  for (const std::u16string& s : list) out.push_back(Utf16ToUtf8(s));
  return out;
}

TEST(ReadVimPattern, PutsBoundsAroundEachGroupAsVimReadsIt) {
  const struct {
    const char* what;
    std::u16string_view pattern;
    std::vector<std::string> bounds;
  } kCases[] = {
      {"a repeated group", u"\\(a\\)*b", {"\\(\\zs\\%(a\\)\\ze\\)*b"}},
      {"very magic groups", u"\\v(a|b)+(c)", {"\\v(\\zs%(a|b)\\ze)+(c)", "\\v(a|b)+(\\zs%(c)\\ze)"}},
      {"\\%( captures nothing", u"\\%(a\\)\\(b\\)", {"\\%(a\\)\\(\\zs\\%(b\\)\\ze\\)"}},
      {"after \\v, \\% is a plain %", u"\\v\\%(a)", {"\\v\\%(\\zs%(a)\\ze)"}},
      {"levels switch anywhere", u"\\V\\(a\\)\\v(b)", {"\\V\\(\\zs\\%(a\\)\\ze\\)\\v(b)", "\\V\\(a\\)\\v(\\zs%(b)\\ze)"}},
      {"a ( in a collection", u"[\\(]\\(a\\)", {"[\\(]\\(\\zs\\%(a\\)\\ze\\)"}},
      {"\\) in a \\M collection", u"\\M\\[\\)]\\(a\\)", {"\\M\\[\\)]\\(\\zs\\%(a\\)\\ze\\)"}},
      {"a [ without ] is a character", u"[a\\(b\\)", {"[a\\(\\zs\\%(b\\)\\ze\\)"}},
      {"a class name holds a ]", u"[[:alpha:]]\\(b\\)", {"[[:alpha:]]\\(\\zs\\%(b\\)\\ze\\)"}},
      {"alternatives", u"\\(a\\|b\\)", {"\\(\\zs\\%(a\\|b\\)\\ze\\)"}},
      {"^ and $ stay magic", u"\\(^a$\\)", {"\\(\\zs\\%(^a$\\)\\ze\\)"}},
      {"a * that is literal at a start", u"\\(*a\\)", {"\\(\\zs\\%(\\*a\\)\\ze\\)"}},
      {"an empty group", u"\\(\\)", {"\\(\\zs\\%(\\)\\ze\\)"}},
      {"the engine choice stays first", u"\\%#=1\\(a\\)", {"\\%#=1\\(\\zs\\%(a\\)\\ze\\)"}},
      {"nested groups", u"\\(a\\(b\\)\\)", {"\\(\\zs\\%(a\\(b\\)\\)\\ze\\)", "\\(a\\(\\zs\\%(b\\)\\ze\\)\\)"}},
      {"a mark named )", u"\\(a\\%')\\)", {"\\(\\zs\\%(a\\%')\\)\\ze\\)"}},
  };
  // group_count must equal the number of expected forms, since every group here is closed and
  // there are fewer than ten; e.g. in "\(a\)*b" \zs\%( goes in after \( and \)\ze before \).
  for (const auto& c : kCases) {
    const VimPatternForms forms = ReadVimPattern(c.pattern);
    EXPECT_EQ(forms.group_count, c.bounds.size()) << c.what;
    EXPECT_EQ(Utf8(forms.bounds), c.bounds) << c.what;
  }
}

TEST(ReadVimPattern, MakesTheUsersOwnMatchBoundsEmptyGroups) {
  // The last \zs follows \v, so attempt writes its empty group as %(), while the earlier ones
  // become \%(\).
  const VimPatternForms forms = ReadVimPattern(u"a\\zs\\(b\\)\\ze\\vc\\zs");
  EXPECT_EQ(Utf16ToUtf8(forms.wrappable), "a\\zs\\(b\\)\\ze\\vc\\zs");
  EXPECT_EQ(Utf16ToUtf8(forms.attempt), "a\\%(\\)\\(b\\)\\%(\\)\\vc%()");
  EXPECT_EQ(Utf8(forms.bounds), std::vector<std::string>{"a\\%(\\)\\(\\zs\\%(b\\)\\ze\\)\\%(\\)\\vc%()"});
  EXPECT_EQ(Utf8(forms.fails), std::vector<std::string>{"a\\%(\\)\\(\\%(\\)\\@!\\%(b\\)\\)\\%(\\)\\vc%()"});
}

TEST(ReadVimPattern, PlacesGroupsInLookaroundsWithTheBacktrackingEngine) {
  // The second case's own \%#=2 is replaced, since the engine choice at the start is swapped for
  // \%#=1.
  EXPECT_EQ(Utf8(ReadVimPattern(u"\\(a\\)\\@<=b").bounds), std::vector<std::string>{"\\%#=1\\(\\zs\\%(a\\)\\ze\\)\\@<=b"});
  EXPECT_EQ(Utf8(ReadVimPattern(u"\\%#=2\\v(a)@=").bounds), std::vector<std::string>{"\\%#=1\\v(\\zs%(a)\\ze)@="});
  // After \v a backslash makes @ a plain character.
  EXPECT_EQ(Utf8(ReadVimPattern(u"\\v(a)\\@").bounds), std::vector<std::string>{"\\v(\\zs%(a)\\ze)\\@"});
}

TEST(ReadVimPattern, WritesWhatAWrapperWouldChange) {
  // A leading * is literal under \m and \v and becomes \*; under \M the * is already plain and is
  // kept; "a\\" ends in an escaped backslash, not a lone one, so it stays.
  EXPECT_EQ(Utf16ToUtf8(ReadVimPattern(u"*a").wrappable), "\\*a");
  EXPECT_EQ(Utf16ToUtf8(ReadVimPattern(u"\\v*a").wrappable), "\\v\\*a");
  EXPECT_EQ(Utf16ToUtf8(ReadVimPattern(u"\\M*a").wrappable), "\\M*a");
  EXPECT_EQ(Utf16ToUtf8(ReadVimPattern(u"a\\").wrappable), "a\\\\");
  EXPECT_EQ(Utf16ToUtf8(ReadVimPattern(u"a\\\\").wrappable), "a\\\\");
}

// Vim's re_multiline: a pattern that can match a line break lets :s search
// on from a line's end.
TEST(ReadVimPattern, SaysWhetherThePatternCanMatchALineBreak) {
  // "a\\n" is an escaped backslash then a plain n; in "[\n" the [ has no closing ], so it is a
  // character and the \n after it still counts.
  const struct {
    std::u16string_view pattern;
    bool multiline;
  } kCases[] = {
      {u"a\\nb", true},     {u"\\_s", true},   {u"\\_[ab]", true},  {u"[a\\n]", true},
      {u"\\v\\n", true},  {u"[^\\n]", false}, {u"a\\\\n", false}, {u"\\ze", false},
      {u"b\\@!", false},   {u"[\\n", true},  {u"n", false},  // an unclosed [ is a character
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReadVimPattern(c.pattern).multiline, c.multiline) << Utf16ToUtf8(c.pattern);
  }
}

TEST(ReadVimPattern, CountsGroupsPastNine) {
  // Ten groups are counted in full, but only the first nine get bounds forms.
  std::u16string pattern;
  for (int k = 0; k < 10; ++k) pattern += u"\\(a\\)";
  const VimPatternForms forms = ReadVimPattern(pattern);
  EXPECT_EQ(forms.group_count, 10u);
  EXPECT_EQ(forms.bounds.size(), 9u);
}

}  // namespace
}  // namespace qx::adapters::vim
