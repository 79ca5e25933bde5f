// The family reader's main loop: alternatives, terms, quantifiers, atoms and
// the text each flavor ignores.

#include "analysis/readers/family_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Each refusal stays in the tree as an error node and reading goes on. In "a)b" the b after the
// stray ")" still becomes char{b}. In ")*" the star finds only that error before it, so it gets a
// refusal of its own.
TEST(FamilyReader, AlternativesAndStrayParentheses) {
  // The trailing "|" in "a|bc|" yields an empty seq{} branch, so an empty alternative is kept, not
  // dropped. Adjacent characters such as b and c merge into one lit node.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "a|bc|", "alt{seq{char{a}}|seq{lit{bc}}|seq{}}"},
      {Flavor::kJavascript, "", "a)b", "char{a} err{Unmatched closing parenthesis} char{b}"},
      {Flavor::kJavascript, "", ")*", "err{Unmatched closing parenthesis} err{Quantifier with nothing to repeat}"},
  };
  // These trees are compared without offsets; the table below repeats one case with them.
  ExpectTrees(kCases, /*spans=*/false);
  // With spans, each node's text ends in @start-end offsets into the source, and the last pair
  // covers the whole pattern. For "a)", the char is at 0-1, the refused ")" at 1-2 and the top at
  // 0-2.
  constexpr TreeCase kSpans[] = {
      {Flavor::kJavascript, "", "a)", "char{a}@0-1 err{Unmatched closing parenthesis}@1-2@0-2"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// A suffix ? after rep{min,max} marks a lazy repeat and a suffix + marks a possessive one. What a
// second quantifier becomes depends on the flavor.
TEST(FamilyReader, QuantifierSuffixesPerFlavor) {
  // Flavors without a possessive form differ on "a++". Javascript, Go and RE2 refuse the second +
  // as a quantifier with nothing to repeat, while .NET refuses the whole run with an atomic-group
  // hint. Rust and Ruby nest the second quantifier instead, so Rust's "a*+" is rep{1,inf} around
  // rep{0,inf}; Ruby's "a++" alone stays possessive. Perl and ICU refuse the nesting outright.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "a*?b+?c??", "rep{0,inf? char{a}} rep{1,inf? char{b}} rep{0,1? char{c}}"},
      {Flavor::kPcre2, "", "a++b*+c?+d{2}+", "rep{1,inf+ char{a}} rep{0,inf+ char{b}} rep{0,1+ char{c}} rep{2,2+ char{d}}"},
      {Flavor::kJava, "", "a++", "rep{1,inf+ char{a}}"},
      {Flavor::kPerl, "", "a?+", "rep{0,1+ char{a}}"},
      // No possessive form: the + is read as the next atom and refused.
      {Flavor::kJavascript, "", "a++", "rep{1,inf char{a}} err{Quantifier with nothing to repeat}"},
      {Flavor::kGo, "", "a*+", "rep{0,inf char{a}} err{Quantifier with nothing to repeat}"},
      {Flavor::kRe2, "", "a++", "rep{1,inf char{a}} err{Quantifier with nothing to repeat}"},
      {Flavor::kDotnet, "", "a++", "err{.NET has no possessive quantifiers like a++; use an atomic group: (?>a+)}"},
      {Flavor::kDotnet, "", "a{2}+", "err{.NET has no possessive quantifiers like a++; use an atomic group: (?>a+)}"},
      {Flavor::kDotnet, "", "a+?", "rep{1,inf? char{a}}"},
      // Rust and Ruby wrap a further quantifier instead.
      {Flavor::kRust, "", "a*+", "rep{1,inf rep{0,inf char{a}}}"},
      {Flavor::kRuby, "", "a**", "rep{0,inf rep{0,inf char{a}}}"},
      {Flavor::kRuby, "", "a{2}+", "rep{1,inf rep{2,2 char{a}}}"},
      {Flavor::kRuby, "", "a++", "rep{1,inf+ char{a}}"},
      {Flavor::kJavascript, "", "a**", "rep{0,inf char{a}} err{Quantifier with nothing to repeat}"},
      {Flavor::kPerl, "", "a**", "err{Nested quantifiers}"},
      {Flavor::kIcu, "", "a*{2}", "err{ICU can’t repeat a repetition: put it in a group, as (?:a*)+}"},
  };
  ExpectTrees(kCases);
}

// How each flavor treats {,n}, spaces inside braces, reversed bounds and Ruby's size limit.
TEST(FamilyReader, BraceQuantifierForms) {
  // "{,2}" means 0 to 2 for PCRE2, Python, Ruby, Perl and Swift, and stays literal text for
  // Javascript, .NET and Go. Rust and Java refuse the "{" and read ",2" as plain text. Python
  // takes "{,}" as 0 to inf where PCRE2 keeps it, and "{}", literal. PCRE2 and Rust allow spaces
  // inside the braces; Python then reads them literally.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "a{,2}", "rep{0,2 char{a}}"},
      {Flavor::kPython, "", "a{,2}", "rep{0,2 char{a}}"},
      {Flavor::kPython, "", "a{,}", "rep{0,inf char{a}}"},
      {Flavor::kRuby, "", "a{,2}", "rep{0,2 char{a}}"},
      {Flavor::kPerl, "", "a{,2}", "rep{0,2 char{a}}"},
      {Flavor::kSwift, "", "a{,2}", "rep{0,2 char{a}}"},
      {Flavor::kJavascript, "", "a{,2}", "lit{a{,2}}"},
      {Flavor::kDotnet, "", "a{,2}", "lit{a{,2}}"},
      {Flavor::kGo, "", "a{,2}", "lit{a{,2}}"},
      {Flavor::kRust, "", "a{,2}", "char{a} err{Rust reads “{” as the start of a quantifier like {2,3}: write \\{ for the brace itself} lit{,2}}"},
      {Flavor::kJava, "", "a{,2}", "char{a} err{Java reads “{” as the start of a quantifier like {2,3}: write \\{ for the brace itself} lit{,2}}"},
      // Spaces inside braces where the flavor allows them.
      {Flavor::kPcre2, "", "a{ 2 , 3 }", "rep{2,3 char{a}}"},
      {Flavor::kRust, "", "a{ 2 }", "rep{2,2 char{a}}"},
      {Flavor::kPython, "", "a{ 2 }", "lit{a{ 2 }}"},
      {Flavor::kJavascript, "", "a{2,}", "rep{2,inf char{a}}"},
      {Flavor::kPcre2, "", "a{}", "lit{a{}}"},
      {Flavor::kPcre2, "", "a{,}", "lit{a{,}}"},
      {Flavor::kSwift, "", "a{3,2}", "err{Range lower bound '3' must be less than or equal to upper bound '2'}"},
      {Flavor::kRuby, "", "a{100001}", "err{too big number for repeat range}"},
      {Flavor::kRuby, "", "a{1,100001}", "err{too big number for repeat range}"},
      {Flavor::kRuby, "", "a{100000}", "rep{100000,100000 char{a}}"},
      // Perl lets min exceed max unless something follows that would need it.
      {Flavor::kPerl, "", "a{3,2}", "rep{3,2 char{a}}"},
      {Flavor::kPerl, "", "a{3,2}?", "err{Quantifier follows nothing}"},
      {Flavor::kPerl, "", "a{3,2}*", "err{Quantifier follows nothing}"},
  };
  // Ruby accepts a bound of 100000 but refuses 100001 in either place. Perl keeps "{3,2}" as
  // rep{3,2} unless a further ? or * follows.
  ExpectTrees(kCases);
}

// A quantifier at the start is refused, but the atom after it is still read, as char{a} in "*a".
TEST(FamilyReader, AtomsThatCantStartATerm) {
  // Without u, Javascript reads "{a}" and "]}" as text; under u or v each stray brace or bracket
  // is refused on its own. Perl refuses "{" after \d, even behind (?i), yet keeps it after a plain
  // character or at the start.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "*a", "err{Quantifier with nothing to repeat} char{a}"},
      {Flavor::kPcre2, "", "{2}a", "err{Quantifier with nothing to repeat} char{a}"},
      {Flavor::kPcre2, "", "{2}+a", "err{Quantifier with nothing to repeat} char{a}"},
      {Flavor::kPython, "", "{,}a", "err{Quantifier with nothing to repeat} char{a}"},
      {Flavor::kPcre2, "", "{,}a", "lit{{,}a}"},
      {Flavor::kJavascript, "", "{2}", "err{Quantifier with nothing to repeat}"},
      {Flavor::kJavascript, "", "{a}", "lit{{a}}"},
      {Flavor::kJavascript, "u", "{a}", "err{Unescaped “{” is not allowed in unicode mode} char{a} err{Unescaped “}” is not allowed in unicode mode}"},
      {Flavor::kJavascript, "v", "]", "err{Unescaped “]” is not allowed in unicode mode}"},
      {Flavor::kJavascript, "", "]}", "lit{]}}"},
      {Flavor::kIcu, "", "a}", "char{a} err{ICU takes “}” only to close a {2,3}: write \\} for the brace itself}"},
      {Flavor::kJava, "", "a}", "lit{a}}"},
      {Flavor::kRust, "", "{", "err{Rust reads “{” as the start of a quantifier like {2,3}: write \\{ for the brace itself}"},
      {Flavor::kPerl, "", "\\d{", "sh{d} err{Unescaped left brace in regex is illegal here}"},
      {Flavor::kPerl, "", "x{", "lit{x{}"},
      {Flavor::kPerl, "", "{", "char{{}"},
      {Flavor::kPerl, "", "(?i)\\d{", "flags{i} sh{d} err{Unescaped left brace in regex is illegal here}"},
      {Flavor::kPcre2, "", ".^$", "dot anchor{start} anchor{end}"},
  };
  ExpectTrees(kCases);
}

// Per flavor, atoms that a quantifier may not follow.
TEST(FamilyReader, WhatCantBeRepeated) {
  // ICU refuses repeating anchors, boundaries, lookarounds and mode switches, yet accepts "^*".
  // Java drops a quantifier after (?i) without a node; the spans table shows flags{i} then
  // covering 0-7. PCRE2 leaves the quantifier after (?i), a comment or (*SKIP) as its own error,
  // but repeats (*ACCEPT).
  constexpr TreeCase kCases[] = {
      {Flavor::kIcu, "", "\\b+", "err{ICU can’t repeat an anchor or boundary}"},
      {Flavor::kIcu, "", "(?=a)*", "err{ICU can’t repeat a lookaround}"},
      {Flavor::kIcu, "", "(?i)+", "err{ICU can’t repeat a mode switch like (?i)}"},
      {Flavor::kIcu, "", "^*", "rep{0,inf anchor{start}}"},
      {Flavor::kJava, "", "(?i){2}a", "flags{i} char{a}"},
      {Flavor::kSwift, "", "^*", "err{Expression is not quantifiable}"},
      {Flavor::kSwift, "", "(?!a)?", "err{Expression is not quantifiable}"},
      {Flavor::kPcre2, "", "(?i)*", "flags{i} err{Quantifier with nothing to repeat}"},
      {Flavor::kPcre2, "", "(?#c)*", "comment{c} err{Quantifier with nothing to repeat}"},
      {Flavor::kPcre2, "", "(*ACCEPT)??", "rep{0,1? verb{ACCEPT}}"},
      {Flavor::kPcre2, "", "(*SKIP)?", "verb{SKIP} err{Quantifier with nothing to repeat}"},
      {Flavor::kPerl, "", "(*ACCEPT)?", "rep{0,1 verb{ACCEPT}}"},
  };
  ExpectTrees(kCases);
}

// Text between \Q and \E is literal, parentheses included, and runs to the end when \E is missing.
TEST(FamilyReader, QuotingWithBackslashQ) {
  // A quantifier after \E repeats only the last quoted character: "\Qa+b\E+" gives lit{a+} and a
  // repeat of b. Swift refuses that quantifier instead. Perl and Javascript read \Q as a plain Q.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "\\Qa+b\\E+", "lit{a+} rep{1,inf char{b}}"},
      {Flavor::kPcre2, "", "\\Q(a|b)", "lit{(a|b)}"},
      {Flavor::kJava, "", "\\Q.\\E.", "char{.} dot"},
      {Flavor::kSwift, "", "\\Qab\\E+", "char{a} err{Quantifier '+' must appear after expression}"},
      // A stray \E: skipped by PCRE2, refused by the flavors that send it on.
      {Flavor::kPcre2, "", "a\\Eb", "lit{ab}"},
      {Flavor::kGo, "", "a\\Eb", "char{a} err{A stray \\E: Go expects it only to end \\Q…} char{b}"},
      {Flavor::kJava, "", "\\E", "err{A stray \\E: Java expects it only to end \\Q…}"},
      {Flavor::kRust, "", "\\Qa\\E", "err{Rust doesn’t support \\Q: escape each character instead} char{a} err{Rust doesn’t support \\E: escape each character instead}"},
      // Perl has no \Q in a pattern (its strings interpolate it away).
      {Flavor::kPerl, "", "\\Qa", "lit{Qa}"},
      {Flavor::kJavascript, "", "\\Qa", "lit{Qa}"},
  };
  ExpectTrees(kCases);
}

// The x flag, or inline (?x), drops spaces and turns "#" up to the newline into a comment node.
TEST(FamilyReader, ExtendedModeSkipsSpaceAndComments) {
  // PCRE2 lets spaces sit between an atom, its quantifier and a lazy "?", while ICU takes "+ ?" as
  // a repeated repetition. U+0085 counts as space for PCRE2 but not for Python. A scoped (?x:…)
  // stops at its ")", so "b c" after it keeps its space. A (?#c) comment vanishes in PCRE2,
  // letting + repeat a, but Java refuses it and repeats the error node. Javascript and Go keep
  // spaces literal under x.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "x", "a b # note\nc", "lit{ab} comment{note} char{c}"},
      {Flavor::kPcre2, "", "a b", "lit{a b}"},
      {Flavor::kPcre2, "x", "a +", "rep{1,inf char{a}}"},
      {Flavor::kPcre2, "x", "a + ?", "rep{1,inf? char{a}}"},
      {Flavor::kIcu, "x", "a+ ?", "err{ICU can’t repeat a repetition: put it in a group, as (?:a*)+}"},
      {Flavor::kPython, "x", "a\u0085b", "lit{a\u0085b}"},
      {Flavor::kPcre2, "x", "a\u0085b", "lit{ab}"},
      {Flavor::kPcre2, "", "(?x)a b", "flags{x} lit{ab}"},
      {Flavor::kPcre2, "", "(?x: a )b c", "modifiers(x){seq{char{a}}} lit{b c}"},
      {Flavor::kPcre2, "", "a(?#c)+", "rep{1,inf char{a}}"},
      {Flavor::kJava, "", "a(?#c)+", "char{a} rep{1,inf err{Java has no (?#…) comments; with the x flag, # starts one to the end of the line}}"},
      {Flavor::kJavascript, "x", "a b", "lit{a b}"},
      {Flavor::kGo, "x", "a b", "lit{a b}"},
  };
  ExpectTrees(kCases);
}

// Error marks land where the error is: these spans are what the editor underlines.
TEST(FamilyReader, ErrorSpans) {
  // A refused construct keeps its full width. .NET's "ab++" error spans 1-4 while a stays 0-1, and
  // PCRE2's "x{2}{3}" marks the second brace at 4-7. A refused condition covers only "(?(0)" or
  // "(?(?a)", so the group's ")" later is unmatched. Swift's error lands on the quantifier at 6-7,
  // after the kept char at 2-3.
  constexpr TreeCase kCases[] = {
      {Flavor::kGo, "", "(?=a)b", "err{Go doesn’t support lookarounds}@0-5 char{b}@5-6@0-6"},
      {Flavor::kPython, "", "a(?i)b", "char{a}@0-1 err{Global flags like (?i) must be at the start of the pattern; use (?i:…) for part of it}@1-5 char{b}@5-6@0-6"},
      {Flavor::kDotnet, "", "ab++", "char{a}@0-1 err{.NET has no possessive quantifiers like a++; use an atomic group: (?>a+)}@1-4@0-4"},
      {Flavor::kPcre2, "", "x{2}{3}", "rep{2,2 char{x}@0-1}@0-4 err{Quantifier with nothing to repeat}@4-7@0-7"},
      {Flavor::kPcre2, "", "(?(0)a)", "err{Reference to a group before the first one}@0-5 char{a}@5-6 err{Unmatched closing parenthesis}@6-7@0-7"},
      {Flavor::kPcre2, "", "(?(?a)b)", "err{Unknown condition in (?(…)…)}@0-6 char{b}@6-7 err{Unmatched closing parenthesis}@7-8@0-8"},
      {Flavor::kGo, "", "\\123\\18", "char{S~character “S” with octal code 123}@0-4 err{Go doesn’t support backreferences like \\1}@4-7@0-7"},
      {Flavor::kSwift, "", "\\Qab\\E+", "char{a}@2-3 err{Quantifier '+' must appear after expression}@6-7@0-7"},
      {Flavor::kIcu, "", "\\b+?", "err{ICU can’t repeat an anchor or boundary}@0-4@0-4"},
      {Flavor::kPerl, "", "\\N{EM DASH}x", "err{Quilvex’s Perl can’t look up characters by name: write \\N{U+hhhh}}@0-11 char{x}@11-12@0-12"},
      {Flavor::kJava, "", "(?i){2}a", "flags{i}@0-7 char{a}@7-8@0-8"},
  };
  ExpectTrees(kCases, /*spans=*/true);
}

}  // namespace
}  // namespace qx::tree
