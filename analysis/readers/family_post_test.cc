// The checks that need the whole tree: Perl's and Ruby's references and
// lookbehinds, Swift's references, and ICU's wording.

#include <gtest/gtest.h>

#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Each case gives a flavor, the flags, the pattern and the expected tree in printed form. Relative
// references count from the reference: after (a), \g{-1} is group 1 and \g{-2} names no group,
// while \g{+1} counts forward to a group not yet read. A \K inside a lookahead or a (*atomic:…) is
// refused, while one inside (?>…) stays a keep anchor.
TEST(FamilyPost, PerlReferences) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPerl, "", "(a)\\g{-2}", "capture#1{seq{char{a}}} err{Reference to nonexistent or unclosed group}"},
      {Flavor::kPerl, "", "(a)\\g{-1}", "capture#1{seq{char{a}}} backref{1}"},
      {Flavor::kPerl, "", "\\g{+1}(a)", "backref{1} capture#1{seq{char{a}}}"},
      {Flavor::kPerl, "", "\\g{+2}(a)", "err{Reference to nonexistent group} capture#1{seq{char{a}}}"},
      {Flavor::kPerl, "", "(?-1)(a)(?+1)", "err{Reference to nonexistent group} capture#1{seq{char{a}}} err{Reference to nonexistent group}"},
      {Flavor::kPerl, "", "(a)(?-1)", "capture#1{seq{char{a}}} recurse{1}"},
      {Flavor::kPerl, "", "(a)\\2", "capture#1{seq{char{a}}} err{Reference to nonexistent group}"},
      {Flavor::kPerl, "", "(?<n>a)\\k<n>\\k<m>", "named#1<n>{seq{char{a}}} backref{<n>} err{Reference to nonexistent named group}"},
      {Flavor::kPerl, "", "(?(<m>)a)", "err{Reference to nonexistent named group}"},
      {Flavor::kPerl, "", "(?=a\\K)\\K", "lookahead{seq{char{a} err{\\K not permitted in lookahead/lookbehind}}} anchor{keep}"},
      {Flavor::kPerl, "", "(*atomic:\\K)(?>\\K)", "atomic{seq{err{\\K not permitted in lookahead/lookbehind}}} atomic{seq{anchor{keep}}}"},
  };
  ExpectTrees(kCases);
}

// The limit is 255 characters, so a{255} passes and a{256} fails. An unbounded piece such as a+
// fails, and so does a backreference. The \R branch fails because \R may match two characters (128
// × 2 = 256). A lookahead inside the lookbehind adds no length.
TEST(FamilyPost, PerlLookbehindLength) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPerl, "", "(?<=a+)", "err{Lookbehind longer than 255 not implemented}"},
      {Flavor::kPerl, "", "(?<=a{255})", "lookbehind{seq{rep{255,255 char{a}}}}"},
      {Flavor::kPerl, "", "(?<=a{256})", "err{Lookbehind longer than 255 not implemented}"},
      {Flavor::kPerl, "", "(?<=ab{127}|\\R{128})", "err{Lookbehind longer than 255 not implemented}"},
      {Flavor::kPerl, "", "(?<=(a)\\1)", "err{Lookbehind longer than 255 not implemented}"},
      {Flavor::kPerl, "", "(?<!(?=x+)a)", "negLookbehind{seq{lookahead{seq{rep{1,inf char{x}}}} char{a}}}"},
      // A call measures the group it calls; a call into itself is unbounded.
      {Flavor::kPerl, "", "(a{200})(?<=(?1)b)", "capture#1{seq{rep{200,200 char{a}}}} lookbehind{seq{recurse{1} char{b}}}"},
      {Flavor::kPerl, "", "(a{200})(?<=(?1)(?1))", "capture#1{seq{rep{200,200 char{a}}}} err{Lookbehind longer than 255 not implemented}"},
      {Flavor::kPerl, "", "(?<=(a(?1)))", "err{Lookbehind longer than 255 not implemented}"},
  };
  ExpectTrees(kCases);
}

// Once a named group exists, numbered references and numbered conditions are refused, though \g<0>
// for the whole pattern is still allowed. \k<a> before its group is an error, while the call \g<a>
// may point forward. A call to a name defined twice is refused.
TEST(FamilyPost, RubyReferences) {
  constexpr TreeCase kCases[] = {
      {Flavor::kRuby, "", "(?<a>x)\\1", "named#1<a>{seq{char{x}}} err{numbered backref/call is not allowed. (use name)}"},
      {Flavor::kRuby, "", "(?<a>x)\\g<0>", "named#1<a>{seq{char{x}}} recurse{0}"},
      {Flavor::kRuby, "", "(x)\\2", "capture#1{seq{char{x}}} err{invalid backref number/name}"},
      {Flavor::kRuby, "", "\\k<a>(?<a>x)", "err{undefined name <a> reference} named#1<a>{seq{char{x}}}"},
      {Flavor::kRuby, "", "\\g<a>(?<a>x)", "recurse{<a>} named#1<a>{seq{char{x}}}"},
      {Flavor::kRuby, "", "(?<a>x)(?<a>y)\\g<a>", "named#1<a>{seq{char{x}}} named#2<a>{seq{char{y}}} err{multiplex definition name <a> call}"},
      {Flavor::kRuby, "", "(?<a>x)(?(1)y)", "named#1<a>{seq{char{x}}} err{numbered backref/call is not allowed. (use name)}"},
      {Flavor::kRuby, "", "(?(<a>)y)(?<a>x)", "err{undefined name <a> reference} named#1<a>{seq{char{x}}}"},
      {Flavor::kRuby, "", "(x)(?(2)y)", "capture#1{seq{char{x}}} err{invalid backref number/name}"},
  };
  ExpectTrees(kCases);
}

// The branches of a lookbehind may differ in length, but an unbounded piece is refused, as is a
// capture directly under it; a capture nested in (?:…) is kept. Under case folding, from flag i or
// an earlier (?i:…), a shorthand beside other text is refused, and so is ß beside another
// character, while ß alone passes. (?i) at the start of the first branch is refused, but in a
// later branch it is kept.
TEST(FamilyPost, RubyLookbehinds) {
  constexpr TreeCase kCases[] = {
      {Flavor::kRuby, "", "(?<=a|bc)", "lookbehind{alt{seq{char{a}}|seq{lit{bc}}}}"},
      {Flavor::kRuby, "", "(?<=(?i)a|bc)", "err{invalid pattern in look-behind}"},
      {Flavor::kRuby, "", "(?<=a|(?i)b)", "lookbehind{alt{seq{char{a}}|seq{flags{i} char{b}}}}"},
      {Flavor::kRuby, "", "(?<=a+)", "err{invalid pattern in look-behind}"},
      {Flavor::kRuby, "", "(?<!(a))", "err{invalid pattern in look-behind}"},
      {Flavor::kRuby, "", "(?<=(?:(a)))", "lookbehind{seq{noncapture{seq{capture#1{seq{char{a}}}}}}}"},
      {Flavor::kRuby, "i", "(?<=ab)", "lookbehind{seq{lit{ab}}}"},
      {Flavor::kRuby, "i", "(?<=a\\S)", "err{invalid pattern in look-behind}"},
      {Flavor::kRuby, "i", "(?<=ß)", "lookbehind{seq{char{U+00DF}}}"},
      {Flavor::kRuby, "i", "(?<=aß)", "err{invalid pattern in look-behind}"},
      {Flavor::kRuby, "", "(?<=a\\S)", "lookbehind{seq{char{a} sh{S}}}"},
      {Flavor::kRuby, "", "(?i:x)(?<=a\\S)", "modifiers(i){seq{char{x}}} err{invalid pattern in look-behind}"},
  };
  ExpectTrees(kCases);
}

// Swift's messages name the missing group, by name for \k<x> and by number for \2. \k<1> is a
// numbered reference.
TEST(FamilyPost, SwiftReferences) {
  constexpr TreeCase kCases[] = {
      {Flavor::kSwift, "", "\\k<x>", "err{No capture named 'x'}"},
      {Flavor::kSwift, "", "(x)\\k<1>", "capture#1{seq{char{x}}} backref{1}"},
      {Flavor::kSwift, "", "(x)\\2", "capture#1{seq{char{x}}} err{No capture numbered 2}"},
      {Flavor::kSwift, "", "(?<x>a)\\k<x>", "named#1<x>{seq{char{a}}} backref{<x>}"},
  };
  ExpectTrees(kCases);
}

TEST(FamilyPost, IcuRewordsJavasMessages) {
  constexpr TreeCase kCases[] = {
      {Flavor::kIcu, "", "(?(1)a)", "err{ICU doesn’t support conditionals}"},
      {Flavor::kIcu, "", "[\\u12]", "cls{err{ICU wants four hex digits after \\u, like \\u00e9} char{1} char{2}}"},
      {Flavor::kJava, "", "(?(1)a)", "err{Java doesn’t support conditionals}"},
  };
  ExpectTrees(kCases);
}

}  // namespace
}  // namespace qx::tree
