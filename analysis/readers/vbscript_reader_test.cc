// VBScript's RegExp syntax and the error numbers the VBScript* engine raises.

#include "analysis/readers/vbscript_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Checks the VBScript reader by passing tables of patterns to ExpectTrees, each compared with a
// compact rendering of the expected tree, grouped by quantifiers, groups, backreferences, escapes
// and classes. In those renderings, a `?` after the bounds marks a lazy repeat, a `!` after a
// capture number an unterminated group, `err{…}` an error node with its full message, and text
// after `~` a char's note. The last test goes through ParsePattern for Flavor::kVbscript and
// checks the error number and title VbscriptErrorCode derives. That includes the 5017 fallback for
// a message with no known title.
TEST(VbscriptReader, Quantifiers) {
  // Covers lazy forms, the `{1}` form that takes `?` greedily and can be repeated again, braces
  // that stay literal, doubled quantifiers, quantifiers after nothing or after an anchor,
  // backwards bounds and a repeated lookahead.
  constexpr TreeCase kCases[] = {
      {Flavor::kVbscript, "", "a*?b+c??d{2,}?", "rep{0,inf? char{a}} rep{1,inf char{b}} rep{0,1? char{c}} rep{2,inf? char{d}}"},
      {Flavor::kVbscript, "", "a{1}*", "rep{0,inf rep{1,1 char{a}}}"},
      {Flavor::kVbscript, "", "a{1}?b{1,1}?", "rep{1,1 char{a}} rep{1,1 char{b}}"},
      {Flavor::kVbscript, "", "a{,2}b{ 2}", "lit{a{,2}b{ 2}}"},
      {Flavor::kVbscript, "", "a**", "rep{0,inf char{a}} err{Unexpected quantifier: what’s before is repeated already}"},
      {Flavor::kVbscript, "", "a{2}*", "rep{2,2 char{a}} err{Unexpected quantifier: what’s before is repeated already}"},
      {Flavor::kVbscript, "", "*a|+", "alt{seq{err{Unexpected quantifier: there’s nothing before it to repeat} char{a}}|"
                                      "seq{err{Unexpected quantifier: there’s nothing before it to repeat}}}"},
      {Flavor::kVbscript, "", "^*\\b+", "anchor{start} err{Unexpected quantifier: an anchor can’t be repeated} "
                                        "anchor{boundary} err{Unexpected quantifier: an anchor can’t be repeated}"},
      {Flavor::kVbscript, "", "a{3,2}",
       "char{a} err{Syntax error in regular expression: the repetition’s range is backwards: the smaller number comes first}"},
      {Flavor::kVbscript, "", "(?=a)*", "rep{0,inf lookahead{seq{char{a}}}}"},
  };
  ExpectTrees(kCases);
}

// Every `(?` form other than `:`, `=` and `!` is an error that consumes only its opener, so the
// rest of such a pattern appears as literal text and a stray `)`.
TEST(VbscriptReader, Groups) {
  constexpr TreeCase kCases[] = {
      {Flavor::kVbscript, "", "(a)(?:b)(?=c)(?!d)", "capture#1{seq{char{a}}} noncapture{seq{char{b}}} lookahead{seq{char{c}}} negLookahead{seq{char{d}}}"},
      {Flavor::kVbscript, "", "(?<=a)",
       "err{Syntax error in regular expression: VBScript has no lookbehind: after (? only :, = and ! (for (?:…), (?=…) and (?!…))} "
       "lit{=a} err{Syntax error in regular expression: this ) closes no group}"},
      {Flavor::kVbscript, "", "(?<n>",
       "err{Syntax error in regular expression: VBScript has no named groups: after (? only :, = and ! (for (?:…), (?=…) and (?!…))} "
       "lit{n>}"},
      {Flavor::kVbscript, "", "(?i)",
       "err{Syntax error in regular expression: VBScript has no (?i: after (? only :, = and ! (for (?:…), (?=…) and (?!…))} "
       "err{Syntax error in regular expression: this ) closes no group}"},
      {Flavor::kVbscript, "", "(?",
       "err{Syntax error in regular expression: VBScript has no a group like this: after (? only :, = and ! (for (?:…), (?=…) and (?!…))}"},
      {Flavor::kVbscript, "", "(a|b", "capture#1!{alt{seq{char{a}}|seq{char{b}}}}"},
  };
  ExpectTrees(kCases);
}

// Whether a digit escape is a backreference depends on the captures opened before it. `\1(a)` is
// octal U+0001, and in `(a)\1\2` the `\2` finds only one group.
TEST(VbscriptReader, BackreferencesCountTheGroupsOpenedBefore) {
  constexpr TreeCase kCases[] = {
      {Flavor::kVbscript, "", "(a)\\1\\2", "capture#1{seq{char{a}}} backref{1} char{U+0002}"},
      {Flavor::kVbscript, "", "\\1(a)", "char{U+0001} capture#1{seq{char{a}}}"},
      // Inside its own group a reference counts that group as opened.
      {Flavor::kVbscript, "", "(a\\1)", "capture#1{seq{char{a} backref{1}}}"},
      // Three octal digits starting 1 to 3 are a character even with groups.
      {Flavor::kVbscript, "", "(a)\\123", "capture#1{seq{char{a}}} char{S}"},
      {Flavor::kVbscript, "", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\\11\\12",
       "capture#1{seq{char{a}}} capture#2{seq{char{b}}} capture#3{seq{char{c}}} capture#4{seq{char{d}}} capture#5{seq{char{e}}} "
       "capture#6{seq{char{f}}} capture#7{seq{char{g}}} capture#8{seq{char{h}}} capture#9{seq{char{i}}} capture#10{seq{char{j}}} "
       "capture#11{seq{char{k}}} backref{11} backref{1} char{2}"},
      {Flavor::kVbscript, "", "\\8\\9\\47", "lit{89'}"},
      {Flavor::kVbscript, "", "\\0", "char{U+0000}"},
  };
  // `\47` is octal 39, the apostrophe, while `\8` and `\9` with no groups are the digits
  // themselves.
  ExpectTrees(kCases);
}

// Escapes outside sets: shorthands and boundary anchors, short hex escapes falling back to their
// letters, `\c` before a letter, a digit or nothing, a trailing backslash, and identity escapes.
TEST(VbscriptReader, Escapes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kVbscript, "", "\\d\\W\\s\\b\\B", "sh{d} sh{W} sh{s} anchor{boundary} anchor{nonBoundary}"},
      {Flavor::kVbscript, "", "\\x41\\u00e9\\x4\\u12", "lit{Aéx4u12}"},
      {Flavor::kVbscript, "", "\\cA", "char{U+0001}"},
      {Flavor::kVbscript, "", "[\\cz]", "cls{char{U+001A}}"},
      {Flavor::kVbscript, "", "\\c1",
       "char{1~“1”: VBScript reads \\c before anything but a letter as the character after it, which is then read again} "
       "char{1}"},
      {Flavor::kVbscript, "", "a\\c", "char{a} cls{}"},
      {Flavor::kVbscript, "", "a\\", "char{a} err{Syntax error in regular expression: the pattern ends with a backslash}"},
      {Flavor::kVbscript, "", "\\q\\.", "lit{q.}"},
  };
  ExpectTrees(kCases);
}

// Sets: a leading `]`, escapes that change meaning inside a set, `\c` at a set's end, bad ranges,
// unclosed sets, and how a `(` inside a set leaves backreference counting unchanged.
TEST(VbscriptReader, Classes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kVbscript, "", "[]a]", "cls{char{]} char{a}}"},
      {Flavor::kVbscript, "", "[\\b\\d-z\\1\\8]", "cls{char{U+0008} sh{d} char{-} char{z} char{U+0001} char{8}}"},
      // \c before ] takes the ] as a character, and the ] is read again.
      {Flavor::kVbscript, "", "[a-z\\c]",
       "cls{range{a-z} char{]~“]”: VBScript reads \\c before anything but a letter as the character after it, which "
       "is then read again}}"},
      // \c at the very end is skipped, so the set is unclosed.
      {Flavor::kVbscript, "", "[a\\c",
       "err{Expected ']' in regular expression: the set has no closing ] (a ] right after [ or [^ is a character in "
       "VBScript, so [] and [^] are never complete)}"},
      {Flavor::kVbscript, "", "[a-\\d]x",
       "err{Invalid range in character set: a range can’t end in a set like \\d: write the - first or last for the character itself} "
       "char{x}"},
      {Flavor::kVbscript, "", "[z-a]", "err{Invalid range in character set: the range is backwards: the smaller character comes first}"},
      {Flavor::kVbscript, "", "[]", "err{Expected ']' in regular expression: the set has no closing ] (a ] right after [ or [^ is a character in VBScript, so [] and [^] are never complete)}"},
      {Flavor::kVbscript, "", "[a\\", "err{Syntax error in regular expression: the pattern ends with a backslash}"},
      // A ( inside a class opens no group, so \1 after it is octal.
      {Flavor::kVbscript, "", "[(]\\1", "cls{char{(}} char{U+0001}"},
  };
  ExpectTrees(kCases);
}

// Runs patterns through the full ParsePattern entry point and checks what VbscriptErrorCode
// derives: a number and title, or no error.
TEST(VbscriptReader, ErrorCodes) {
  struct Case {
    const char* pattern;
    int number;  // 0: none
    const char* title;
  };
  // One pattern per error number, two valid ones, and two mixed cases where the order of the
  // errors, not their kind, decides.
  constexpr Case kCases[] = {
      {"(\\d+)\\s*\\1", 0, ""},
      {"a{1}*", 0, ""},
      {"(?<=a)", 5017, "Syntax error in regular expression"},
      {"a)", 5017, "Syntax error in regular expression"},
      {"a**", 5018, "Unexpected quantifier"},
      {"x[a", 5019, "Expected ']' in regular expression"},
      {"(a", 5020, "Expected ')' in regular expression"},
      {"[z-a]", 5021, "Invalid range in character set"},
      // The first error in the pattern's order decides, not the gravest.
      {"(a**)[z-a]", 5018, "Unexpected quantifier"},
      {"([z-a]", 5021, "Invalid range in character set"},
  };
  for (const Case& c : kCases) {
    const auto error = readers::VbscriptErrorCode(ParsePattern(Flavor::kVbscript, Utf8ToUtf16(c.pattern), u""));
    // A number of 0 means the pattern must yield no error at all.
    if (c.number == 0) {
      EXPECT_FALSE(error.has_value()) << c.pattern;
      continue;
    }
    // ASSERT stops this test before an empty optional is dereferenced.
    ASSERT_TRUE(error.has_value()) << c.pattern;
    EXPECT_EQ(error->number, c.number) << c.pattern;
    // The title is compared after conversion back to UTF-8.
    EXPECT_EQ(Utf16ToUtf8(error->title), c.title) << c.pattern;
  }
  // A message with a title VBScript doesn't know counts as a syntax error.
  ParsedPattern odd;
  // A hand-built tree whose only error carries a message starting with none of VbscriptErrorCode's
  // titles.
  odd.root.children.push_back(MakeError(0, 0, u"Something else"));
  EXPECT_EQ(readers::VbscriptErrorCode(odd)->number, 5017);
}

}  // namespace
}  // namespace qx::tree
