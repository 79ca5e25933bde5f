// std::regex's basic, extended, awk, grep and egrep grammars: what each
// reads, where it stops, and the tree that stopping leaves.

#include "analysis/readers/std_regex_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// In basic, a leading '*' is a literal, and so is a second '*' after a repetition: "a**" is rep
// then char{*}. '^' and '$' are anchors only at the line's edges. \{2,\} leaves the maximum
// unbounded, shown as inf.
TEST(StdRegexReader, BasicGroupsBracesAndPlaces) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppBasic, "", "", ""},
      {Flavor::kCppBasic, "", "a**", "rep{0,inf char{a}} char{*}"},
      {Flavor::kCppBasic, "", "*a", "lit{*a}"},
      {Flavor::kCppBasic, "", "^*a$", "anchor{start} lit{*a} anchor{end}"},
      {Flavor::kCppBasic, "", "a^$b", "lit{a^$b}"},
      {Flavor::kCppBasic, "", "\\(ab\\)\\{2,3\\}\\1", "rep{2,3 capture#1{seq{lit{ab}}}} backref{1}"},
      {Flavor::kCppBasic, "", "\\(*a\\)\\{2,\\}", "rep{2,inf capture#1{seq{lit{*a}}}}"},
      {Flavor::kCppBasic, "", "\\.\\*\\[\\$\\\\\\^", "lit{.*[$\\^}"},
      {Flavor::kCppBasic, "", "a\\{2\\}", "rep{2,2 char{a}}"},
  };
  ExpectTrees(kCases);
}

// Each case shows what was finished before the first error, then the error. In "ab\\{,2\\}", the
// refused repetition's atom b is kept and joins a in lit{ab}. In "\\1\\(a\\)" the back-reference
// comes before any group, so nothing is kept.
TEST(StdRegexReader, BasicStopsAtItsFirstError) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppBasic, "", "\\1\\(a\\)",
       "err{\\1 refers to a group that hasn’t begun yet: std::regex needs it opened first}"},
      {Flavor::kCppBasic, "", "ab\\{,2\\}", "lit{ab} err{An invalid range in \\{…\\}: it starts with a number}"},
      {Flavor::kCppBasic, "", "a\\{2", "char{a} err{Mismatched \\{ and \\}}"},
      {Flavor::kCppBasic, "", "a\\{2,3}", "char{a} err{Mismatched \\{ and \\}}"},
      {Flavor::kCppBasic, "", "a\\{3,2\\}", "char{a} err{An invalid range in \\{…\\}: the smaller number comes first}"},
      {Flavor::kCppBasic, "", "ab\\(c", "lit{ab} err{Mismatched \\( and \\)}"},
      // A $ is an anchor only as the line's last character.
      {Flavor::kCppBasic, "", "\\(a$\\)", "capture#1{seq{lit{a$}}}"},
      {Flavor::kCppBasic, "", "x\\(a$", "char{x} err{Mismatched \\( and \\)}"},
      {Flavor::kCppBasic, "", "a\\|b", "char{a} err{\\| isn’t an escape this grammar knows}"},
      {Flavor::kCppBasic, "", "a\\)", "char{a} err{\\) isn’t an escape this grammar knows}"},
      {Flavor::kCppBasic, "", "a\\+", "char{a} err{\\+ isn’t an escape this grammar knows}"},
  };
  ExpectTrees(kCases);
  // What came before the error keeps its place; the error runs to the end.
  constexpr TreeCase kSpans[] = {
      {Flavor::kCppBasic, "", "ab\\(cd", "lit{ab}@0-2 err{Mismatched \\( and \\)}@2-6@0-6"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// In extended, ')' outside a group, '}' and ']' are literals. Anchors can be repeated. Escaped
// metacharacters become one literal run.
TEST(StdRegexReader, ExtendedAlternativesAndRepetitions) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppExtended, "", "(a|b)+c?", "rep{1,inf capture#1{alt{seq{char{a}}|seq{char{b}}}}} rep{0,1 char{c}}"},
      {Flavor::kCppExtended, "", "a)b}]", "lit{a)b}]}"},
      {Flavor::kCppExtended, "", "^*$+", "rep{0,inf anchor{start}} rep{1,inf anchor{end}}"},
      {Flavor::kCppExtended, "", "(a)\\1\\(\\|\\{", "capture#1{seq{char{a}}} backref{1} lit{(|{}"},
      {Flavor::kCppExtended, "", "a{2}b{2,}c{2,3}", "rep{2,2 char{a}} rep{2,inf char{b}} rep{2,3 char{c}}"},
  };
  ExpectTrees(kCases);
}

// Unlike basic, extended and awk refuse an empty pattern. Only one repetition is taken per part,
// so "a{2}{3}" fails at the second brace. Earlier branches are flattened ahead of the error, as in
// "a|b|+c".
TEST(StdRegexReader, ExtendedRefusals) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppExtended, "", "", "err{An empty alternative or group, which std::regex refuses here}"},
      {Flavor::kCppAwk, "", "", "err{An empty alternative or group, which std::regex refuses here}"},
      {Flavor::kCppExtended, "", "a|", "char{a} err{An empty alternative or group, which std::regex refuses here}"},
      // libc++ calls these empty too, but what stops it is the escape.
      {Flavor::kCppExtended, "", "\\w", "err{\\w isn’t an escape this grammar knows}"},
      {Flavor::kCppExtended, "", "x|\\d", "char{x} err{\\d isn’t an escape this grammar knows}"},
      {Flavor::kCppEgrep, "", "(\\s)", "err{\\s isn’t an escape this grammar knows}"},
      {Flavor::kCppExtended, "", "a|b|+c",
       "char{a} char{b} err{+ with nothing before it to repeat (std::regex repeats each part once at most)}"},
      {Flavor::kCppExtended, "", "x()", "char{x} err{An empty alternative or group, which std::regex refuses here}"},
      {Flavor::kCppExtended, "", "a**",
       "rep{0,inf char{a}} err{* with nothing before it to repeat (std::regex repeats each part once at most)}"},
      {Flavor::kCppExtended, "", "a{2}{3}",
       "rep{2,2 char{a}} err{{ with nothing before it to repeat (std::regex repeats each part once at most)}"},
      {Flavor::kCppExtended, "", "a{x}", "char{a} err{An invalid range in {…}: it starts with a number}"},
      {Flavor::kCppExtended, "", "a{2", "char{a} err{Mismatched { and }}"},
      {Flavor::kCppExtended, "", "a{2,x}", "char{a} err{Mismatched { and }}"},
      {Flavor::kCppExtended, "", "a{2x}", "char{a} err{An invalid range in {…}}"},
      {Flavor::kCppExtended, "", "a{3,2}", "char{a} err{An invalid range in {…}: the smaller number comes first}"},
      {Flavor::kCppExtended, "", "x(ab", "char{x} err{Mismatched ( and )}"},
      {Flavor::kCppExtended, "", "x(a\\q)", "char{x} err{Mismatched ( and )}"},
      {Flavor::kCppExtended, "", "a\\q", "char{a} err{\\q isn’t an escape this grammar knows}"},
      {Flavor::kCppExtended, "", "\\2(a)",
       "err{\\2 refers to a group that hasn’t begun yet: std::regex needs it opened first}"},
  };
  ExpectTrees(kCases);
}

// In awk, "\\101" is octal 101, which is 65, the letter A. "\\08" ends its octal at '8', which
// becomes a plain character. "\\1" is octal 1, not a back-reference.
TEST(StdRegexReader, AwkEscapes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppAwk, "", "\\y", "err{\\y isn’t an escape awk knows}"},
      {Flavor::kCppAwk, "", "a\\n\\101\\\"\\/",
       "char{a} char{U+000A~the line feed character} char{A~the character with octal code 101} lit{\"/}"},
      {Flavor::kCppAwk, "", "\\1\\08", "char{U+0001~the character with octal code 1} "
                                       "char{U+0000~the character with octal code 0} char{8}"},
      {Flavor::kCppAwk, "", "\\a\\b\\f\\r\\t\\v",
       "char{U+0007~the bell character} char{U+0008~the backspace character} char{U+000C~the form feed character} "
       "char{U+000D~the carriage return character} char{U+0009~the tab character} "
       "char{U+000B~the vertical tab character}"},
      {Flavor::kCppAwk, "", "[\\t\\\\a]", "cls{char{U+0009~the tab character} char{\\} char{a}}"},
      {Flavor::kCppAwk, "", "[\\q]", "err{\\q isn’t an escape awk knows}"},
      // The other grammars read a backslash in brackets as itself.
      {Flavor::kCppExtended, "", "[\\t]", "cls{char{\\} char{t}}"},
  };
  ExpectTrees(kCases);
}

// In "[]", the first ']' is a member, so the bracket never closes. "[[.-.]-z" is a range from '-'
// to 'z'. "z-a" is accepted as written.
TEST(StdRegexReader, BracketExpressions) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppBasic, "", "[]a-z-]", "cls{char{]} range{a-z} char{-}}"},
      {Flavor::kCppExtended, "", "[^z-a[:alpha:][:w:]]", "cls^{range{z-a} posix{alpha} posix{w}}"},
      {Flavor::kCppExtended, "", "[[.-.]-z[=e=]]",
       "cls{range{--z} char{e~the equivalence class of e}}"},
      {Flavor::kCppExtended, "", "x[[:nope:]]", "char{x} err{Unknown character class [:nope:]}"},
      {Flavor::kCppExtended, "", "[[.ab.]]", "err{std::regex knows no collating element [.ab.]}"},
      {Flavor::kCppBasic, "", "[[=ab=]]", "err{std::regex knows no collating element [=ab=]}"},
      {Flavor::kCppExtended, "", "a[bc", "char{a} err{Mismatched [ and ]}"},
      {Flavor::kCppExtended, "", "[]", "err{Mismatched [ and ]}"},
      {Flavor::kCppExtended, "", "[[:alpha]", "err{Mismatched [ and ]}"},
  };
  ExpectTrees(kCases);
}

// Each line is one alternative, and a first empty line counts while a final line feed adds none.
// In "a\n*", egrep's second line fails at the start of its branch, so no comment node is made. The
// first line is flattened ahead of the error.
TEST(StdRegexReader, GrepAndEgrepLines) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppGrep, "", "", ""},
      {Flavor::kCppEgrep, "", "", ""},
      {Flavor::kCppGrep, "", "a\nb*", "alt{seq{char{a}}|seq{rep{0,inf char{b}}}}"},
      {Flavor::kCppGrep, "", "a\n\n^b", "alt{seq{char{a}}|seq{}|seq{anchor{start} char{b}}}"},
      // A final line feed starts no empty line; a first one does.
      {Flavor::kCppGrep, "", "a\n", "char{a}"},
      {Flavor::kCppEgrep, "", "\na|b\n", "alt{seq{}|alt{seq{char{a}}|seq{char{b}}}}"},
      {Flavor::kCppEgrep, "", "\n", ""},
      // Group numbers run on across lines.
      {Flavor::kCppGrep, "", "\\(a\\)\n\\1", "alt{seq{capture#1{seq{char{a}}}}|seq{backref{1}}}"},
      {Flavor::kCppGrep, "", "a|b", "lit{a|b}"},
      {Flavor::kCppGrep, "", "ab\nc\\)", "lit{ab} char{c} err{\\) isn’t an escape this grammar knows}"},
      {Flavor::kCppEgrep, "", "a|b\nc", "alt{alt{seq{char{a}}|seq{char{b}}}|seq{char{c}}}"},
      // An egrep line read in part keeps what it read.
      {Flavor::kCppEgrep, "", "ab\\qc", "lit{ab} comment{Not read: egrep ignores the rest of a line it can’t read further}"},
      {Flavor::kCppEgrep, "", "a**|b\nc",
       "alt{seq{rep{0,inf char{a}} comment{Not read: egrep ignores the rest of a line it can’t read further}}|"
       "seq{char{c}}}"},
      {Flavor::kCppEgrep, "", "a|b**",
       "alt{seq{char{a}}|seq{rep{0,inf char{b}}}} comment{Not read: egrep ignores the rest of a line it can’t read "
       "further}"},
      {Flavor::kCppEgrep, "", "a\n*", "char{a} err{* with nothing before it to repeat (std::regex repeats each part once at most)}"},
      {Flavor::kCppEgrep, "", "a\n(b", "char{a} err{Mismatched ( and )}"},
  };
  ExpectTrees(kCases);
  constexpr TreeCase kSpans[] = {
      {Flavor::kCppGrep, "", "ab\n", "lit{ab}@0-2@0-3"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// In "(a)(b**)" the error at the second '*' falls inside group 2, which is still open, so only
// group 1 survives the cut.
TEST(StdRegexReader, GroupListHoldsTheKeptGroups) {
  const ParsedPattern clean = ParsePattern(Flavor::kCppExtended, u"(a)(b(c))", u"");
  EXPECT_EQ(DumpGroups(clean), "1 2 3");
  // The group that the error cut off is gone with it.
  const ParsedPattern cut = ParsePattern(Flavor::kCppExtended, u"(a)(b**)", u"");
  EXPECT_EQ(DumpGroups(cut), "1");
}

}  // namespace
}  // namespace qx::tree
