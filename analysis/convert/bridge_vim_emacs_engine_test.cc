// The Vim and Emacs* bridges against the real programs: PCRE2 patterns
// written for Vim (run by vim -es, matchstrpos) and for Emacs (run by GNU
// Emacs in batch mode, string-match) find on one-line ASCII texts what PCRE2
// finds with the original, whenever the conversion lost nothing.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/convert/bridge_test_support.h"
#include "analysis/convert/bridges.h"
#include "analysis/readers/batch_program.h"
#include "base/utf16.h"

namespace qx::convert {
namespace {

using bridge::testing::Utf8;
using catalogue::Flavor;

// Compiles the pattern with no options and finds the first match from offset 0. It returns "start
// end" in UTF-16 units, "-1 -1" when nothing matches, and "error" when compiling fails. These are
// the same strings the two scripts write, so answers compare as text. On ASCII texts, UTF-16
// offsets equal the programs' offsets.
std::string Pcre2First(const std::string& pattern, const std::string& text) {
  const std::u16string p = Utf8ToUtf16(pattern);
  const std::u16string t = Utf8ToUtf16(text);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(p.data()), p.size(), 0,
                                         &error, &offset, nullptr);
  if (code == nullptr) return "error";
  // The match data is sized from the pattern. Both it and the code are freed before returning, on
  // either path.
  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
  std::string span = "-1 -1";
  // A return above zero means a match, and ov[0] and ov[1] bound the whole match. Any other return
  // leaves "-1 -1".
  if (pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(t.data()), t.size(), 0, 0, data,
                     nullptr) > 0) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    span = std::to_string(ov[0]) + " " + std::to_string(ov[1]);
  }
  pcre2_match_data_free_16(data);
  pcre2_code_free_16(code);
  return span;
}

// One pattern and the texts it is run against, one program line per text.
struct Probe {
  const char* pattern;
  std::vector<const char*> texts;
};

// PCRE2 patterns (no flags) and one-line ASCII texts without _ (a symbol
// character, not a word character, in Emacs's standard syntax table).
const Probe kProbes[] = {
    {"a+?b", {"xaaab", "b"}},
    {"(?:ab)*c", {"ababc", "abac"}},
    {R"(\bcat\b)", {"a cat!", "concat cat", "cats"}},
    {"[^a-c]x", {"ax dx", "cx"}},
    {"(a|bc)+d", {"abcad", "bcbd", "d"}},
    {"x{2,3}", {"xxxx", "x"}},
    {R"(\d+\.\d*)", {"pi 3.14", "7."}},
    {R"((\w)\1)", {"abba", "xyz"}},
    {"^ab", {"abc", "cab"}},
    {"ab$", {"cab", "abc"}},
    {"a.c", {"abc", "a-c"}},
    {"[[:digit:]]+", {"ab123c"}},
    {R"(\s+x)", {"a  x"}},
    {"[]a]+", {"x]a]y"}},
    {"a|b|c", {"xxcb"}},
    {"(?=ab)a", {"aab"}},
    {"(?<=a)b", {"bab"}},
    {R"(a\Kb)", {"ab"}},
    {"[a-c-]+", {"x-ab-"}},
    {"^$", {"", "a"}},
    {R"(\.\*\[)", {"a.*[b"}},
    {"colou?r", {"colour"}},
    {"(ab){2}", {"abababx"}},
    {R"([\d.]+)", {"v1.2.3"}},
};

struct Program {
  Flavor flavor;
  const char* name;
  std::string command_suffix;
  const char* script;
};

// Reads one pattern and text per line of $QX_PATTERNS, split at \x01; the argument 1 keeps empty
// parts, so an empty text survives. For each line it writes matchstrpos's start and end, which are
// -1 -1 when nothing matches, or "error" when the pattern throws. The results go to $QX_RESULTS,
// one line per input line.
constexpr char kVimScript[] = R"(set encoding=utf-8
let s:out = []
for s:line in readfile($QX_PATTERNS)
  let [s:p, s:t] = split(s:line, "\x01", 1)
  try
    let s:m = matchstrpos(s:t, s:p)
    call add(s:out, s:m[1] . ' ' . s:m[2])
  catch
    call add(s:out, 'error')
  endtry
endfor
call writefile(s:out, $QX_RESULTS)
qall!
)";

// Uses the same protocol for Emacs. string-match runs with case-fold-search nil, so case counts as
// it does in PCRE2. Results are pushed in reverse and nreverse restores input order. A missing
// text part defaults to "".
constexpr char kEmacsScript[] = R"((let* ((lines (with-temp-buffer
                  (insert-file-contents (getenv "QX_PATTERNS"))
                  (split-string (buffer-string) "\n" t)))
       (case-fold-search nil)
       (out nil))
  (dolist (line lines)
    (let* ((parts (split-string line "\001"))
           (p (car parts))
           (tx (or (cadr parts) "")))
      (push (condition-case nil
                (if (string-match p tx)
                    (format "%d %d" (match-beginning 0) (match-end 0))
                  "-1 -1")
              (error "error"))
            out)))
  (with-temp-file (getenv "QX_RESULTS")
    (insert (mapconcat #'identity (nreverse out) "\n") "\n")))
)";

// Converts each PCRE2 probe to the flavor and sends the written pattern with each text to the
// program. It expects the program to find what PCRE2 finds with the original pattern.
void CheckAgainst(Flavor flavor, const std::string& command, const char* script) {
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  std::vector<std::string> labels;
  for (const Probe& probe : kProbes) {
    ConversionInput input{Utf8ToUtf16(probe.pattern), "", std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, Flavor::kPcre2, flavor);
    const bool lost = std::any_of(c.notes.begin(), c.notes.end(), [](const ConversionNote& n) {
      return n.severity == NoteSeverity::kLost;
    });
    const std::string written = Utf8(c.pattern);
    // Patterns with a kLost note are skipped, since the conversion did not keep their meaning. A
    // written line break would split the one-line-per-probe file, so those patterns are skipped as
    // well.
    if (lost || written.find('\n') != std::string::npos) continue;
    for (const char* text : probe.texts) {
      lines.push_back(written + "\x01" + text);
      expected.push_back(Pcre2First(probe.pattern, text));
      labels.push_back(std::string(probe.pattern) + " as " + written + " on \"" + text + "\"");
    }
  }
  // Fails if so many probes were skipped that too few lines remain to test.
  ASSERT_GT(lines.size(), 30u);
  // The answer must hold one line per input line. Answers are matched to expectations by index,
  // and each label names the probe and text that failed.
  const readers::BatchAnswer answer = readers::RunBatch(command, script, lines);
  ASSERT_TRUE(answer.ok) << answer.failure;
  ASSERT_EQ(answer.lines.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(answer.lines[i], expected[i]) << labels[i];
  }
}

// The other way: the flavor's own patterns, converted to PCRE2, find what the
// program finds with them.
void CheckFrom(Flavor flavor, const std::vector<Probe>& probes, const std::string& command,
               const char* script) {
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  std::vector<std::string> labels;
  for (const Probe& probe : probes) {
    // The other direction: the program runs the flavor's own pattern, and PCRE2 runs the
    // conversion, made under g.
    ConversionInput input{Utf8ToUtf16(probe.pattern), "g", std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, flavor, Flavor::kPcre2);
    for (const char* text : probe.texts) {
      lines.push_back(std::string(probe.pattern) + "\x01" + text);
      // PCRE2 runs the converted pattern with no flags. The probe texts are single lines, so flags
      // that change line handling would not change the result.
      expected.push_back(Pcre2First(Utf8(c.pattern), text));
      labels.push_back(std::string(probe.pattern) + " as " + Utf8(c.pattern) + " on \"" + text + "\"");
    }
  }
  // Unlike CheckAgainst, nothing is skipped here and there is no minimum count.
  const readers::BatchAnswer answer = readers::RunBatch(command, script, lines);
  ASSERT_TRUE(answer.ok) << answer.failure;
  ASSERT_EQ(answer.lines.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(expected[i], answer.lines[i]) << labels[i];
  }
}

// These probes cover Vim's \zs and \ze, \{-}, \%[], \&, the \v, \V and \M modes, lookarounds and
// classes.
TEST(BridgesAgainstTheirPrograms, VimPatternsFindInPcre2WhatVimFinds) {
  const std::string vim = readers::FindProgram("vim");
  ASSERT_FALSE(vim.empty()) << "vim is missing: it comes with ./quilvex setup (vim-nox)";
  const std::vector<Probe> probes = {
      {R"(\<\d\+\>)", {"a42 17 b", "x1"}},
      {R"(foo\zsbar)", {"foobar"}},
      {R"(foo\zebar)", {"foobar foo"}},
      {R"(\(ab\)\{2}c)", {"xabababc"}},
      {R"(a\{-1,}b)", {"aaab"}},
      {R"(a\{-}b)", {"aaab"}},
      {R"(\v(\w+)\s+\1)", {"say the the end"}},
      {R"(fu\%[nction])", {"func()", "f"}},
      {R"(\a\+\d)", {"..ab7"}},
      {R"(\h\w*)", {"9 ab9"}},
      {R"(\x\+)", {"zz0fA"}},
      {R"([^a-c]\+)", {"abxyc"}},
      {R"(\%(ab\)\+)", {"xababy"}},
      {R"(\(a\)\@<=b)", {"cbab"}},
      {R"(a\(b\)\@!)", {"abac"}},
      {R"(.*\&a.)", {"xay"}},
      {R"(\Va.b)", {"axb a.b"}},
      {R"(\M^a*)", {"a*b"}},
      {R"([[:alpha:]]\+)", {"12abc3"}},
      {R"(\s\S)", {"a b"}},
      {R"(x\{2,3}\|y)", {"xxxxy", "ay"}},
      {R"(\%^a)", {"aa"}},
      {R"(a\{,2}b)", {"aaab"}},
  };
  // -u NONE -i NONE -N -es runs Vim with no vimrc, no viminfo, nocompatible and in silent Ex mode.
  // The command reaches the script only through $QX_SCRIPT.
  CheckFrom(Flavor::kVim, probes, "'" + vim + "' -u NONE -i NONE -N -es -c 'source $QX_SCRIPT'",
            kVimScript);
}

TEST(BridgesAgainstTheirPrograms, EmacsPatternsFindInPcre2WhatEmacsFinds) {
  const std::string emacs = readers::FindProgram("emacs");
  ASSERT_FALSE(emacs.empty()) << "emacs is missing: it comes with ./quilvex setup (emacs-nox)";
  // These probes cover shy and explicitly numbered groups, the \` and \' anchors, \_< and \_>
  // symbol bounds, the reversed range [z-a], and \s- whitespace.
  const std::vector<Probe> probes = {
      {R"(\(?:ab\)+)", {"xababy"}},
      {R"(a+?b)", {"aaab"}},
      {R"(\(a\|bc\)+d)", {"abcad"}},
      {R"(x\{2,3\})", {"xxxx"}},
      {R"([[:digit:]]+)", {"ab123"}},
      {R"(\`ab)", {"abab", "cab"}},
      {R"(ab\')", {"abab"}},
      {R"(\<cat\>)", {"a cat", "concat"}},
      {R"(\_<foo\_>)", {"a foo b", "foobar"}},
      {R"([]a]+)", {"x]a]y"}},
      {R"([^a-c]+)", {"abxyc"}},
      {R"(\(a\)\1)", {"xaay"}},
      {R"(\s-+x)", {"a  x"}},
      {R"([z-a]b)", {"ab"}},
      {R"(\(?2:a\)\(b\))", {"ab"}},
  };
  // -Q skips the init files, --batch runs Emacs without a display, and -l loads the script.
  CheckFrom(Flavor::kEmacs, probes, "'" + emacs + "' -Q --batch -l \"$QX_SCRIPT\"", kEmacsScript);
}

// Checks the PCRE2-to-Vim direction with the shared PCRE2 probes.
TEST(BridgesAgainstTheirPrograms, VimFindsWhatPcre2Finds) {
  const std::string vim = readers::FindProgram("vim");
  ASSERT_FALSE(vim.empty()) << "vim is missing: it comes with ./quilvex setup (vim-nox)";
  CheckAgainst(Flavor::kVim, "'" + vim + "' -u NONE -i NONE -N -es -c 'source $QX_SCRIPT'",
               kVimScript);
}

TEST(BridgesAgainstTheirPrograms, EmacsFindsWhatPcre2Finds) {
  const std::string emacs = readers::FindProgram("emacs");
  ASSERT_FALSE(emacs.empty()) << "emacs is missing: it comes with ./quilvex setup (emacs-nox)";
  CheckAgainst(Flavor::kEmacs, "'" + emacs + "' -Q --batch -l \"$QX_SCRIPT\"", kEmacsScript);
}

}  // namespace
}  // namespace qx::convert
