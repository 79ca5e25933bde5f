// Vim's walk through a real worker against :%s run by `vim -es` on the text
// as a file: generated patterns of \zs, \ze, lookarounds, empty matches and
// matches that run over a line break, with and without g. The whole batch
// runs in one Vim, each case in a buffer of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engines/worker/differences_test_support.h"

namespace qx::worker::differences {
namespace {

struct Case {
  std::u16string pattern, text, replacement;
  bool global = false;
};

// What :%s makes of each case's text, or nullopt when vim didn't run.
std::optional<std::vector<std::string>> ColonS(const std::vector<Case>& cases) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("qx-vim-walk-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream script(folder / "s.vim", std::ios::binary);
  script << "set encoding=utf-8 fileformats=unix nofixeol nomore noswapfile\n"
         << "let s:dir = '" << folder.string() << "'\n"
         << "for s:i in range(" << cases.size() << ")\n"
         << "  execute 'silent edit! ++ff=unix ++enc=utf-8 ' . s:dir . '/t' . s:i\n"
         << "  let @/ = join(readfile(s:dir . '/p' . s:i, 'b'), \"\\n\")\n"
         << "  let s:flags = join(readfile(s:dir . '/f' . s:i, 'b'), '')\n"
         << "  let s:rep = join(readfile(s:dir . '/r' . s:i, 'b'), '')\n"
         << "  execute 'silent! %s//' . s:rep . '/' . s:flags . 'e'\n"
         << "  execute 'silent write! ' . s:dir . '/o' . s:i\n"
         << "endfor\n"
         << "qa!\n";
  script.close();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string n = std::to_string(i);
    std::ofstream(folder / ("t" + n), std::ios::binary) << Utf16ToUtf8(cases[i].text);
    std::ofstream(folder / ("p" + n), std::ios::binary) << Utf16ToUtf8(cases[i].pattern);
    std::ofstream(folder / ("r" + n), std::ios::binary) << Utf16ToUtf8(cases[i].replacement);
    std::ofstream(folder / ("f" + n), std::ios::binary) << (cases[i].global ? "g" : "");
  }
  RunProgram({"/usr/bin/vim", "-u", "NONE", "-i", "NONE", "-N", "-n", "-es", "-S", (folder / "s.vim").string()});
  std::vector<std::string> out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::ifstream in(folder / ("o" + std::to_string(i)), std::ios::binary);
    if (!in) return std::nullopt;
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(folder);
  return out;
}

void ExpectSameAsColonS(const std::vector<Case>& cases) {
  WorkerRuns worker;
  ASSERT_TRUE(worker.started()) << worker.start_error();
  const std::optional<std::vector<std::string>> expected = ColonS(cases);
  ASSERT_TRUE(expected) << "vim didn't run";
  int differ = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Answer answer = worker.Run(u"vim", c.pattern, c.global ? u"g" : u"", c.text, c.replacement);
    const std::string quilvex = answer.ok ? Utf16ToUtf8(answer.replaced.value_or(u"")) : "error: " + answer.error;
    if (quilvex != (*expected)[i] && ++differ <= 25) {
      ADD_FAILURE() << "pattern " << Utf16ToUtf8(c.pattern) << (c.global ? " (g)" : "") << ", text \""
                    << Utf16ToUtf8(c.text) << "\", replacement " << Utf16ToUtf8(c.replacement) << ": Vim \""
                    << (*expected)[i] << "\", Quilvex \"" << quilvex << "\"";
    }
  }
  EXPECT_EQ(differ, 0) << "of " << cases.size() << " cases";
}

const std::vector<std::u16string> kTexts = {u"ab\nc\n", u"a\nbcd", u"\nab\n\nb a"};

// \zs, \ze and the lookarounds next to plain items and empty matches.
TEST(VimWalk, EmptyMatchesAtALineEndAsColonSMakesThem) {
  std::vector<Case> cases;
  const std::vector<std::u16string> patterns = Sequences(
      {u"a", u"b", u"\\zs", u"\\ze", u"x*", u"b\\@!", u"\\(a\\)\\@<!", u"$"}, 2);
  for (const std::u16string& pattern : patterns) {
    for (const std::u16string& text : kTexts) {
      for (const bool global : {true, false}) cases.push_back({pattern, text, u"-", global});
    }
  }
  ExpectSameAsColonS(cases);
}

// Alternatives where one runs over a line break and another matches empty.
TEST(VimWalk, AfterAMatchOverALineBreak) {
  std::vector<Case> cases;
  const std::vector<std::u16string> sides = {u"a\\nb", u"b\\n", u"\\n", u"x*", u"\\ze", u"c", u"a\\n\\zsb"};
  for (const std::u16string& left : sides) {
    for (const std::u16string& right : sides) {
      for (const std::u16string& text : kTexts) {
        for (const bool global : {true, false}) cases.push_back({left + u"\\|" + right, text, u"-", global});
        cases.push_back({left + right, text, u"<&>", true});
      }
    }
  }
  ExpectSameAsColonS(cases);
}

}  // namespace
}  // namespace qx::worker::differences
