// The Vim regular-expression reader: magic levels, multis, the atoms only Vim
// has, collections, and Vim's E-numbered refusals.

#include "analysis/readers/vim_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Each case names the flavor, an empty second string, the pattern and the expected dump. A
// flags{…} node marks where a switch such as \v, \M, \V, \c, \C or \Z sits in the sequence. Under
// \v, bare ( ) make a group, while \(a\) becomes the literal text (a).
TEST(VimReader, MagicLevels) {
  // At \M a bare * is text and \* repeats, so "a*.\*" gives lit{a*} and then a star on a plain dot
  // character. At \V even the dot needs its backslash, and \^ and \$ are the anchors even
  // mid-pattern, while bare ^ and $ are text.
  constexpr TreeCase kCases[] = {
      {Flavor::kVim, "", "\\(a\\)*", "rep{0,inf capture#1{seq{char{a}}}}"},
      {Flavor::kVim, "", "\\v(a)+", "flags{v} rep{1,inf capture#1{seq{char{a}}}}"},
      {Flavor::kVim, "", "\\v\\(a\\)", "flags{v} lit{(a)}"},
      {Flavor::kVim, "", "\\Ma*.\\*", "flags{M} lit{a*} rep{0,inf char{.}}"},
      {Flavor::kVim, "", "\\V.*\\.\\*", "flags{V} lit{.*} rep{0,inf dot}"},
      {Flavor::kVim, "", "\\Va^\\^$\\$", "flags{V} lit{a^} anchor{start} char{$} anchor{end}"},
      // A switch holds to the end, across groups, and may come anywhere.
      {Flavor::kVim, "", "a\\v(b)c(d)", "char{a} flags{v} capture#1{seq{char{b}}} char{c} capture#2{seq{char{d}}}"},
      {Flavor::kVim, "", "\\(\\va)|b", "alt{seq{capture#1{seq{flags{v} char{a}}}}|seq{char{b}}}"},
      {Flavor::kVim, "", "a\\cb\\C\\Z", "char{a} flags{c} char{b} flags{C} flags{Z}"},
      // The engine choice at the very start is skipped.
      {Flavor::kVim, "", "\\%#=1a*", "rep{0,inf char{a}}"},
  };
  // Called without the spans flag, so the dumps carry no @offsets.
  ExpectTrees(kCases);
}

// At magic, * is text wherever it would repeat nothing: at the pattern start, after a leading ^,
// just inside \( and right after \|. ^ anchors only at the start of a branch or group, and $ only
// before the end, \|, \), a following switch or \n.
TEST(VimReader, WhereStarCaretAndDollarAreSpecial) {
  // In "\%3l*\{2}" the leading position atom leaves the star as text, and \{2} repeats that star
  // twice. After "a", the same star repeats the position atom itself.
  constexpr TreeCase kCases[] = {
      {Flavor::kVim, "", "*a", "lit{*a}"},
      {Flavor::kVim, "", "^*a", "anchor{start} lit{*a}"},
      {Flavor::kVim, "", "\\(*\\)", "capture#1{seq{char{*}}}"},
      // A line number at the start keeps the pattern at its start.
      {Flavor::kVim, "", "\\%3l*\\{2}", "pos{line3} rep{2,2 char{*}}"},
      {Flavor::kVim, "", "a\\%3l*", "char{a} rep{0,inf pos{line3}}"},
      {Flavor::kVim, "", "a\\|*b", "alt{seq{char{a}}|seq{lit{*b}}}"},
      {Flavor::kVim, "", "a^b$c", "lit{a^b$c}"},
      {Flavor::kVim, "", "a\\|^b$\\|c", "alt{seq{char{a}}|seq{anchor{start} char{b} anchor{end}}|seq{char{c}}}"},
      {Flavor::kVim, "", "\\(^a$\\)", "capture#1{seq{anchor{start} char{a} anchor{end}}}"},
      {Flavor::kVim, "", "a$\\c", "char{a} anchor{end} flags{c}"},
      {Flavor::kVim, "", "a$\\n", "char{a} anchor{end} char{U+000A}"},
      // After \v among the switches, a bare ) ends too.
      {Flavor::kVim, "", "\\(a$\\v)", "capture#1{seq{char{a} anchor{end} flags{v}}}"},
      {Flavor::kVim, "", "\\v^a^$b$", "flags{v} anchor{start} char{a} anchor{start} anchor{end} char{b} anchor{end}"},
  };
  ExpectTrees(kCases);
}

// \{-…} is the lazy form, dumped with ? after the bounds, but the single count of \{-3} dumps
// without it. Reversed bounds as in \{5,2\} are swapped to 2,5, and a closing \} is taken like }.
TEST(VimReader, Multis) {
  // \@ makes the atom before it a look-around: \@<= a lookbehind, \@12<! a negative lookbehind
  // dumped with /12, \@= and \@! lookaheads, and \@> atomic. Under \v the @ needs no backslash,
  // while \{ is a literal brace.
  constexpr TreeCase kCases[] = {
      {Flavor::kVim, "", "a\\{-}", "rep{0,inf? char{a}}"},
      {Flavor::kVim, "", "a\\{-1,3}", "rep{1,3? char{a}}"},
      {Flavor::kVim, "", "a\\{-3}", "rep{3,3 char{a}}"},
      {Flavor::kVim, "", "a\\{2,}b\\{,4}c\\{}", "rep{2,inf char{a}} rep{0,4 char{b}} rep{0,inf char{c}}"},
      {Flavor::kVim, "", "a\\{5,2\\}", "rep{2,5 char{a}}"},
      {Flavor::kVim, "", "\\(a\\)\\{2}", "rep{2,2 capture#1{seq{char{a}}}}"},
      {Flavor::kVim, "", "a\\+b\\=c\\?", "rep{1,inf char{a}} rep{0,1 char{b}} rep{0,1 char{c}}"},
      {Flavor::kVim, "", "\\v\\{a{2}", "flags{v} char{{} rep{2,2 char{a}}"},
      {Flavor::kVim, "", "\\(foo\\)\\@<=bar", "lookbehind{capture#1{seq{lit{foo}}}} lit{bar}"},
      {Flavor::kVim, "", "a\\@12<!b\\@=c\\@!d\\@>", "negLookbehind/12{char{a}} lookahead{char{b}} negLookahead{char{c}} atomic{char{d}}"},
      {Flavor::kVim, "", "\\vfoo(bar)@!", "flags{v} lit{foo} negLookahead{capture#1{seq{lit{bar}}}}"},
  };
  ExpectTrees(kCases);
  // Span dumps add @start-end in UTF-16 units to each node, plus a final pair for the whole
  // sequence. "ab\{-1,3}" is nine units, so the repetition covers 1-9, from the b through the
  // closing brace. The lookbehind in "a\@<=" covers all five units.
  constexpr TreeCase kSpans[] = {
      {Flavor::kVim, "", "ab\\{-1,3}", "char{a}@0-1 rep{1,3? char{b}@1-2}@1-9@0-9"},
      {Flavor::kVim, "", "a\\@<=", "lookbehind{char{a}@0-1}@0-5@0-5"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// \zs and \ze mark where the match text starts and ends. \%[…] makes each item an optional step, a
// collection counting as one item. \& joins branches that must all match and sits inside the \|
// alternation.
TEST(VimReader, AtomsOnlyVimHas) {
  // Number atoms build characters: \%d65 and \%o101 both give A, \%x42 gives B, and \%d0 a
  // newline, all merged into one literal. A value past U+10FFFF becomes U+FFFD with a note. \_^
  // and \_$ dump as ordinary anchors.
  constexpr TreeCase kCases[] = {
      {Flavor::kVim, "", "foo\\zsbar\\ze!", "lit{foo} anchor{keep} lit{bar} anchor{matchEnd} char{!}"},
      {Flavor::kVim, "", "fu\\%[nction]", "lit{fu} optseq{char{n} char{c} char{t} char{i} char{o} char{n}}"},
      {Flavor::kVim, "", "r\\%[[eo]ad]", "char{r} optseq{cls{char{e} char{o}} char{a} char{d}}"},
      {Flavor::kVim, "", "a\\&b\\|c", "alt{and{seq{char{a}}&seq{char{b}}}|seq{char{c}}}"},
      {Flavor::kVim, "", "\\%(a\\)\\(b\\)\\1", "noncapture{seq{char{a}}} capture#1{seq{char{b}}} backref{1}"},
      {Flavor::kVim, "", "\\%^\\%$\\%V\\%C\\%#", "anchor{textStart} anchor{textEnd} pos{visual} pos{composing} pos{cursor}"},
      {Flavor::kVim, "", "\\%23l\\%<5c\\%>7v\\%.l\\%<.c", "pos{line23} pos{column<5} pos{vcolumn>7} pos{line.} pos{column<.}"},
      {Flavor::kVim, "", "\\%'m\\%<'a", "pos{mark'm} pos{mark<'a}"},
      {Flavor::kVim, "", "\\%d65\\%x42\\%u263A\\%o101\\%d0", "lit{AB☺A\n}"},
      {Flavor::kVim, "", "\\%U110000", "char{U+FFFD~character beyond Unicode}"},
      {Flavor::kVim, "", "\\_s\\_.\\_^\\_$", "sh{_s} dot_ anchor{start} anchor{end}"},
      {Flavor::kVim, "", "\\_[a]\\n", "cls_{char{a}} char{U+000A}"},
      {Flavor::kVim, "", "\\<\\k\\+\\>", "anchor{wordStart} rep{1,inf sh{k}} anchor{wordEnd}"},
      {Flavor::kVim, "", "a\\tb", "char{a} char{U+0009~tab character} char{b}"},
      {Flavor::kVim, "", "\\e\\r\\b", "char{U+001B~escape character} char{U+000D~carriage return character} char{U+0008~backspace character}"},
      // A reference may come first when a lookbehind follows.
      {Flavor::kVim, "", "\\1\\(a\\)\\@<=", "backref{1} lookbehind{capture#1{seq{char{a}}}}"},
  };
  ExpectTrees(kCases);
}

TEST(VimReader, Collections) {
  // A \n inside the brackets adds newline to the set, dumped as cls_ just like \_[. The negated
  // [^a\n] dumps as plain cls^. An unclosed [, and any [ at \V, is text.
  constexpr TreeCase kCases[] = {
      {Flavor::kVim, "", "[]a-]", "cls{char{]} char{a} char{-}}"},
      {Flavor::kVim, "", "[^-a]", "cls^{char{-} char{a}}"},
      {Flavor::kVim, "", "[[:alpha:][:fname:]x]", "cls{posix{alpha} posix{fname} char{x}}"},
      {Flavor::kVim, "", "[[=e=][.a.]-z]", "cls{equiv{e} char{a} char{-} char{z}}"},
      {Flavor::kVim, "", "[a-[.z.]]", "cls{range{a-z}}"},
      {Flavor::kVim, "", "[\\e\\t\\]\\\\\\-]", "cls{char{U+001B~escape character} char{U+0009~tab character} char{]} char{\\} char{-}}"},
      {Flavor::kVim, "", "[\\d65-\\x5a]", "cls{range{A-Z}}"},
      {Flavor::kVim, "", "[\\dx]", "cls{char{\\} char{d} char{x}}"},
      {Flavor::kVim, "", "[a\\n]", "cls_{char{a}}"},
      {Flavor::kVim, "", "[^a\\n]", "cls^{char{a}}"},
      {Flavor::kVim, "", "[\\w]", "cls{char{\\} char{w}}"},
      // Without a closing ], the [ is a character.
      {Flavor::kVim, "", "[ab", "lit{[ab}"},
      {Flavor::kVim, "", "\\V[a]", "flags{V} lit{[a]}"},
  };
  ExpectTrees(kCases);
}

// Any error replaces the whole pattern with one err node holding Vim's message. The message spells
// the offending item as the current level writes it: \+ at magic but ? under \v, and \( but (
// under \v.
TEST(VimReader, ErrorsTakeTheWholePattern) {
  // \%( reports E53 and \( reports E54. A back reference before its group closes is illegal unless
  // a lookbehind follows, as in AtomsOnlyVimHas. \zs and \ze take no multi, and inside \%[ ] a
  // group or a branch is refused while a stray multi follows nothing.
  constexpr TreeCase kCases[] = {
      {Flavor::kVim, "", "a**", "err{E61: Nested *}"},
      {Flavor::kVim, "", "a*\\+", "err{E62: Nested \\+}"},
      {Flavor::kVim, "", "\\va+?", "err{E62: Nested ?}"},
      {Flavor::kVim, "", "\\+a", "err{E64: \\+ follows nothing}"},
      {Flavor::kVim, "", "\\v=a", "err{E64: = follows nothing}"},
      {Flavor::kVim, "", "\\%(*\\)", "err{E64: * follows nothing}"},
      {Flavor::kVim, "", "\\(a", "err{E54: Unmatched \\(}"},
      {Flavor::kVim, "", "\\v(a", "err{E54: Unmatched (}"},
      {Flavor::kVim, "", "\\%(a", "err{E53: Unmatched \\%(}"},
      {Flavor::kVim, "", "a\\)", "err{E55: Unmatched \\)}"},
      {Flavor::kVim, "", "a\\{1", "err{E554: Syntax error in \\{...}}"},
      {Flavor::kVim, "", "\\va{1", "err{E554: Syntax error in {...}}"},
      {Flavor::kVim, "", "a\\@x", "err{E59: Invalid character after \\@}"},
      {Flavor::kVim, "", "\\_q", "err{E63: Invalid use of \\_}"},
      {Flavor::kVim, "", "\\1\\(a\\)", "err{E65: Illegal back reference}"},
      {Flavor::kVim, "", "\\(a\\1\\)", "err{E65: Illegal back reference}"},
      {Flavor::kVim, "", "\\zx", "err{E68: Invalid character after \\z}"},
      {Flavor::kVim, "", "\\zs*", "err{E888: (NFA regexp) cannot repeat \\zs}"},
      {Flavor::kVim, "", "\\ze\\{2}", "err{E888: (NFA regexp) cannot repeat \\ze}"},
      {Flavor::kVim, "", "~", "err{E33: No previous substitute regular expression}"},
      {Flavor::kVim, "", "\\%[ab", "err{E69: Missing ] after \\%[}"},
      {Flavor::kVim, "", "\\%[]", "err{E70: Empty \\%[]}"},
      {Flavor::kVim, "", "\\%[a\\(b\\)]", "err{E369: Invalid item in \\%[]}"},
      {Flavor::kVim, "", "\\%[a\\|b]", "err{E369: Invalid item in \\%[]}"},
      {Flavor::kVim, "", "\\%[a*]", "err{E64: * follows nothing}"},
      {Flavor::kVim, "", "\\%q", "err{E71: Invalid character after \\%}"},
      {Flavor::kVim, "", "\\%l", "err{E71: Invalid character after \\%}"},
      {Flavor::kVim, "", "\\%.5l", "err{E1204: No Number allowed after .: '\\%5'}"},
      {Flavor::kVim, "", "\\%x", "err{E678: Invalid character after \\%[dxouU]}"},
      {Flavor::kVim, "", "\\%d2147483648", "err{E678: Invalid character after \\%[dxouU]}"},
      {Flavor::kVim, "", "a\\%#=1", "err{E1281: Atom '\\%#=1' must be at the start of the pattern}"},
      {Flavor::kVim, "", "[z-a]", "err{E944: Reverse range in character class}"},
      {Flavor::kVim, "", "[a-\\u0200]", "err{E945: Range too large in character class}"},
      {Flavor::kVim, "", "[\\d2147483647]", "err{E1541: Value too large, max Unicode codepoint is U+10FFFF}"},
  };
  ExpectTrees(kCases);
  // The first span starts at the failing offset: the star at 5-6 in "ab\zs*", the empty end 5-5
  // for an unclosed \(, and both units 2-4 of a stray \). In each case the second span is the
  // whole pattern.
  constexpr TreeCase kSpans[] = {
      {Flavor::kVim, "", "ab\\zs*", "err{E888: (NFA regexp) cannot repeat \\zs}@5-6@0-6"},
      {Flavor::kVim, "", "ab\\(c", "err{E54: Unmatched \\(}@5-5@0-5"},
      {Flavor::kVim, "", "ab\\)", "err{E55: Unmatched \\)}@2-4@0-4"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
  // Groups already closed are dropped too: the trailing \( fails, so group 1 of "\(a\)\(" never
  // reaches the list.
  EXPECT_TRUE(ParsePattern(Flavor::kVim, u"\\(a\\)\\(", u"").groups.empty());
}

// Nine capture groups are allowed. A tenth, whether written \( or as a bare ( under \v, raises
// E51, spelled as that level writes it.
TEST(VimReader, NineGroupsAtMost) {
  std::string nine;
  // Nine copies of \(a\), numbered 1 to 9 in the group dump.
  for (int i = 0; i < 9; ++i) nine += "\\(a\\)";
  const ParsedPattern parsed = ParsePattern(Flavor::kVim, Utf8ToUtf16(nine), u"");
  EXPECT_EQ(DumpGroups(parsed), "1 2 3 4 5 6 7 8 9");
  EXPECT_EQ(DumpParse(Flavor::kVim, nine + "\\(b\\)"), "err{E51: Too many \\(}");
  // All thirty spaces are replaced by ten "(a)", giving \v followed by ten groups.
  EXPECT_EQ(DumpParse(Flavor::kVim, "\\v" + std::string(10 * 3, ' ').replace(0, 30, "(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)")),
            "err{E51: Too many (}");
}

// After \+ or \{n,m}, the finished atom is read a second time at the level in force once it
// closed. Any error from that probe becomes the pattern's error.
TEST(VimReader, ASwitchInsideTheAtomIsReadAgainForPlusAndBraces) {
  // Read at magic, "\\*" is a plain star; read again at nomagic, where the
  // \\M inside the group left the level, it is a multi with nothing before.
  constexpr TreeCase kCases[] = {
      {Flavor::kVim, "", "\\(\\*\\M\\)\\+", "err{E64: \\* follows nothing}"},
      {Flavor::kVim, "", "\\(\\*\\M\\)\\{2}", "err{E64: \\* follows nothing}"},
      // A star, \\{} and \\{0} don't read the atom again.
      {Flavor::kVim, "", "\\(\\*\\M\\)\\*", "rep{0,inf capture#1{seq{char{*} flags{M}}}}"},
      {Flavor::kVim, "", "\\(\\*\\M\\)\\{}", "rep{0,inf capture#1{seq{char{*} flags{M}}}}"},
      {Flavor::kVim, "", "\\(\\*\\M\\)\\{-0}", "rep{0,0 capture#1{seq{char{*} flags{M}}}}"},
      // Read again at very magic, "\\(" is a plain "(": one atom, no error.
      {Flavor::kVim, "", "\\(\\v)+", "rep{1,inf capture#1{seq{flags{v}}}}"},
  };
  ExpectTrees(kCases);
  // With a leading x, the probe's error starts at offset 3, where the \* sits inside the group,
  // and runs to the end at 11.
  constexpr TreeCase kSpans[] = {
      {Flavor::kVim, "", "x\\(\\*\\M\\)\\+", "err{E64: \\* follows nothing}@3-11@0-11"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// Fifty thousand nested \%( groups must parse with no error. Open groups live in the reader's own
// frame stack, not on the call stack, and non-capturing groups don't count toward the nine-group
// limit.
TEST(VimReader, DeepNestingReadsWithoutRecursion) {
  std::u16string pattern;
  for (int i = 0; i < 50000; ++i) pattern += u"\\%(";
  pattern += u"a";
  for (int i = 0; i < 50000; ++i) pattern += u"\\)";
  EXPECT_TRUE(ParsesCleanly(Flavor::kVim, pattern, u""));
}

}  // namespace
}  // namespace qx::tree
