// Differential check of the Vim reader against Vim itself (vim -es, the
// installed Vim 9): for generated and hand-picked patterns, whether Vim's
// match() raises an E… error must agree with ParsesCleanly. The reader
// follows Vim's backtracking parser's messages where Vim's NFA engine words
// a refusal its own way, so the figure counts refusals, not their wording;
// the E-numbers that differ are listed.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/readers/batch_program.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Builds a corpus of Vim patterns from a hand-picked list, the deviations in kKnown, and random
// patterns that Generate assembles from the token lists declared here. One Vim run answers for all
// of them through RunBatch and kScript. Each pattern is then parsed with Flavor::kVim, and
// TreeParsesCleanly is compared with whether Vim answered "ok". Agreements are counted, along with
// whether the E-number matches among patterns both refuse; disagreements are grouped by direction
// and code and printed with up to four examples each. The test fails only when overall agreement
// is not above 95%.
const std::vector<std::string> kAtoms = {
    "a", "b", ".", "*", "\\*", "^", "$", "\\^", "\\$", "\\+", "\\=", "\\?", "\\{2,3}", "\\{-}",
    "\\{", "\\@=", "\\@x", "\\zs", "\\ze", "\\zx", "\\%^", "\\%$", "\\%V", "\\%#", "\\%23l",
    "\\%<5c", "\\%'m", "\\%.l", "\\%x41", "\\%d", "\\%u20AC", "\\%[abc]", "\\%[]", "\\%[a",
    "[a-z]", "[^a]", "[[:alpha:]]", "[z-a]", "[\\d65]", "[\\n]", "[", "]", "~", "\\~", "\\_s",
    "\\_.", "\\_[ab]", "\\_q", "\\<", "\\>", "\\1", "\\2", "\\v", "\\m", "\\M", "\\V", "\\c",
    "\\C", "(", ")", "{", "}", "+", "=", "?", "@", "|", "&", "<", ">", "%", "\\t", "\\e",
    "\\n", "\\s", "\\w", "\\k", "é", "\\%(", "\\)",
};
// Openers, separators and closings are drawn independently, so a `\(` may be closed by `]` or by
// nothing, and unbalanced patterns are frequent.
const std::vector<std::string> kOpenings = {"\\(", "\\%(", "(", "%(", "\\%["};
const std::vector<std::string> kSeparators = {"\\|", "\\&", "|", "&"};
const std::vector<std::string> kClosings = {"\\)", ")", "]"};
const std::vector<std::string> kMultis = {"*", "\\+", "\\=", "\\?", "\\{2}", "\\{-1,3}", "+",
                                          "=", "{2}", "\\@=", "\\@<=", "@!", "\\{}", "\\{-0}"};

// Builds 1 to 4 terms. Below depth 3, each term is a nested group with a chance of 0.25 and
// otherwise an atom, and any term may take a multi with a chance of 0.3.
std::string Generate(std::mt19937& random, int depth) {
  auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  // Draws a fresh uniform number in [0, 1) on each call, so every chance advances the generator.
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::string out;
  const int terms = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < terms; ++i) {
    if (depth < 3 && chance(0.25)) {
      out += pick(kOpenings) + Generate(random, depth + 1);
      // About three groups in ten get a separator and a second branch.
      if (chance(0.3)) out += pick(kSeparators) + Generate(random, depth + 1);
      // About one group in ten is left without any closing.
      if (chance(0.9)) out += pick(kClosings);
    } else {
      out += pick(kAtoms);
    }
    if (chance(0.3)) out += pick(kMultis);
  }
  return out;
}

// Vim's answer for each pattern: "ok" or its error, as "E54: Unmatched \(".
constexpr char kScript[] = R"(set encoding=utf-8
let s:out = []
for s:p in readfile($QX_PATTERNS)
  try
    call match('', s:p)
    call add(s:out, 'ok')
  catch
    call add(s:out, substitute(v:exception, '^Vim[^:]*:', '', ''))
  endtry
endfor
call writefile(s:out, $QX_RESULTS)
qall!
)";

// Keeps the text before the first `:`, such as E54 from "E54: Unmatched \(". With no colon, as for
// "ok", find gives npos and the whole string is kept.
std::string Code(const std::string& message) { return message.substr(0, message.find(':')); }

TEST(VimDifferential, AgreesWithVim) {
  // An empty result means vim wasn't found, and the test stops.
  const std::string vim = readers::FindProgram("vim");
  ASSERT_FALSE(vim.empty()) << "vim is missing: it comes with ./quilvex setup (vim-nox)";
  std::vector<std::string> corpus = {
      "", "a**", "\\(a", "\\v(a)", "a\\{-1,3}", "\\(a\\)\\{2}", "\\zs*", "~", "\\(\\*\\M\\)\\+",
      "\\%[abc]", "\\%[]", "a\\&b", "foo\\zsbar", "\\%23l", "\\%<'m", "\\_[a-z]", "[[=e=]]",
      "\\%#=1a", "a\\%#=1", "\\v<\\w+>", "\\Va*", "\\M^a*$", "\\1\\(a\\)\\@<=", "\\%d8364",
      "[\\u20ac-\\u20af]", "\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(a\\)\\)\\)\\)\\)\\)\\)\\)\\)\\)",
      "\\%3l*\\{2}", "\\%'", "a\\@1=",
  };
  // Where the reader parts from the installed Vim on purpose, and why.
  const std::map<std::string, std::string> kKnown = {
      {"\\%#=3a", "Vim warns E864 and still compiles the pattern, with the automatic engine"},
      {"[\\U80000000]", "E1541 is newer than Vim 9.0, which reads the backslash as itself"},
      {"[a-\\u0200]", "E945 is the backtracking parser's; Vim's NFA engine, tried first, takes any range"},
      {"[a--]", "the NFA engine swallows a second '-'; the backtracking parser sees a reverse range"},
      {"[\\e-\\t]", "the NFA engine ends a range at \\t; the backtracking parser reads \\ as the end"},
      {"\\%[a\\(b\\)]", "Vim 9.0's NFA engine takes groups in \\%[ ]; the backtracking parser refuses them"},
  };
  // The known patterns join the corpus so that their Vim answers can be printed beside the
  // reasons.
  for (const auto& [pattern, reason] : kKnown) corpus.push_back(pattern);
  std::set<std::string> seen(corpus.begin(), corpus.end());
  // A fixed seed makes the random part of the corpus the same on every run.
  std::mt19937 random(20261213);
  // Random patterns fill the corpus up to 4000. seen drops repeats, including any that equal a
  // hand-picked pattern.
  while (corpus.size() < 4000) {
    std::string pattern = Generate(random, 0);
    if (seen.insert(pattern).second) corpus.push_back(pattern);
  }
  const readers::BatchAnswer answer =
      readers::RunBatch("'" + vim + "' -u NONE -i NONE -N -es -c 'source $QX_SCRIPT'", kScript,
                        corpus);
  ASSERT_TRUE(answer.ok) << answer.failure;
  int agree = 0;
  int same_code = 0;
  int both_refuse = 0;
  std::map<std::string, std::vector<std::string>> disagreements;
  std::map<std::string, int> codes;
  // answer.lines is indexed like corpus, with one Vim answer per pattern.
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const ParsedPattern parsed = ParsePattern(Flavor::kVim, Utf8ToUtf16(corpus[i]), u"");
    const bool clean = TreeParsesCleanly(parsed.root);
    const std::string& vim_says = answer.lines[i];
    const bool vim_accepts = vim_says == "ok";
    const std::string reader_says =
        clean ? "ok" : Utf16ToUtf8(parsed.root.children.front().text);
    if (clean == vim_accepts) {
      ++agree;
      // Patterns both refuse still count as agreement; their E-numbers are only tallied, with each
      // mismatching pair counted by kind.
      if (!clean) {
        ++both_refuse;
        if (Code(reader_says) == Code(vim_says)) {
          ++same_code;
        } else {
          ++codes[Code(reader_says) + " where Vim says " + Code(vim_says)];
        }
      }
      continue;
    }
    // Disagreements are keyed by direction and by the refusing side's code.
    const std::string key = clean ? "Vim refuses (" + Code(vim_says) + "), the reader accepts"
                                  : "the reader refuses (" + Code(reader_says) + "), Vim accepts";
    disagreements[key].push_back(corpus[i]);
  }
  for (const auto& [pattern, reason] : kKnown) {
    // Every known pattern was pushed into corpus, so at is a valid index.
    const auto at = std::find(corpus.begin(), corpus.end(), pattern) - corpus.begin();
    std::cout << "  known: " << pattern << " (Vim: " << answer.lines[at] << "): " << reason << "\n";
  }
  std::cout << "vim (" << vim << "): " << corpus.size() << " patterns, agreement "
            << (100.0 * agree / static_cast<double>(corpus.size())) << "%; of the "
            << both_refuse << " both refuse, the same E-number for " << same_code << "\n";
  for (const auto& [pair, count] : codes) std::cout << "  " << pair << ": " << count << "\n";
  for (const auto& [key, patterns] : disagreements) {
    std::cout << "  " << key << ": " << patterns.size() << ", as";
    // At most four example patterns are printed per kind.
    for (std::size_t k = 0; k < patterns.size() && k < 4; ++k) std::cout << "  " << patterns[k];
    std::cout << "\n";
  }
  // A floor, not a target: below it the reader has drifted from Vim.
  EXPECT_GT(agree, static_cast<int>(corpus.size() * 95 / 100));
}

}  // namespace
}  // namespace qx::tree
