// Vim's groups inside lookarounds through a real worker against Vim run
// directly: generated patterns of a group inside \@!, \@= and \@> on
// one-line texts. Vim keeps a group that a negative lookahead passed when an
// \@> inside it made the failure final, so "\%(\(\)\@>x\)\@!$" on "a" has
// group 1 at 1-1. Vim's functions give a group's text only; where the text
// is empty, the test's own Vim reads the place by the only window Vim has:
// \zs and \ze written by hand around the group (they keep the last place the
// match passed them, as the group does), and, where the group and its empty
// match share that place, whether a \ze in the group still holds the end
// when one character more is taken after the match.

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "engines/worker/differences_test_support.h"

namespace qx::worker::differences {
namespace {

struct Case {
  std::u16string pattern;       // one group
  std::u16string placed;        // the same with \zs and \ze around the group's contents
  std::u16string text;          // one line
};

// "none", or "start-end" and " g1:start-end" when group 1 took part.
std::optional<std::vector<std::string>> VimDirectly(const std::vector<Case>& cases) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("qx-vim-group-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream cases_file(folder / "cases.json", std::ios::binary);
  json::Array list;
  for (const Case& c : cases) {
    json::Array one;
    one.emplace_back(c.pattern);
    one.emplace_back(c.placed);
    one.emplace_back(c.text);
    list.emplace_back(std::move(one));
  }
  cases_file << json::SerializeUtf8(json::Value(std::move(list)));
  cases_file.close();
  std::ofstream script(folder / "s.vim", std::ios::binary);
  script << R"(set encoding=utf-8 nomore noswapfile magic
let s:dir = ')" << folder.string() << R"('
function! Rec() abort
  if empty(g:span)
    let g:span = [col('.') - 1, col('.') - 1 + strlen(submatch(0)), submatch(1)]
  endif
  return ''
endfunction
function! Span(pattern) abort
  let g:span = []
  let @/ = a:pattern
  silent! 1s//\=Rec()/ne
  return g:span
endfunction
let s:out = []
for [s:pattern, s:placed, s:text] in json_decode(join(readfile(s:dir . '/cases.json'), ''))
  call setline(1, s:text)
  let s:m = Span(s:pattern)
  if empty(s:m)
    call add(s:out, 'none')
    continue
  endif
  let s:line = s:m[0] . '-' . s:m[1]
  let s:g = Span('\%#=1' . s:placed)
  let s:took = s:m[2] !=# '' || (s:g[0] == s:g[1] && (s:g[0] != s:m[0] || s:m[1] != s:m[0]))
  if s:m[2] ==# '' && s:g[0] == s:g[1] && s:g[0] == s:m[0] && s:m[1] == s:m[0]
    let s:longer = Span('\%#=1\%(' . s:placed . '\m\)\%(\_.\)\=')
    let s:took = !empty(s:longer) && s:longer[1] == s:g[1]
  endif
  call add(s:out, s:line . (s:took ? ' g1:' . s:g[0] . '-' . s:g[1] : ''))
endfor
call writefile(s:out, s:dir . '/out')
qa!
)";
  script.close();
  RunProgram({"/usr/bin/vim", "-u", "NONE", "-i", "NONE", "-N", "-n", "-es", "-S", (folder / "s.vim").string()});
  std::ifstream in(folder / "out", std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  std::filesystem::remove_all(folder);
  return out;
}

TEST(VimGroups, InsideLookaroundsAsVimKeepsThem) {
  WorkerRuns worker;
  ASSERT_TRUE(worker.started()) << worker.start_error();
  std::vector<Case> cases;
  for (const std::u16string inner : {u"", u"a", u"a*", u"x*"}) {
    const std::u16string group = u"\\(" + inner + u"\\)";
    const std::u16string placed = u"\\(\\zs" + inner + u"\\ze\\)";
    for (const std::u16string_view wrapper :
         {u"\\%(G\\@>x\\)\\@!", u"\\%(Gx\\)\\@!", u"\\%(G\\)\\@=", u"\\%(G\\@>\\)\\@=", u"G"}) {
      for (const std::u16string tail : {u"$", u"a", u""}) {
        std::u16string pattern(wrapper), with_places(wrapper);
        pattern.replace(pattern.find(u'G'), 1, group);
        with_places.replace(with_places.find(u'G'), 1, placed);
        for (const std::u16string text : {u"a", u"ab", u"ba"}) {
          cases.push_back({pattern + tail, with_places + tail, text});
        }
      }
    }
  }
  const std::optional<std::vector<std::string>> expected = VimDirectly(cases);
  ASSERT_TRUE(expected && expected->size() == cases.size()) << "vim didn't answer every case";
  int differ = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Answer answer = worker.Run(u"vim", cases[i].pattern, u"", cases[i].text, std::nullopt);
    ASSERT_TRUE(answer.ok) << Utf16ToUtf8(cases[i].pattern) << ": " << answer.error;
    std::vector<Match> first(answer.matches.begin(), answer.matches.begin() + std::min<std::size_t>(1, answer.matches.size()));
    const std::string quilvex = Describe(first);
    if (quilvex != (*expected)[i] && ++differ <= 25) {
      ADD_FAILURE() << "pattern " << Utf16ToUtf8(cases[i].pattern) << ", text " << Utf16ToUtf8(cases[i].text)
                    << ": Vim " << (*expected)[i] << ", Quilvex " << quilvex;
    }
  }
  EXPECT_EQ(differ, 0) << "of " << cases.size() << " cases";
}

}  // namespace
}  // namespace qx::worker::differences
