/*
 * Tests the Vim engine adapter against what Vim's :s does. The tests cover error messages, match
 * spans in UTF-16 units, where groups are placed, how replacements expand, refusal of \=
 * expressions, the length limit, searching each test string on its own, and recovery after the
 * helper dies. Each VimTest case runs on an adapter from FreshAdapterTest, which loads it through
 * LoadForTest. Run and Replace send a RunInput built by In and return a RunAnswer. ColonS gives
 * the reference output by running /usr/bin/vim on the text as a file, and the last adapter test
 * compares each case with it.
 */
#include "engines/adapters/vim/vim_adapter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/testing/helper_process.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::vim {
namespace {

using testing::In;
using testing::Outcomes;
using testing::Spans;
using testing::SpansOf;
using testing::TestOutcomes;

// Every match as "start-end" with its groups as " k:start-end".
std::vector<std::string> Described(const protocol::RunAnswer& answer) {
  std::vector<std::string> out;
  // An error answer becomes the single line "error: message", so a failed run shows as a vector
  // mismatch instead of reading value() from an error; e.g. a match at 1-4 with group 1 at 2-3
  // gives "1-4 1:2-3".
  if (!answer.ok()) return {"error: " + answer.error().message};
  for (const auto& m : answer.value().matches) {
    std::string line = std::to_string(m.start) + "-" + std::to_string(m.end);
    for (const auto& g : m.groups) {
      line += " " + std::to_string(g.index) + ":" + std::to_string(g.start) + "-" + std::to_string(g.end);
    }
    out.push_back(line);
  }
  return out;
}

// Handed to FreshAdapterTest as its loader, with the helper command found in the test engines
// folder.
Result<std::unique_ptr<EngineAdapter>> LoadForTest() { return LoadVimAdapter(HelperCommand(QX_TEST_ENGINES_FOLDER)); }
using VimTest = testing::FreshAdapterTest<LoadForTest>;

TEST_F(VimTest, ASyntaxErrorIsVimsOwnMessage) {
  const struct {
    std::u16string_view source;
    const char* message;
  } kCases[] = {
      {u"\\(a", "E54: Unmatched \\("},
      {u"\\v(a", "E54: Unmatched ("},
      {u"a\\)", "E55: Unmatched \\)"},
      // ~ is the previous :s replacement, and no run has one.
      {u"~", "E33: No previous substitute regular expression"},
      // An empty pattern is the last one used, as :s reads it, and no run has one.
      {u"", "E35: No previous regular expression"},
      {u"\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(a\\)\\)\\)\\)\\)\\)\\)\\)\\)\\)", "E872: (NFA regexp) Too many '('"},
  };
  // Every case runs with flags g on the text "a", so only the pattern decides the error, and the
  // message must equal Vim's text exactly.
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, u"g", u"a"));
    ASSERT_FALSE(answer.ok()) << Utf16ToUtf8(c.source);
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(VimTest, FindsAsColonSDoesWithUtf16Offsets) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    Spans spans;
  } kCases[] = {
      {"without g, the first match of every line", u"a", u"", u"a a\na a", {{0, 1}, {4, 5}}},
      {"with g, every match", u"a", u"g", u"a a\na a", {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {"é is one unit, the emoji two", u".", u"g", u"é😀x", {{0, 1}, {1, 3}, {3, 4}}},
      {"offsets after non-ASCII text", u"x\\+", u"g", u"éé😀xx", {{4, 6}}},
      // :s skips an empty match where the last one ended, and at a line's
      // end after such a skip it looks no further.
      {"empty matches", u"a*", u"g", u"bab", {{0, 0}, {1, 2}}},
      {"i ignores case", u"É", u"gi", u"aé", {{1, 2}}},
      {"\\C in the pattern wins over i", u"\\CÉ", u"gi", u"aé", {}},
      {"\\n takes a line break", u"a\\nb", u"g", u"xa\nb", {{1, 4}}},
      {"after a match across lines, the rest of its last line", u"a\\nb\\|c", u"", u"a\nbc\nc", {{0, 3}, {3, 4}, {5, 6}}},
      {"$ at every line's end", u"$", u"g", u"ab\n\ncd\n", {{2, 2}, {3, 3}, {6, 6}}},
      {"very magic", u"\\v<\\w+>", u"g", u"ab cd", {{0, 2}, {3, 5}}},
      {"a NUL is a character of its line", u"a.b", u"g", std::u16string_view(u"a\0b\na\nb", 7), {{0, 3}}},
      // Vim reads it as U+FFFD: one character, one unit of the text.
      {"a lone surrogate is one character", u".", u"g", u"a\xD800" u"b", {{0, 1}, {1, 2}, {2, 3}}},
  };
  // ASSERT_TRUE stops at the first failing case and names it by its description; span ends are
  // UTF-16 units, so in "é😀x" the emoji takes 1-3.
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

TEST_F(VimTest, PlacesGroupsThatVimOnlyGivesAsText) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view text;
    std::vector<std::string> described;
  } kCases[] = {
      {"a repeated group keeps its last span", u"\\(a\\)*b", u"xaab b", {"1-4 1:2-3", "5-6"}},
      {"an optional group that took no part", u"\\(x\\)\\?b", u"b xb", {"0-1", "2-4 1:2-3"}},
      {"an empty group that took part", u"\\(x*\\)b", u"b", {"0-1 1:0-0"}},
      {"in an empty match, took no part", u"\\(x\\)\\?", u"b", {"0-0"}},
      {"in an empty match, took part", u"\\(x*\\)", u"b", {"0-0 1:0-0"}},
      {"a group behind the match", u"\\(a\\)\\@<=b", u"ab", {"1-2 1:0-1"}},
      {"a group before \\zs", u"\\(a\\)\\zsb", u"ab", {"1-2 1:0-1"}},
      {"a group across a line break", u"\\(a\\nb\\)c", u"a\nbc", {"0-4 1:0-3"}},
      {"groups around é and an emoji", u"\\(é\\)\\(😀\\)\\|\\(x\\)", u"xé😀", {"0-1 3:0-1", "1-4 1:1-2 2:2-4"}},
      {"very magic groups", u"\\v(\\w)(\\d)?", u"a1b", {"0-2 1:0-1 2:1-2", "2-3 1:2-3"}},
  };
  // A group that took no part is left out of its match's line, while an empty group that took part
  // shows as k:s-s; in "xé😀" the emoji group covers 2-4, two units.
  for (const auto& c : kCases) {
    EXPECT_EQ(Described(Run(In(c.source, u"g", c.text))), c.described) << c.what;
  }
}

TEST_F(VimTest, ReplacesByColonSsRules) {
  const struct {
    const char* what;
    std::u16string_view source;
    std::u16string_view flags;
    std::u16string_view text;
    std::u16string_view replacement;
    std::u16string_view replaced;
  } kCases[] = {
      {"& and \\0 and groups", u"\\(é\\)\\|😀", u"g", u"xé😀", u"[&\\0\\1]", u"x[ééé][😀😀]"},
      {"case changes", u"\\k\\+", u"g", u"élan naïve", u"\\u&-\\U&\\E-\\L\\uAB", u"Élan-ÉLAN-Ab Naïve-NAÏVE-Ab"},
      // 'ignorecase' is for the pattern alone: \u and \U stay apart.
      {"case changes with i", u"É", u"gi", u"aé", u"\\U&x\\e\\uy", u"aÉXY"},
      {"\\r is a line break, \\n a NUL", u"b", u"", u"abc", u"\\r\\n", std::u16string_view(u"a\n\0c", 4)},
      {"\\\\, \\& and an unknown pair", u"b", u"", u"abc", u"\\\\\\&\\q", u"a\\&qc"},
      {"~ inserts nothing, \\~ a tilde", u"b", u"", u"abc", u"~\\~", u"a~c"},
      {"without g, once a line", u"a", u"", u"a a\na a", u"x", u"x a\nx a"},
      {"a match that took the final line feed gives it back", u"b\\n", u"g", u"ab\n", u"X", u"aX\n"},
      {"escapes are Vim's own", u"b", u"", u"abc", u"\\t", u"a\tc"},
      // vim would write a line break after the last line of an empty file;
      // the text has none.
      {"an empty text keeps none", u"^", u"", u"", u"X", u"X"},
  };
  // replacement_escapes is set so \r, \t and the like expand as in :s; the \n case's expected text
  // is built with an explicit length of 4, since a plain literal would stop at its NUL.
  for (const auto& c : kCases) {
    RunInput input = In(c.source, c.flags, c.text);
    input.replacement = c.replacement;
    input.replacement_escapes = true;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    // The answer must carry a replaced text; matches alone would fail here.
    ASSERT_TRUE(answer.value().replaced) << c.what;
    EXPECT_EQ(answer.value().replaced->text, c.replaced) << c.what;
  }
}

TEST_F(VimTest, RefusesAnExpressionReplacementAndRunsNothing) {
  // The path includes the process id so two test processes don't share one marker; it is removed
  // first so a leftover file can't fail the final check.
  const std::filesystem::path marker = std::filesystem::temp_directory_path() / ("quilvex-vim-marker-" + std::to_string(::getpid()));
  std::filesystem::remove(marker);
  for (const std::u16string& replacement :
       {std::u16string(u"\\=system(\"id\")"), u"\\=writefile(['x'], '" + Utf8ToUtf16(marker.string()) + u"')"}) {
    // Both replacements start with \= and must be refused with kExpressionRefused.
    const protocol::RunAnswer answer = Replace(u"a", u"g", u"a", replacement);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, kExpressionRefused);
  }
  // The marker still missing shows that writefile never ran.
  EXPECT_FALSE(std::filesystem::exists(marker));
  // Not at the start, \= is a plain =.
  const protocol::RunAnswer plain = Replace(u"a", u"g", u"a", u"x\\=writefile([], 'y')");
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(Utf16ToUtf8(plain.value().replaced->text), "x=writefile([], 'y')");
}

TEST_F(VimTest, RefusesAReplacedTextOverTheLimit) {
  // "a\|" with g matches each of the 40000 a's, so the replaced text would be at least 40000 ×
  // 2000 = 80,000,000 units; the answer must be the too-long error instead of the text.
  const std::u16string text(40000, u'a');
  const protocol::RunAnswer answer = Replace(u"a\\|", u"g", text, std::u16string(2000, u'r'));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());
}

TEST_F(VimTest, SearchesEachTestStringOnce) {
  // The input carries an empty text because the test strings supply the texts; "x\n😀22" gives 4-6
  // because x, the line feed and the two-unit emoji take units 0 to 3.
  const std::vector<std::u16string> tests = {u"é1", u"none", u"x\n😀22"};
  EXPECT_EQ(TestOutcomes(*adapter_, In(u"\\d\\+", u"", u""), tests),
            (Outcomes{protocol::Span{1, 2}, std::nullopt, protocol::Span{4, 6}}));
}

// A Vim that dies inside a search (a runaway stopped from outside, or one
// that runs out of stack) gives the trap message, and the next run starts
// a fresh Vim with the pattern compiled again.
TEST_F(VimTest, ARunAfterVimDiedWorksNormally) {
  // The backtracking engine (\%#=1) on alternatives that match alike:
  // exponential, in little memory.
  const std::u16string text = std::u16string(40, u'a') + u"b";
  // The failing run must give exactly this message, and the next run, b\+ with g on "abbc", must
  // still find 1-3, the span of "bb".
  testing::ExpectAFreshHelperAfterACrash(*adapter_, "quilvex_vim.vim", In(u"\\%#=1^\\(a\\|a\\)*$", u"", text),
                                         "Vim’s regex engine gave up on this pattern (it ran out of stack)",
                                         In(u"b\\+", u"g", u"abbc"), Spans{{1, 3}});
}

// :%s run by vim itself on the text as a file, in a Vim of its own per case.
class ColonS {
 public:
  ColonS() {
    std::string name = (std::filesystem::temp_directory_path() / "quilvex-vim-reference-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of name in place; if it fails, folder_ stays empty.
    if (::mkdtemp(name.data()) != nullptr) folder_ = name;
  }
  ~ColonS() {
    // remove_all takes an error_code, so a cleanup failure can't throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Gives nullopt when no delimiter is free, when OutputOf reports vim failing, or when vim wrote
  // no out.txt.
  std::optional<std::string> Replaced(const std::string& pattern, bool ignore_case, bool global,
                                      const std::string& text, const std::string& replacement) {
    std::string delimiter;
    // Takes the first of these characters found in neither the pattern nor the replacement, since
    // either one holding the delimiter would end the :s early; e.g. "a\nb" with "<&>" gets #.
    for (char d : std::string("#@!,;:%=")) {
      if (pattern.find(d) == std::string::npos && replacement.find(d) == std::string::npos) {
        delimiter = d;
        break;
      }
    }
    if (delimiter.empty()) return std::nullopt;
    // Binary mode keeps the bytes as given, with no line-end translation.
    std::ofstream(folder_ + "/in.txt", std::ios::binary) << text;
    std::ofstream script(folder_ + "/s.vim", std::ios::binary);
    // nofixeol lets a text without a final line feed be written back without one; silent! keeps a
    // pattern that finds nothing from raising an error.
    script << "set encoding=utf-8 fileformats=unix nofixeol\n"
           << "edit ++ff=unix ++enc=utf-8 " << folder_ << "/in.txt\n"
           << (ignore_case ? "set ignorecase\n" : "")
           << "silent! %s" << delimiter << pattern << delimiter << replacement << delimiter << (global ? "g" : "")
           << "\n"
           << "write! " << folder_ << "/out.txt\nqa!\n";
    script.close();
    // A stale out.txt from the previous case could otherwise be read if this run writes none.
    std::filesystem::remove(folder_ + "/out.txt");
    // -u NONE and -i NONE skip vimrc and viminfo, -N turns off compatible mode, -n uses no swap
    // file, -es runs silent Ex mode, and -S sources the script.
    if (!OutputOf({"/usr/bin/vim", "-u", "NONE", "-i", "NONE", "-N", "-n", "-es", "-S", folder_ + "/s.vim"})) {
      return std::nullopt;
    }
    std::ifstream out(folder_ + "/out.txt", std::ios::binary);
    if (!out) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  }

 private:
  std::string folder_;
};

// The text :%s makes, from vim itself, against the matches, groups and
// expansions of the helper with the replaced text built here.
TEST_F(VimTest, AgreesWithColonSRunDirectly) {
  // 24 patterns × 6 texts × 5 replacements make 720 cases, each with its own vim process.
  const std::vector<std::pair<std::u16string, std::u16string>> patterns = {
      {u"a*", u"g"},
      {u"a", u""},
      {u"\\(é\\|😀\\)\\(x\\)\\?", u"gi"},
      {u"^.", u"g"},
      {u".$", u""},
      {u"\\<\\w\\+\\>", u"g"},
      {u"\\v(a)|b", u"g"},
      {u"a\\nb\\|a", u"g"},
      {u"\\n", u"g"},
      {u"$", u"g"},
      {u"a\\zsb\\|\\zec", u"g"},
      {u"[^a]", u"g"},
      {u"\\(x\\)*", u"g"},
      {u"\\_s\\+", u"g"},
      {u"\\(\\w\\)\\1", u"gi"},
      {u"\\s*$", u""},
      {u"\\%#=1\\(b\\|a\\)\\+", u"g"},
      {u"\\v(a|b)+(x)?", u"g"},
      {u"\\(\\(a\\)\\|b\\)\\+", u"g"},
      {u"\\%(a\\(b\\)\\)\\?\\(c\\|$\\)", u"g"},
      {u"\\(a\\)\\@<=\\(b\\)", u"g"},
      {u"\\Va\\(\\.\\)", u"g"},
      {u"\\(^\\|\\s\\)\\(\\k\\)", u"g"},
      {u"\\(x\\)\\@!\\(.\\)\\zs\\(.\\)", u"g"},
  };
  // Covers one character, empty lines, a text with and without a final line feed, and a carriage
  // return, which fileformats=unix keeps as a plain character.
  const std::vector<std::u16string> texts = {
      u"a", u"bab", u"É😀x é\n😀a1 ax", u"a a\nab abc\n", u"\nab\n\n", u"x\r\ny aa  \nAa\n",
  };
  const std::vector<std::u16string> replacements = {
      u"<&>", u"[\\1]{\\2}", u"\\u&\\U\\0\\E!", u"\\r-", u"\\&\\\\\\q\\~~",
  };
  // One temp folder serves every case, with in.txt and s.vim rewritten each time.
  ColonS reference;
  for (const auto& [pattern, flags] : patterns) {
    for (const std::u16string& text : texts) {
      for (const std::u16string& replacement : replacements) {
        const std::optional<std::string> expected =
            reference.Replaced(Utf16ToUtf8(pattern), flags.find(u'i') != std::u16string::npos,
                               flags.find(u'g') != std::u16string::npos, Utf16ToUtf8(text), Utf16ToUtf8(replacement));
        // A nullopt, whether from no free delimiter or from vim not running, ends the test.
        ASSERT_TRUE(expected) << "vim didn't run";
        const protocol::RunAnswer answer = Replace(pattern, flags, text, replacement);
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        // Compared as UTF-8, the form vim wrote to out.txt.
        EXPECT_EQ(Utf16ToUtf8(answer.value().replaced->text), *expected)
            << "pattern " << Utf16ToUtf8(pattern) << " flags " << Utf16ToUtf8(flags) << " text \""
            << Utf16ToUtf8(text) << "\" replacement " << Utf16ToUtf8(replacement);
      }
    }
  }
}

TEST(VimLoad, AVimThatCantStartIsALoadFailure) {
  // A path that can't be started must fail at load, not at the first run.
  Result<std::unique_ptr<EngineAdapter>> loaded = LoadVimAdapter({"/nonexistent/vim"});
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message, "Couldn’t load the Vim engine (2)");
}

TEST(VimVersion, NamesTheVersionWithItsPatchLevel) {
  // The version must be 9.0 followed by a patch level.
  EXPECT_TRUE(VimVersion().starts_with("9.0.")) << VimVersion();
}

}  // namespace
}  // namespace qx::adapters::vim
