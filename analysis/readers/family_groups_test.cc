// Groups and everything else that starts with `(`: kinds, names, mode
// switches, verbs, callouts, recursion, conditions, and each flavor's
// refusals.

#include <gtest/gtest.h>

#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Each case gives a flavor, a flag row (empty in every case here), a pattern and the expected
// tree. The spelled-out openings (*pla:…), (*negative_lookbehind:…), (*atomic:…) and (*sr:…) give
// the same kinds as their symbolic forms. Named groups still take the next capture number, so
// (?<n>a)(?P<m>b)(?'o'c) number 1, 2 and 3.
TEST(FamilyGroups, Kinds) {
  // In the .NET case, (?<-b>z) balances without capturing, so it gets no number and (?'c-1'w)
  // becomes #3. In the last case "(*" is no verb, so it opens capture #1 and its * is a bare
  // quantifier.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "(?:a)(?>b)(?=c)(?!d)(?<=e)(?<!f)",
       "noncapture{seq{char{a}}} atomic{seq{char{b}}} lookahead{seq{char{c}}} "
       "negLookahead{seq{char{d}}} lookbehind{seq{char{e}}} negLookbehind{seq{char{f}}}"},
      {Flavor::kPcre2, "", "(?<n>a)(?P<m>b)(?'o'c)",
       "named#1<n>{seq{char{a}}} named#2<m>{seq{char{b}}} named#3<o>{seq{char{c}}}"},
      {Flavor::kPcre2, "", "(?*a)(?<*b)", "lookahead{seq{char{a}}} lookbehind{seq{char{b}}}"},
      {Flavor::kPcre2, "", "(*pla:a)(*negative_lookbehind:b)(*atomic:c)(*sr:d)",
       "lookahead{seq{char{a}}} negLookbehind{seq{char{b}}} atomic{seq{char{c}}} "
       "scriptRun{seq{char{d}}}"},
      {Flavor::kPcre2, "", "(?i-s:a)", "modifiers(i-s){seq{char{a}}}"},
      {Flavor::kPcre2, "", "(?^x:a)", "modifiers(^x){seq{char{a}}}"},
      {Flavor::kRuby, "", "(?~abc)", "absent{seq{lit{abc}}}"},
      {Flavor::kDotnet, "", "(?<a>x)(?<b-a>y)(?<-b>z)(?'c-1'w)",
       "named#1<a>{seq{char{x}}} balancing#2<b>-a{seq{char{y}}} balancing-b{seq{char{z}}} "
       "balancing#3<c>-1{seq{char{w}}}"},
      {Flavor::kJavascript, "", "(?<n>a)(?i:b)(?-m:c)",
       "named#1<n>{seq{char{a}}} modifiers(i){seq{char{b}}} modifiers(-m){seq{char{c}}}"},
      // The * of a capture that isn't a verb is the body's first atom.
      {Flavor::kPcre2, "", "(*", "capture#1!{seq{err{Quantifier with nothing to repeat}}}"},
  };
  // Group numbers restart at 1 in every case, so no case depends on the patterns read before it.
  ExpectTrees(kCases);
}

// PCRE2 refuses a name that starts with a digit and a missing name, but it takes non-ASCII
// letters; JavaScript takes "1a". Java and ICU refuse "_" with the same sentence apart from the
// flavor name.
TEST(FamilyGroups, Names) {
  // A repeated name in Python or Go turns only the second group into an error, and the first keeps
  // #1. In the .NET balancing form the part after "-" must name or number an existing group, and
  // "1b" does neither.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "(?<1a>x)", "err{“1a” isn’t a valid group name: use letters, digits and _, not starting with a digit}"},
      {Flavor::kPcre2, "", "(?<>x)", "err{Group name missing}"},
      {Flavor::kPcre2, "", "(?<名前>x)", "named#1<名前>{seq{char{x}}}"},
      {Flavor::kJavascript, "", "(?<1a>x)", "named#1<1a>{seq{char{x}}}"},
      {Flavor::kJava, "", "(?<a_b>x)", "err{“a_b” isn’t a name Java takes: letters and digits, starting with a letter}"},
      {Flavor::kIcu, "", "(?<a_b>x)", "err{“a_b” isn’t a name ICU takes: letters and digits, starting with a letter}"},
      {Flavor::kPython, "", "(?P<a>x)(?P<a>y)", "named#1<a>{seq{char{x}}} err{The name “a” is already used by another group}"},
      {Flavor::kGo, "", "(?P<a>x)(?<a>y)", "named#1<a>{seq{char{x}}} err{The name “a” is already used by another group}"},
      // PCRE2 leaves duplicate names to the engine (the J flag decides).
      {Flavor::kPcre2, "", "(?<a>x)(?<a>y)", "named#1<a>{seq{char{x}}} named#2<a>{seq{char{y}}}"},
      {Flavor::kDotnet, "", "(?<a-1b>x)", "err{“1b” isn’t a group to balance against}"},
  };
  // The Java and ICU messages differ only in their flavor name, since the ICU pass rewrites the
  // word "Java" in error texts.
  ExpectTrees(kCases);
}

// Unknown letters produce a message that lists them, then the flavor's whole letter set. For
// example, .NET (?qz) gives "q, z flags" (plural for two letters) followed by "i m n s x". PCRE2's
// u has a message of its own that points to the flag row.
TEST(FamilyGroups, ModeSwitches) {
  // JavaScript refuses (?i) even though i is one of its letters, because its modes only wrap a
  // part. Python takes a global flag only at the start, and a (?#…) comment before it doesn't
  // count as text.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "(?i)a(?-i)b", "flags{i} char{a} flags{-i} char{b}"},
      {Flavor::kPcre2, "", "(?aP)(?J)(?U)", "flags{aP} flags{J} flags{U}"},
      {Flavor::kPcre2, "", "(?u)", "err{PCRE2 has no inline u flag: turn on u in the flag row instead (it’s PHP’s /u modifier)}"},
      {Flavor::kPcre2, "", "(?iq)", "err{PCRE2 has no inline q flag; its inline flags are i m n s x J U a}"},
      {Flavor::kGo, "", "(?qz)", "err{Go only knows the modes i, m, s and U}"},
      {Flavor::kRe2, "", "(?i)a", "flags{i} char{a}"},
      {Flavor::kRust, "", "(?q)", "err{Rust only knows the modes i, m, s, U, u, x and R}"},
      {Flavor::kDotnet, "", "(?qz)", "err{.NET has no inline q, z flags; its inline flags are i m n s x}"},
      {Flavor::kJava, "", "(?a)", "err{Java has no inline a flag; its inline flags are i d m s u x U}"},
      {Flavor::kIcu, "", "(?a)", "err{ICU has no inline a flag; its inline flags are d i m s u w x}"},
      {Flavor::kSwift, "", "(?q)", "err{Swift has no inline q flag; its inline flags are i m n s x U D P S W}"},
      {Flavor::kJavascript, "", "(?i)", "err{JavaScript sets flags only around a part, as in (?i:…), not from here on}"},
      {Flavor::kJavascript, "", "(?x:a)", "err{JavaScript has no inline x flag; its inline flags are i m s}"},
      {Flavor::kPython, "", "(?i)a", "flags{i} char{a}"},
      {Flavor::kPython, "", "(?#c)(?i)a", "comment{c} flags{i} char{a}"},
      {Flavor::kPython, "", "a(?i)b", "char{a} err{Global flags like (?i) must be at the start of the pattern; use (?i:…) for part of it} char{b}"},
      {Flavor::kPython, "", "(?i-s:a)", "modifiers(i-s){seq{char{a}}}"},
      {Flavor::kPython, "", "(?q)", "err{Unknown extension: Python doesn’t know this (? group}"},
      // A ^ where the flavor allows none: an error over the group.
      {Flavor::kDotnet, "", "(?^i)", "err{.NET has no (?^…): turn modes off with -, as in (?-i)}"},
      {Flavor::kRuby, "", "(?-a)", "err{Ruby can’t turn a off inline}"},
      // A lone - turns nothing off: these engines take it, Swift wants a letter.
      {Flavor::kPcre2, "", "(?-)a", "flags{-} char{a}"},
      {Flavor::kPerl, "", "(?-:a)", "modifiers(-){seq{char{a}}}"},
      {Flavor::kRuby, "", "(?-)a", "flags{-} char{a}"},
      {Flavor::kDotnet, "", "(?-:a)", "modifiers(-){seq{char{a}}}"},
      {Flavor::kJava, "", "(?-)a", "flags{-} char{a}"},
      {Flavor::kIcu, "", "(?-:a)", "modifiers(-){seq{char{a}}}"},
      {Flavor::kSwift, "", "(?-)", "err{Swift needs a mode letter after the “-”}"},
      {Flavor::kPython, "", "(?-L:a)", "err{Unknown extension: Python doesn’t know this (? group}"},
      // Modes last to the end of their group.
      {Flavor::kPcre2, "", "((?x)a b)c d", "capture#1{seq{flags{x} lit{ab}}} lit{c d}"},
      {Flavor::kPcre2, "", "(?n)(a)", "flags{n} noncapture{seq{char{a}}}"},
      {Flavor::kPcre2, "n", "(?^)(a)", "flags{^} capture#1{seq{char{a}}}"},
  };
  // The last three cases show scope. Inside the capture, (?x) reads "a b" as lit{ab}, but after
  // the ")" the space in "c d" is kept. (?n) makes (a) non-capturing, and with n set in the flag
  // row, (?^) clears n, so (a) captures again.
  ExpectTrees(kCases);
}

// Perl's mode refusals follow its own rules. In (?ad), a sets the character set and d then
// conflicts with it. A third a is too many. A second u is a repeat of a character-set letter, but
// ii and xx pass.
TEST(FamilyGroups, PerlModeRefusals) {
  // The J and C cases show what follows an unknown opening: only "(?J" or "(?C" becomes the error.
  // The rest is read as text, so "a" is a character and the ")" is unmatched.
  constexpr TreeCase kCases[] = {
      {Flavor::kPerl, "", "(?^-i)", "err{Sequence (?^-...) not recognized}"},
      {Flavor::kPerl, "", "(?-a)", "err{Regexp modifier \"a\" may not appear after the \"-\"}"},
      {Flavor::kPerl, "", "(?ad)", "err{Regexp modifiers \"a\" and \"d\" are mutually exclusive}"},
      {Flavor::kPerl, "", "(?aaa)", "err{Regexp modifier \"a\" may appear a maximum of twice}"},
      {Flavor::kPerl, "", "(?aa)", "flags{aa}"},
      {Flavor::kPerl, "", "(?uu)", "err{Regexp modifier \"u\" may not appear twice}"},
      // Perl lets the other letters repeat ((?xx) even means more).
      {Flavor::kPerl, "", "(?ii)(?xx:a)", "flags{ii} modifiers(xx){seq{char{a}}}"},
      // A ^ alone is a mode text of its own.
      {Flavor::kPerl, "", "(?^:a)", "modifiers(^){seq{char{a}}}"},
      {Flavor::kPcre2, "i", "(?^:a)", "modifiers(^){seq{char{a}}}"},
      {Flavor::kPerl, "", "(?)(?-)(?i-)", "flags{} flags{-} flags{i-}"},
      {Flavor::kPerl, "", "(?Ja)", "err{Sequence (?J...) not recognized} char{a} err{Unmatched closing parenthesis}"},
      {Flavor::kPerl, "", "(?C1)", "err{Sequence (?C...) not recognized} char{1} err{Unmatched closing parenthesis}"},
      {Flavor::kPerl, "", "(*UTF)", "err{Unknown '(*...)' construct 'UTF'}"},
      {Flavor::kPerl, "", "(*LIMIT_MATCH=5)", "err{Unknown '(*...)' construct 'LIMIT_MATCH'}"},
      {Flavor::kPerl, "", "(*)", "err{Unknown verb pattern ''}"},
      {Flavor::kPerl, "", "(*MARK)", "err{Verb pattern 'MARK' has a mandatory argument}"},
      {Flavor::kPerl, "", "(*:)", "err{Verb pattern '' has a mandatory argument}"},
      {Flavor::kPerl, "", "(*MARK:x)(*SKIP)", "verb{MARK:x} verb{SKIP}"},
  };
  // The (*…) cases: UTF and LIMIT_MATCH are constructs Perl doesn't know, MARK without a name and
  // the empty (*:) both lack the argument they need, and (*MARK:x)(*SKIP) passes.
  ExpectTrees(kCases);
}

// PCRE2 start settings such as (*UTF) must come first. Short verb names are shown in full: (*F)
// becomes FAIL and (*:m) becomes MARK:m. An unknown verb with a colon is refused up to the colon,
// and the rest is read as text.
TEST(FamilyGroups, VerbsSettingsCommentsCallouts) {
  // A comment's text is trimmed of surrounding spaces, and a callout keeps its argument exactly as
  // written: a number, a doubled-quote string or a braced text.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "(*UTF)(*LIMIT_MATCH=10)a", "verb{UTF} verb{LIMIT_MATCH=10} char{a}"},
      {Flavor::kPcre2, "", "a(*UTF)", "char{a} err{(*UTF) works only at the very start of the pattern}"},
      {Flavor::kPcre2, "", "(*F)(*:m)(*THEN:x)", "verb{FAIL} verb{MARK:m} verb{THEN:x}"},
      {Flavor::kPcre2, "", "(*NOPE)", "err{Unknown verb (*NOPE)}"},
      {Flavor::kPcre2, "", "(*nope:x)", "err{Unknown verb (*nope:…} char{x} err{Unmatched closing parenthesis}"},
      {Flavor::kPcre2, "", "(?#  a note )x", "comment{a note} char{x}"},
      {Flavor::kPcre2, "", "(?#open", "err{Missing “)” to close this comment}"},
      {Flavor::kPcre2, "", "(?C)(?C12)(?C\"a\"\"b\")(?C{x})",
       "callout{} callout{12} callout{\"a\"\"b\"} callout{{x}}"},
      {Flavor::kJava, "", "(*ACCEPT)", "err{Java doesn’t support (*…) verbs}"},
      {Flavor::kRuby, "", "(*ACCEPT)", "capture#1{seq{err{Quantifier with nothing to repeat} lit{ACCEPT}}}"},
  };
  // Ruby has no verbs, so "(*ACCEPT)" is a capture whose body starts with a quantifier that has
  // nothing to repeat, followed by the literal ACCEPT.
  ExpectTrees(kCases);
}

// (?R) calls group 0. Relative calls count from the call: after group 1, (?-1) names group 1 and
// (?+1) names the next group to open, #2. (?-1) with no group before it is refused.
TEST(FamilyGroups, RecursionAndNamedReferences) {
  // (?&n) and (?P>n) are calls, while (?P=n) is a backreference. .NET and Python refuse calls, and
  // Go refuses backreferences.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "(a)(?R)(?1)(?-1)(?+1)(b)",
       "capture#1{seq{char{a}}} recurse{0} recurse{1} recurse{1} recurse{2} capture#2{seq{char{b}}}"},
      {Flavor::kPcre2, "", "(?-1)", "err{Reference to a group before the first one}"},
      {Flavor::kPcre2, "", "(?&n)(?P>n)(?P=n)", "recurse{<n>} recurse{<n>} backref{<n>}"},
      {Flavor::kDotnet, "", "(?R)", "err{.NET doesn’t support recursion}"},
      {Flavor::kPython, "", "(?P>n)", "err{Python doesn’t support recursion}"},
      {Flavor::kGo, "", "(?P=n)", "err{Go doesn’t support backreferences}"},
  };
  ExpectTrees(kCases);
}

// A condition can test a group by number, by relative number ((?(+1)…) resolves to group 1, which
// opens after it) or by name in three spellings. It can also test recursion, DEFINE, VERSION or an
// assertion.
TEST(FamilyGroups, Conditions) {
  // A third alternative in a conditional becomes an error in place, and the first two branches
  // stay. An unreadable condition is refused up to its "(", and the rest is read as text.
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "(a)(?(1)b|c)", "capture#1{seq{char{a}}} conditional[group#1]{alt{seq{char{b}}|seq{char{c}}}}"},
      {Flavor::kPcre2, "", "(?(+1)b)(a)", "conditional[group#1]{seq{char{b}}} capture#1{seq{char{a}}}"},
      {Flavor::kPcre2, "", "(?(<n>)b)(?('n')c)(?(n)d)",
       "conditional[group<n>]{seq{char{b}}} conditional[group<n>]{seq{char{c}}} conditional[group<n>]{seq{char{d}}}"},
      {Flavor::kPcre2, "", "(?(R)a)(?(R2)b)(?(R&n)c)",
       "conditional[recursion]{seq{char{a}}} conditional[recursion#2]{seq{char{b}}} conditional[recursion<n>]{seq{char{c}}}"},
      {Flavor::kPcre2, "", "(?(DEFINE)(?<d>x))(?(VERSION>=10.4)y)",
       "conditional[define]{seq{named#1<d>{seq{char{x}}}}} conditional[version>=10.4]{seq{char{y}}}"},
      {Flavor::kPcre2, "", "(?(?<!a)b|c)", "conditional[assert:negLookbehind{seq{char{a}}}]{alt{seq{char{b}}|seq{char{c}}}}"},
      {Flavor::kPcre2, "", "(?(*pla:a)b)", "conditional[assert:lookahead{seq{char{a}}}]{seq{char{b}}}"},
      {Flavor::kPcre2, "", "(?(1)a|b|c|d)", "conditional[group#1]{alt{seq{char{a}}|seq{char{b}}|err{A conditional group has at most two alternatives: yes|no}}}"},
      {Flavor::kPcre2, "", "(?(0)a)", "err{Reference to a group before the first one} char{a} err{Unmatched closing parenthesis}"},
      {Flavor::kPcre2, "", "(?(?a)b)", "err{Unknown condition in (?(…)…)} char{b} err{Unmatched closing parenthesis}"},
      {Flavor::kPerl, "", "(?(+1)a)", "err{Unknown switch condition (?(...))} char{a} err{Unmatched closing parenthesis}"},
      {Flavor::kPerl, "", "(?(n)a)", "err{Unknown switch condition (?(...))} char{a} err{Unmatched closing parenthesis}"},
      {Flavor::kPerl, "", "(?(DEFINE)a|b)", "conditional[define]{alt{seq{char{a}}|err{(?(DEFINE)....) does not allow branches}}}"},
      {Flavor::kPython, "", "(a)(?(1)b)", "capture#1{seq{char{a}}} conditional[group#1]{seq{char{b}}}"},
      {Flavor::kPython, "", "(?(?=a)b)", "err{Python’s conditionals test a group number or name only}"},
      {Flavor::kJava, "", "(?(1)a)", "err{Java doesn’t support conditionals}"},
      {Flavor::kRe2, "", "(?(1)a)", "err{RE2 doesn’t support conditionals}"},
  };
  // Perl refuses relative and bare-name conditions, and refuses a branch after DEFINE. Python
  // tests only groups, and Java and RE2 have no conditionals.
  ExpectTrees(kCases);
}

// A refused opening becomes one error over the whole group, and each refusal in a pattern gets its
// own error. A refused group still counts the captures inside it, so in "(?=(a))(b)" the (b) is
// #2.
TEST(FamilyGroups, RefusedOpenings) {
  // Swift uses the one form "… is not currently supported" for every construct it lacks, and it
  // refuses (*napla:…) with its lookbehind message.
  constexpr TreeCase kCases[] = {
      {Flavor::kGo, "", "(?=a)", "err{Go doesn’t support lookarounds}"},
      {Flavor::kRust, "", "(?<!a)", "err{Rust doesn’t support lookarounds (look-ahead and look-behind): it never backtracks}"},
      {Flavor::kRust, "", "(?#c)", "err{Rust doesn’t support (?#…) comments; with the x flag, # starts one}"},
      {Flavor::kGo, "", "(?#c)", "err{Go doesn’t support comments in patterns}"},
      {Flavor::kRe2, "", "(?>a)(?|b)", "err{RE2 doesn’t support atomic groups} err{RE2 doesn’t support branch reset groups}"},
      {Flavor::kGo, "", "(?'n'a)", "err{Go names groups as (?P<name>…) or (?<name>…)}"},
      {Flavor::kGo, "", "(*FAIL)(?C1)", "err{Go doesn’t support (*…) verbs} err{Go doesn’t support callouts}"},
      {Flavor::kGo, "", "(?P<n>a)(?<m>b)(?i:c)", "named#1<n>{seq{char{a}}} named#2<m>{seq{char{b}}} modifiers(i){seq{char{c}}}"},
      // A refused group still numbers the groups inside it.
      {Flavor::kGo, "", "(?=(a))(b)", "err{Go doesn’t support lookarounds} capture#2{seq{char{b}}}"},
      {Flavor::kPython, "", "(?|a)", "err{Python doesn’t support branch reset groups}"},
      {Flavor::kPython, "", "(?<n>a)", "err{Python names groups as (?P<name>…)}"},
      {Flavor::kPython, "", "(*FAIL)", "err{Python doesn’t support (*…) verbs}"},
      {Flavor::kPython, "", "(?<=a)(?>b)", "lookbehind{seq{char{a}}} atomic{seq{char{b}}}"},
      {Flavor::kDotnet, "", "(?P<n>a)", "err{.NET names groups as (?<name>…) or (?'name'…), and refers to them as \\k<name>}"},
      {Flavor::kDotnet, "", "(?|a)(*F)(?C1)(?*a)", "err{.NET doesn’t support branch reset groups} err{.NET doesn’t support (*…) verbs} err{.NET doesn’t support callouts} err{.NET doesn’t support non-atomic lookarounds}"},
      {Flavor::kJava, "", "(?'n'a)(?#c)(?|a)(?1)", "err{Java names groups as (?<name>…), and refers to them as \\k<name>} err{Java has no (?#…) comments; with the x flag, # starts one to the end of the line} err{Java doesn’t support branch reset groups} err{Java doesn’t support recursion}"},
      {Flavor::kIcu, "", "(?#c)(?|a)", "comment{c} err{ICU doesn’t support branch reset groups}"},
      {Flavor::kSwift, "", "(?<=a)", "err{Lookbehind is not currently supported}"},
      {Flavor::kSwift, "", "(*napla:a)", "err{Lookbehind is not currently supported}"},
      {Flavor::kSwift, "", "(?*a)(?|b)(?(1)c)", "err{Non-atomic lookahead is not currently supported} err{Branch reset group is not currently supported} err{Conditional is not currently supported}"},
      {Flavor::kSwift, "", "(?R)(?C)(*sr:a)(?~a)", "err{Subpattern is not currently supported} err{Callout is not currently supported} err{Script run is not currently supported} err{Absent function is not currently supported}"},
      {Flavor::kSwift, "", "(?<a-b>x)(*ACCEPT)", "err{Balanced capture is not currently supported} err{Backtracking directive is not currently supported}"},
      {Flavor::kSwift, "", "(?J)(?w:a)(?X)(?u)(?b)", "err{Duplicate group naming is not currently supported} err{Unicode word boundary mode is not currently supported} err{Grapheme semantic mode is not currently supported} err{Unicode scalar semantic mode is not currently supported} err{Byte semantic mode is not currently supported}"},
      {Flavor::kRuby, "", "(?|a)", "alt{seq{err{Unknown group type}}|seq{char{a} err{Unmatched closing parenthesis}}}"},
  };
  // Ruby has no branch reset, so "(?|" is an error followed by a top-level alternation, and the
  // ")" after "a" is unmatched.
  ExpectTrees(kCases);
}

}  // namespace
}  // namespace qx::tree
