// Escape sequences, in and out of classes, as each flavor reads them, with
// the notes that describe escaped characters.

#include <gtest/gtest.h>

#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// A trailing backslash is an error spanning that one unit, shown as @1-2 after char{a}@0-1. In
// Python's "[\", the error sits inside a class that never closes, marked cls!.
TEST(FamilyEscapes, EndsWithABackslash) {
  // Each case gives a flavor, a flag string, the pattern and the expected tree as text.
  constexpr TreeCase kCases[] = {
      {Flavor::kJavascript, "", "a\\", "char{a}@0-1 err{Pattern ends with a backslash}@1-2@0-2"},
      {Flavor::kPython, "", "[\\", "cls!{err{Pattern ends with a backslash}@1-2}@0-2@0-2"},
  };
  // With spans on, the expected text carries @start-end positions, which the other tests leave
  // out.
  ExpectTrees(kCases, /*spans=*/true);
}

TEST(FamilyEscapes, CharacterNotes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kJavascript, "", "\\t\\n\\r\\f\\v\\0",
       "char{U+0009~tab character} char{U+000A~line feed character} char{U+000D~carriage return character} "
       "char{U+000C~form feed character} char{U+000B~vertical tab character} char{U+0000~null character}"},
      {Flavor::kJavascript, "", "\\x41\\u00e9\\cA\\x20",
       "char{A~character “A” with code 0x41} char{U+00E9~Unicode character “é” U+00E9} "
       "char{U+0001~control character Ctrl+A} char{U+0020~character with code 0x20}"},
      {Flavor::kJavascript, "", "\\x4g\\u12\\c1", "lit{x4gu12c1}"},
      {Flavor::kJavascript, "", "\\01", "lit{01}"},
      {Flavor::kJavascript, "u", "\\u{1F600}\\u{110000}", "char{U+1F600~Unicode character “😀” U+1F600} err{Code point is above U+10FFFF}"},
      {Flavor::kJavascript, "", "\\u{41}", "rep{41,41 char{u}}"},
      {Flavor::kPcre2, "", "\\a\\e\\x{263A}\\x7\\x\\o{101}\\0\\07",
       "char{U+0007~bell character} char{U+001B~escape character} char{U+263A~character “☺” with code 0x263A} "
       "char{U+0007~character with code 0x07} char{U+0000~character with code 0x00} "
       "char{A~character “A” with octal code 101} char{U+0000~null character} "
       "char{U+0007~character with octal code 07}"},
      {Flavor::kPcre2, "", "\\x{110000}", "err{Character code is above U+10FFFF}"},
      {Flavor::kPcre2, "", "\\c?\\c;\\c", "char{U+007F~control character Ctrl+?} char{{~control character Ctrl+;} err{\\c must be followed by a printable ASCII character}"},
      {Flavor::kPcre2, "", "\\N{U+E9}", "char{U+00E9~Unicode character “é” with code 0xE9}"},
  };
  ExpectTrees(kCases);
}

// JavaScript reads [\b] as backspace and its \h and \A as plain letters. PCRE2 refuses \R in a
// class, repeats \N for \N{3} and refuses \N{name}. ICU's \b{g} gives an error, the literal "{g"
// and a stray-brace error. Perl maps \B{g} to gcb, and Swift's \y and \Y are grapheme boundaries.
TEST(FamilyEscapes, ClassEscapesAndAnchors) {
  constexpr TreeCase kCases[] = {
      {Flavor::kJavascript, "", "\\d\\W\\b\\B[\\b\\B]", "sh{d} sh{W} anchor{boundary} anchor{nonBoundary} cls{char{U+0008~backspace character} char{B}}"},
      {Flavor::kJavascript, "", "\\h\\A", "lit{hA}"},
      {Flavor::kPcre2, "", "\\h\\H\\v\\V\\R\\X\\N\\C", "sh{h} sh{H} sh{v} sh{V} sh{R} sh{X} sh{N} sh{C}"},
      {Flavor::kPcre2, "", "\\A\\Z\\z\\G\\K", "anchor{textStart} anchor{textEndNewline} anchor{textEnd} anchor{searchStart} anchor{keep}"},
      {Flavor::kPcre2, "", "[\\R]", "cls{err{\\R can’t be used inside a class}}"},
      {Flavor::kPcre2, "", "\\N{3}", "rep{3,3 sh{N}}"},
      {Flavor::kPcre2, "", "\\N{name}", "err{PCRE2 doesn’t know characters by name; use \\N{U+hhhh} or \\x{hhhh}} lit{{name}}"},
      {Flavor::kRuby, "", "\\h\\H", "sh{h} sh{H}"},
      {Flavor::kJava, "", "\\h\\v", "sh{h} sh{v}"},
      {Flavor::kGo, "", "\\h", "err{Go doesn’t support \\h}"},
      {Flavor::kDotnet, "", "\\h", "err{.NET doesn’t support \\h}"},
      {Flavor::kPython, "", "\\h", "err{Bad escape \\h: Python doesn’t know it}"},
      {Flavor::kPython, "", "\\A\\Z\\z", "anchor{textStart} anchor{textEnd} anchor{textEnd}"},
      {Flavor::kRust, "", "\\<\\b{start-half}\\b{end}", "anchor{wordStart} anchor{wordStartHalf} anchor{wordEnd}"},
      {Flavor::kJava, "", "\\b{g}", "anchor{graphemeBoundary}"},
      {Flavor::kIcu, "", "\\b{g}", "err{ICU has no \\b{…}: for Unicode’s word boundaries, turn on w} lit{{g} err{ICU takes “}” only to close a {2,3}: write \\} for the brace itself}"},
      {Flavor::kPerl, "", "\\b{wb}\\B{g}\\b{x}", "anchor{boundary:wb} anchor{nonBoundary:gcb} err{'x' is an unknown bound type}"},
      {Flavor::kSwift, "", "\\y\\Y", "anchor{boundary:gcb} anchor{nonBoundary:gcb}"},
  };
  ExpectTrees(kCases);
}

// JavaScript without u or v keeps \p{L} marked literal, and its bare \p is the letter p. .NET, ICU
// and Swift refuse \pL and then read L alone, while Ruby keeps "pL" as text. Perl trims "\p{ ^ L
// }" and folds the '^' into the sense, and PCRE2 turns \P{^L} back into prop{L}.
TEST(FamilyEscapes, UnicodeProperties) {
  constexpr TreeCase kCases[] = {
      {Flavor::kJavascript, "", "\\p{L}", "prop{L,literal}"},
      {Flavor::kJavascript, "u", "\\p{L}\\P{Lu}", "prop{L} prop{^Lu}"},
      {Flavor::kJavascript, "v", "\\p{L}", "prop{L}"},
      {Flavor::kJavascript, "u", "\\p", "err{Invalid Unicode property escape}"},
      {Flavor::kJavascript, "", "\\p", "char{p}"},
      {Flavor::kPcre2, "", "\\pL\\p{^L}\\P{^L}", "prop{L} prop{^L} prop{L}"},
      {Flavor::kPcre2, "", "\\p", "err{Malformed \\p: use \\p{L} or \\pL}"},
      {Flavor::kDotnet, "", "\\pL", "err{.NET wants braces: \\p{L}} char{L}"},
      {Flavor::kIcu, "", "\\pL", "err{ICU wants the property in braces, as \\p{L}} char{L}"},
      {Flavor::kRuby, "", "\\pL", "lit{pL}"},
      {Flavor::kPerl, "", "\\p{ ^ L }", "prop{^L}"},
      {Flavor::kPerl, "", "\\p{L", "err{Missing right brace on \\p{}} char{L}"},
      {Flavor::kPerl, "", "\\P", "err{Empty \\P}"},
      {Flavor::kSwift, "", "\\p{^L}", "err{Unknown character property '^L'}"},
      {Flavor::kSwift, "", "\\pL", "err{Invalid escape sequence '\\p'} char{L}"},
  };
  ExpectTrees(kCases);
}

// With one group, PCRE2 reads \10 as octal but \8 and \81 as references. Go reads \12 as octal and
// refuses \8 with the \1 message. Java takes "\11" as group 1 and then the character 1. Java and
// ICU refuse a name or number defined only later. Ruby's \g<+1> points ahead to group 2.
TEST(FamilyEscapes, BackreferencesAndOctal) {
  constexpr TreeCase kCases[] = {
      {Flavor::kJavascript, "", "(a)\\1\\12[\\1]", "capture#1{seq{char{a}}} backref{1} backref{12} cls{char{1}}"},
      {Flavor::kJavascript, "", "\\k<n>", "backref{<n>}"},
      {Flavor::kPcre2, "", "(a)\\10", "capture#1{seq{char{a}}} char{U+0008~character with octal code 10}"},
      {Flavor::kPcre2, "", "\\8\\81", "backref{8} backref{81}"},
      {Flavor::kPcre2, "", "[\\1\\8]", "cls{char{U+0001~character with octal code 1} char{8}}"},
      {Flavor::kPcre2, "", "(a)\\g1\\g{-1}\\g{+1}\\g-1", "capture#1{seq{char{a}}} backref{1} backref{1} backref{1} backref{1}"},
      {Flavor::kPcre2, "", "\\g{-1}", "err{Reference to a group before the first one}"},
      {Flavor::kPcre2, "", "\\g{n}\\k<n>\\k'n'\\k{n}", "backref{<n>} backref{<n>} backref{<n>} backref{<n>}"},
      {Flavor::kPcre2, "", "\\g<n>\\g'1'\\g<-1>", "recurse{<n>} recurse{1} err{Reference to a group before the first one}"},
      {Flavor::kPcre2, "", "\\g", "err{Malformed \\g: use \\g{1}, \\g{-1} or \\g{name}}"},
      {Flavor::kPcre2, "", "\\k", "err{Malformed \\k: use \\k<name>}"},
      {Flavor::kRuby, "", "(a)\\g<1>\\g<-1>\\g<+1>(b)", "capture#1{seq{char{a}}} recurse{1} recurse{1} recurse{2} capture#2{seq{char{b}}}"},
      {Flavor::kRuby, "", "(?<n>a)\\g<n>\\k<n+1>", "named#1<n>{seq{char{a}}} recurse{<n>} backref{<n>}"},
      {Flavor::kGo, "", "\\1", "err{Go doesn’t support backreferences like \\1}"},
      {Flavor::kGo, "", "\\12\\0\\8", "char{U+000A~character with octal code 12} char{U+0000~null character} err{Go doesn’t support backreferences like \\1}"},
      {Flavor::kGo, "", "\\k<n>", "err{Go doesn’t support backreferences} lit{<n>}"},
      {Flavor::kRust, "", "\\0\\1", "err{Rust doesn’t read octal escapes; use \\x{…}} err{Rust doesn’t support backreferences like \\1: it never backtracks}"},
      {Flavor::kPython, "", "(a)\\1\\012", "capture#1{seq{char{a}}} backref{1} char{U+000A~character with octal code 012}"},
      // Python's own parser reads \1 in a class as octal; only \8 and \9 are refused.
      {Flavor::kPython, "", "[\\1\\8]", "cls{char{U+0001~character with octal code 1} err{Bad escape \\8 in a class}}"},
      {Flavor::kJava, "", "(a)\\11", "capture#1{seq{char{a}}} backref{1} char{1}"},
      {Flavor::kJava, "", "\\0101\\09", "char{A~character “A” with octal code 101} err{Java writes octal as \\0 and digits, like \\0101} char{9}"},
      {Flavor::kJava, "", "\\k<a>(?<a>x)\\k<a>", "err{There is no group named “a” before this: Java needs it defined first} named#1<a>{seq{char{x}}} backref{<a>}"},
      {Flavor::kIcu, "", "\\k<a>(?<a>x)", "err{There is no group named “a” before this: ICU needs it defined first} named#1<a>{seq{char{x}}}"},
      {Flavor::kIcu, "", "\\1(a)", "err{There is no group 1 before this: ICU needs it defined first} capture#1{seq{char{a}}}"},
      {Flavor::kDotnet, "", "\\k<1>\\k'n'\\k", "backref{1} backref{<n>} err{Malformed \\k: use \\k<name> or \\k'name'}"},
      {Flavor::kSwift, "", "\\g<n>", "err{Subpattern is not currently supported}"},
      {Flavor::kSwift, "", "\\g{-1}", "err{Relative capture reference is not currently supported}"},
      {Flavor::kSwift, "", "\\k<a-b>", "err{Group name must only contain alphanumeric characters}"},
  };
  ExpectTrees(kCases);
}

// Each flavor's message for what it refuses, and which unknown letters stand for themselves:
// Perl's \q is q, Ruby's \q joins literal text, and ICU's \q carries a note. Ruby passes \x7F and
// refuses \x80. Perl's \x{ 4_1 } is 0x41, and \x{110000} becomes U+FFFD. .NET's \x{41} becomes a
// quantifier over the error.
TEST(FamilyEscapes, PerFlavorRefusalsAndIdentityEscapes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "\\q\\L\\u", "err{\\q isn’t an escape PCRE2 knows} err{PCRE2 doesn’t support \\L} err{PCRE2 doesn’t support \\u; use \\x{hhhh}}"},
      {Flavor::kRe2, "", "\\q", "err{\\q isn’t an escape RE2 knows}"},
      {Flavor::kGo, "", "\\Z\\x4\\e", "err{Go doesn’t support \\Z; \\z is the end of the text} err{\\x needs two hex digits, like \\x41, or braces: \\x{41}} char{4} err{Go doesn’t support \\e}"},
      {Flavor::kRust, "", "\\u00e9\\u{E9}\\U0001F600\\uZ", "char{U+00E9~Unicode character “é” U+00E9} char{U+00E9~Unicode character “é” U+00E9} char{U+1F600~Unicode character “😀” U+1F600} err{Rust wants 4 hex digits after \\u, or braces: \\u{e9}} char{Z}"},
      {Flavor::kRust, "", "\\u{D800}", "err{That isn’t a Unicode scalar value (above U+10FFFF, or a surrogate)}"},
      {Flavor::kPython, "", "\\x41\\x4", "char{A~character “A” U+0041} err{Incomplete escape \\x: Python wants two hex digits, like \\x41}"},
      {Flavor::kPython, "", "\\U0010FFFF\\U00110000\\N{EM DASH}\\N{x_y}", "char{U+10FFFF~Unicode character U+10FFFF} err{Bad escape: above U+10FFFF} char{~Unicode character named EM DASH} err{Python wants a character name: \\N{EM DASH}} lit{{x_y}}"},
      {Flavor::kRuby, "", "\\x7F\\x80\\xZ\\q\\u{110000}\\uZ", "char{U+007F~character with code 0x7F} err{too short escaped multibyte character} err{invalid hex escape} lit{Zq} err{invalid Unicode range} err{invalid Unicode escape} char{Z}"},
      {Flavor::kRuby, "", "\\C-a\\ca\\M-a", "char{U+0001~control character Ctrl+A} char{U+0001~control character Ctrl+A} err{too short escaped multibyte character}"},
      {Flavor::kRuby, "", "\\200", "err{too short escaped multibyte character}"},
      {Flavor::kPerl, "", "\\q\\C", "char{q} err{\\C no longer supported}"},
      {Flavor::kPerl, "", "\\N{EM DASH}\\N{U+2014}", "err{Quilvex’s Perl can’t look up characters by name: write \\N{U+hhhh}} char{U+2014~Unicode character “—” with code 0x2014}"},
      {Flavor::kPerl, "", "[\\N]", "cls{err{\\N in a character class must be a named character: \\N{...}}}"},
      {Flavor::kPerl, "", "\\x{ 4_1 }\\x{110000}\\x{", "char{A~character “A” with code 0x41} char{U+FFFD~character beyond Unicode, code 0x110000} err{Missing right brace on \\x{}}"},
      {Flavor::kPerl, "", "\\o{101}\\o\\o{}", "char{A~character “A” with octal code 101} err{Missing braces on \\o{}} err{Empty \\o{}}"},
      {Flavor::kPerl, "", "\\c{", "err{Use \";\" instead of \"\\c{\"}"},
      {Flavor::kPerl, "", "\\g0\\g", "err{Reference to invalid group 0} err{Unterminated \\g... pattern}"},
      {Flavor::kPerl, "", "\\k<1a>\\k", "err{Group name must start with a non-digit word character} err{Sequence \\k... not terminated}"},
      {Flavor::kSwift, "", "\\K\\E\\c\\q", "err{'\\K' is not currently supported} err{Invalid escape sequence '\\E'} err{Control sequence is not currently supported} err{Invalid escape sequence '\\q'}"},
      {Flavor::kSwift, "", "\\u{110000}\\u12\\U1\\N{U+41}", "err{Invalid scalar value U+110000} err{Expected 4 digits} err{Expected 8 digits} char{A~Unicode character “A” U+0041}"},
      {Flavor::kSwift, "", "\\o{9}\\o\\x{}", "err{Expected octal number} err{Invalid escape sequence '\\o'} err{Expected hexadecimal number}"},
      {Flavor::kSwift, "", "\\N{LATIN SMALL LETTER E}\\N", "prop{name=LATIN SMALL LETTER E} err{'\\N' is not currently supported}"},
      {Flavor::kDotnet, "", "\\x4\\x{41}\\u12\\c1\\q\\Q", "err{.NET wants two hex digits after \\x, like \\x41, and no braces} char{4} rep{41,41 err{.NET wants two hex digits after \\x, like \\x41, and no braces}} err{.NET wants four hex digits after \\u, like \\u00e9} lit{12} err{\\c must be followed by a letter} char{1} err{\\q isn’t an escape .NET knows} err{.NET doesn’t support \\Q}"},
      {Flavor::kJava, "", "\\q\\K\\x4\\u12\\N{EM DASH}", "err{\\q isn’t an escape Java knows} err{Java doesn’t support \\K} err{Java wants two hex digits after \\x, like \\x41, or \\x{…}} char{4} err{Java wants four hex digits after \\u, like \\u00e9} lit{12} char{~Unicode character named EM DASH}"},
      {Flavor::kIcu, "", "\\q\\x4\\U0001F600\\U1", "char{q~“q”: ICU takes \\q, which isn’t an escape, as the letter} char{U+0004~character with hex code 4} char{U+1F600~Unicode character “😀” U+01F600} err{ICU wants eight hex digits after \\U, like \\U0001F600} char{1}"},
  };
  // Each row's spans follow from the lengths its reader gives: for example, ICU's "\U1" becomes an
  // error plus char{1}, because the error covers only "\U".
  ExpectTrees(kCases);
}

}  // namespace
}  // namespace qx::tree
