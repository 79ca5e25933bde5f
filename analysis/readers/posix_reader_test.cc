// POSIX ERE and BRE as musl reads them: operators, places, repetitions,
// escapes, brackets and references, each refusal in place.

#include "analysis/readers/posix_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// In a BRE, grouping, alternation, intervals and the GNU + and ? operators need a backslash, while
// a bare ( | { + ? is literal, as the third case shows. A second star repeats the first instead of
// being refused: c** becomes rep{0,inf} around rep{0,inf}. Intervals nest the same way, so
// a\{2\}\{3,\} is rep{3,inf} around rep{2,2}.
TEST(PosixReader, BasicOperatorsHaveBackslashes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPosixBre, "", "", ""},
      {Flavor::kPosixBre, "", "\\(a\\|b\\)\\{2,3\\}", "rep{2,3 capture#1{alt{seq{char{a}}|seq{char{b}}}}}"},
      {Flavor::kPosixBre, "", "(a|b){2}+?", "lit{(a|b){2}+?}"},
      {Flavor::kPosixBre, "", "a\\+b\\?c**", "rep{1,inf char{a}} rep{0,1 char{b}} rep{0,inf rep{0,inf char{c}}}"},
      {Flavor::kPosixBre, "", "a\\{2\\}\\{3,\\}", "rep{3,inf rep{2,2 char{a}}}"},
      {Flavor::kPosixBre, "", "\\(a\\)\\1", "capture#1{seq{char{a}}} backref{1}"},
      {Flavor::kPosixBre, "", "\\(a\\|\\)", "capture#1{alt{seq{char{a}}|seq{}}}"},
  };
  ExpectTrees(kCases);
}

// In a BRE, ^ is an anchor only at the start of a branch or group, and $ only at its end;
// elsewhere both are plain characters, so a^b$c$ keeps only its last $. A star at the start, after
// ^ or after \|, is literal. An interval or \+ with nothing before it becomes an error node, and
// reading goes on after it.
TEST(PosixReader, BasicAnchorsAndStarsDependOnPlace) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPosixBre, "", "^*a\\|*b", "alt{seq{anchor{start} lit{*a}}|seq{lit{*b}}}"},
      {Flavor::kPosixBre, "", "a^b$c$", "lit{a^b$c} anchor{end}"},
      {Flavor::kPosixBre, "", "\\(^a$\\)", "capture#1{seq{anchor{start} char{a} anchor{end}}}"},
      {Flavor::kPosixBre, "", "a$\\|b", "alt{seq{char{a} anchor{end}}|seq{char{b}}}"},
      {Flavor::kPosixBre, "", "\\{2\\}", "err{Repetition with nothing to repeat} lit{2}}"},
      {Flavor::kPosixBre, "", "\\+a", "err{Repetition with nothing to repeat} char{a}"},
      {Flavor::kPosixBre, "", "a\\)b", "char{a} err{Unmatched \\)} char{b}"},
  };
  ExpectTrees(kCases);
}

// In an ERE, a ) with no group open is literal, ^ and $ are anchors anywhere, and a star after ^
// repeats the anchor. A star, + or interval at the start of a branch is an error node. Unclosed
// groups are marked with ! and keep their numbers.
TEST(PosixReader, ExtendedOperators) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPosixEre, "", "(a|)|", "alt{seq{capture#1{alt{seq{char{a}}|seq{}}}}|seq{}}"},
      {Flavor::kPosixEre, "", "a)", "lit{a)}"},
      {Flavor::kPosixEre, "", "a^b$", "char{a} anchor{start} char{b} anchor{end}"},
      {Flavor::kPosixEre, "", "^*a+?{2}", "rep{0,inf anchor{start}} rep{2,2 rep{0,1 rep{1,inf char{a}}}}"},
      {Flavor::kPosixEre, "", "\\(\\{a\\|", "lit{({a|}"},
      {Flavor::kPosixEre, "", "(a(b", "capture#1!{seq{char{a} capture#2!{seq{char{b}}}}}"},
      {Flavor::kPosixEre, "", "*a|+|{300}|{x", "alt{seq{err{Repetition with nothing to repeat} char{a}}|"
                                               "seq{err{Repetition with nothing to repeat}}|"
                                               "seq{err{Repetition with nothing to repeat}}|"
                                               "seq{err{Invalid contents of {…: write {2}, {2,} or {2,5}}}}"},
  };
  ExpectTrees(kCases);
}

// Each bound may be at most 255: a{255} is kept, and 256 in either bound is refused. A missing
// lower bound or a bad character after { is refused as invalid contents. The error takes the place
// of the repeated term, so ba{256} leaves only char{b} before it. BRE messages mention
// backslashes, and a\{2} fails because its closing brace has no backslash.
TEST(PosixReader, RepetitionRefusals) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPosixEre, "", "ba{256}", "char{b} err{POSIX allows at most 255 repetitions in {n,m}}"},
      {Flavor::kPosixEre, "", "a{255}", "rep{255,255 char{a}}"},
      {Flavor::kPosixEre, "", "a{2,256}", "err{POSIX allows at most 255 repetitions in {n,m}}"},
      {Flavor::kPosixEre, "", "a{3,2}", "err{The repetition’s range is backwards: the smaller number comes first}"},
      {Flavor::kPosixEre, "", "a{,2}b", "err{Invalid contents of {…: write {2}, {2,} or {2,5}} char{b}"},
      {Flavor::kPosixEre, "", "a*{x", "err{Invalid contents of {…: write {2}, {2,} or {2,5}}"},
      {Flavor::kPosixBre, "", "a\\{x\\}b",
       "err{Invalid contents of \\{…: write {2}, {2,} or {2,5}, with backslashes} char{b}"},
      {Flavor::kPosixBre, "", "a\\{2}", "err{Invalid contents of \\{…: write {2}, {2,} or {2,5}, with backslashes}"},
  };
  // The error's span starts at the repeated atom: in xa*{2,1}y it runs from offset 1 (the a) to 8,
  // just past the }. That leaves y at 8-9 and the whole pattern at 0-9.
  ExpectTrees(kCases);
  // The refused repetition takes its whole term with it, to the closing brace.
  constexpr TreeCase kSpans[] = {
      {Flavor::kPosixEre, "", "xa*{2,1}y",
       "char{x}@0-1 err{The repetition’s range is backwards: the smaller number comes first}@1-8 char{y}@8-9@0-9"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// \w and \S become shorthands, and \< \> \b \B become word anchors. \x takes one or two hex
// digits, and with none, as in \xZ, it leaves x and Z as literals. In \x{1234567} only six digits
// are read before the brace is expected, so 7 stays as a literal. An unknown escape stands for its
// character, and \1 in an ERE is the digit.
TEST(PosixReader, Escapes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPosixEre, "", "\\w\\S\\<\\>\\b\\B",
       "sh{w} sh{S} anchor{wordStart} anchor{wordEnd} anchor{boundary} anchor{nonBoundary}"},
      {Flavor::kPosixEre, "", "\\n\\r\\t\\f\\a\\e",
       "char{U+000A~line feed character} char{U+000D~carriage return character} char{U+0009~tab character} "
       "char{U+000C~form feed character} char{U+0007~bell character} char{U+001B~escape character}"},
      {Flavor::kPosixEre, "", "\\x41\\x7\\xZ",
       "char{A~character “A” with code 0x41} char{U+0007~character with code 0x07} lit{xZ}"},
      // musl's \x{…}: hex digits up to U+10FFFF, then the brace, in ERE and BRE alike.
      {Flavor::kPosixEre, "", "\\x{263a}\\x{00000041}{2}",
       "char{U+263A~character “☺” with code 0x263A} rep{2,2 char{A~character “A” with code 0x41}}"},
      {Flavor::kPosixBre, "", "\\x{41}b", "char{A~character “A” with code 0x41} char{b}"},
      {Flavor::kPosixEre, "", "\\x{110000}", "err{Character code is above U+10FFFF}"},
      {Flavor::kPosixEre, "", "\\x{1234567}", "err{\\x{ needs its closing }, after hex digits up to 10FFFF} lit{7}}"},
      {Flavor::kPosixEre, "", "\\x{4", "err{\\x{ needs its closing }, after hex digits up to 10FFFF}"},
      {Flavor::kPosixEre, "", "\\1", "char{1~the digit 1 (ERE has no backreferences)}"},
      {Flavor::kPosixEre, "", "\\q\\.\\{", "lit{q.{}"},
      {Flavor::kPosixBre, "", "a\\", "char{a} err{Pattern ends with a backslash}"},
  };
  ExpectTrees(kCases);
}

// The number in a reference is checked against the total count of groups in the pattern, not
// against the groups opened before it.
TEST(PosixReader, BackreferencesToMissingGroups) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPosixBre, "", "\\(a\\)\\2", "capture#1{seq{char{a}}} err{\\2 refers to group 2, and the pattern has only 1}"},
      {Flavor::kPosixBre, "", "\\1", "err{\\1 refers to group 1, and the pattern has no groups}"},
      // A reference may come before its group: only the count matters.
      {Flavor::kPosixBre, "", "\\1\\(a\\)", "backref{1} capture#1{seq{char{a}}}"},
  };
  ExpectTrees(kCases);
}

// A ] right after [ or [^ is literal, and a backslash is an ordinary member, so \-z is a range
// from the backslash to z. Collating elements and equivalence classes are refused per item, and an
// unclosed bracket is marked with !.
TEST(PosixReader, BracketExpressions) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPosixEre, "", "[]a\\-z]", "cls{char{]} char{a} range{\\-z}}"},
      {Flavor::kPosixEre, "", "[^]-]", "cls^{char{]} char{-}}"},
      {Flavor::kPosixEre, "", "[[:alpha:][:nope:]]", "cls{posix{alpha} err{Unknown character class [:nope:]}}"},
      {Flavor::kPosixEre, "", "[[.a.][=e=]]",
       "cls{err{musl has no collating elements like [.a.]} err{musl has no equivalence classes like [=e=]}}"},
      {Flavor::kPosixEre, "", "[z-a]", "cls{err{The range is backwards: the smaller character comes first}}"},
      {Flavor::kPosixBre, "", "[a", "cls!{char{a}}"},
      // A - after an item starts a range with nothing to start from, unless
      // it is last or starts a range itself.
      {Flavor::kPosixEre, "", "[a-z-0]",
       "cls{range{a-z} err{musl reads this - as a range with nothing to start from: write it first or last} char{0}}"},
      {Flavor::kPosixEre, "", "[--0a-z--@a-]", "cls{range{--0} range{a-z} range{--@} char{a} char{-}}"},
  };
  ExpectTrees(kCases);
}

// Groups are numbered by where their opening parenthesis stands: (a(b)) gives 1 and 2, and the
// unclosed (c gets 3. The unclosed group is also why the tree does not parse cleanly.
TEST(PosixReader, GroupsAreNumberedInOrder) {
  const ParsedPattern parsed = ParsePattern(Flavor::kPosixEre, u"(a(b))(c", u"");
  EXPECT_EQ(DumpGroups(parsed), "1 2 3");
  EXPECT_FALSE(TreeParsesCleanly(parsed.root));
}

}  // namespace
}  // namespace qx::tree
