// Bracket expressions: leading ], POSIX classes, ranges, set operations, and
// the flavors that read them differently.

#include <gtest/gtest.h>

#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Each case gives a flavor, its flags, a pattern and the expected tree text. In JavaScript a ]
// right after [ or [^ closes the class at once, so "[]a]" is an empty class followed by the
// literal "a]". PCRE2 instead takes that first ] as a member, and Swift refuses an empty class
// outright.
TEST(FamilyClasses, OpeningAndClosing) {
  constexpr TreeCase kCases[] = {
      {Flavor::kJavascript, "", "[]", "cls{}"},
      {Flavor::kJavascript, "", "[^]", "cls^{}"},
      {Flavor::kJavascript, "", "[]a]", "cls{} lit{a]}"},
      {Flavor::kPcre2, "", "[]abc]", "cls{char{]} char{a} char{b} char{c}}"},
      {Flavor::kPcre2, "", "[^]a]", "cls^{char{]} char{a}}"},
      {Flavor::kSwift, "", "[]", "cls{err{Expected custom character class members}}"},
      {Flavor::kPcre2, "", "[a", "cls!{char{a}}"},
      {Flavor::kPcre2, "", "[\\]]", "cls{char{]}}"},
  };
  ExpectTrees(kCases);
  // With spans on, nodes also print @start-end offsets, end excluded. In "[^a-c]" the range sits
  // at 2-5 (the a, - and c) and the class at 0-6. In "x[ab" the class that is never closed still
  // runs 1-4, to the end of the pattern.
  constexpr TreeCase kSpans[] = {
      {Flavor::kPcre2, "", "[^a-c]", "cls^{range{a-c}@2-5}@0-6@0-6"},
      {Flavor::kPcre2, "", "x[ab", "char{x}@0-1 cls!{char{a}@2-3 char{b}@3-4}@1-4@0-4"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// PCRE2 knows [:alpha:] and its negated form [:^digit:] inside a class, and it reports an unknown
// name. Python and JavaScript read [[:alpha:]] as a class of the characters up to the first ],
// each kept even when repeated, followed by a literal ]. Swift also accepts a bare [:alpha:] as a
// class, and it reads an unknown name such as Greek as a property.
TEST(FamilyClasses, PosixClasses) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "[[:alpha:][:^digit:]]", "cls{posix{alpha} posix{^digit}}"},
      {Flavor::kPcre2, "", "[[:nope:]]", "cls{err{Unknown POSIX class [:nope:]}}"},
      {Flavor::kRuby, "", "[[:alpha:]]", "cls{posix{alpha}}"},
      {Flavor::kPython, "", "[[:alpha:]]", "cls{char{[} char{:} char{a} char{l} char{p} char{h} char{a} char{:}} char{]}"},
      {Flavor::kJavascript, "", "[[:alpha:]]", "cls{char{[} char{:} char{a} char{l} char{p} char{h} char{a} char{:}} char{]}"},
      // Java and ICU nest [:alpha:] as a class of its own characters.
      {Flavor::kJava, "", "[[:alpha:]]", "cls{cls{char{:} char{a} char{l} char{p} char{h} char{a} char{:}}}"},
      {Flavor::kPcre2, "", "[:alpha:]", "err{POSIX classes like [:alpha:] work only inside a class: [[:alpha:]]}"},
      {Flavor::kSwift, "", "[:alpha:]", "cls{posix{alpha}}"},
      {Flavor::kSwift, "", "[:^Greek:]", "cls{prop{^Greek}}"},
      {Flavor::kSwift, "", "[[:alpha:]-z]", "cls{err{Invalid bound for character class range}}"},
  };
  ExpectTrees(kCases);
}

// A - at either end of a class is literal, and a - before a POSIX class or \d is literal rather
// than a range. Hex escapes at a range's ends print as characters: \x41-\x43 is range{A-C}.
TEST(FamilyClasses, Ranges) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "[a-z0-9_-]", "cls{range{a-z} range{0-9} char{_} char{-}}"},
      {Flavor::kPcre2, "", "[-a]", "cls{char{-} char{a}}"},
      {Flavor::kPerl, "", "[^-[:alpha:]]", "cls^{char{-} posix{alpha}}"},
      {Flavor::kPerl, "", "[z-[:alpha:]]", "cls{char{z} char{-} posix{alpha}}"},
      {Flavor::kPcre2, "", "[a-\\d]", "cls{char{a} char{-} sh{d}}"},
      {Flavor::kPcre2, "", "[\\x41-\\x43]", "cls{range{A-C}}"},
      // Equal ends make a range of one character, which every engine accepts.
      {Flavor::kPcre2, "", "[a-a]", "cls{range{a-a}}"},
      {Flavor::kPerl, "", "[a-a]", "cls{range{a-a}}"},
      {Flavor::kSwift, "", "[a-a]", "cls{range{a-a}}"},
      {Flavor::kRuby, "", "[a-a]", "cls{range{a-a}}"},
      {Flavor::kJava, "", "[\\x41-A]", "cls{range{A-A}}"},
      // Backwards ranges: Perl refuses them itself, the others leave it to the engine.
      {Flavor::kPerl, "", "[z-a]", "cls{err{Invalid [] range \"z-a\"}}"},
      {Flavor::kPcre2, "", "[z-a]", "cls{range{z-a}}"},
      {Flavor::kSwift, "", "[z-a]", "cls{err{Character 'z' must compare less than or equal to 'a'}}"},
      {Flavor::kSwift, "", "[a-\\d]", "cls{err{Invalid bound for character class range}}"},
      {Flavor::kRuby, "", "[z-a]", "cls{err{empty range in char class}}"},
      {Flavor::kRuby, "", "[\\d-a]", "cls{err{unmatched range specifier in char-class} char{a}}"},
      {Flavor::kRuby, "", "[a-\\d]", "cls{err{char-class value at end of range}}"},
      {Flavor::kRuby, "", "[a-[b]]", "cls{char{a} char{-} cls{char{b}}}"},
  };
  ExpectTrees(kCases);
}

// Java joins operands with && and can nest a negated class, yet reads [a--b] as a, then a range
// from - to b. Rust writes -- and ~~ between bare items. JavaScript has -- only with flag v.
// Without it, "[\w--[a]]" is a range from - to [, then a, and the class closes at the first ],
// leaving a literal ]. PCRE2 has no && operator, and .NET's subtraction -[...] prints as op{--}.
TEST(FamilyClasses, SetOperations) {
  constexpr TreeCase kCases[] = {
      {Flavor::kJava, "", "[a-z&&[^aeiou]]", "cls{range{a-z} op{&&} cls^{char{a} char{e} char{i} char{o} char{u}}}"},
      {Flavor::kJava, "", "[a--b]", "cls{char{a} range{--b}}"},
      {Flavor::kRust, "", "[a-z--b~~c]", "cls{range{a-z} op{--} char{b} op{~~} char{c}}"},
      {Flavor::kJavascript, "v", "[\\w--[a]]", "cls{sh{w} op{--} cls{char{a}}}"},
      {Flavor::kJavascript, "", "[\\w--[a]]", "cls{sh{w} range{--[} char{a}} char{]}"},
      {Flavor::kPcre2, "", "[a&&b]", "cls{char{a} char{&} char{&} char{b}}"},
      {Flavor::kDotnet, "", "[a-z-[aeiou]]", "cls{range{a-z} op{--} cls{char{a} char{e} char{i} char{o} char{u}}}"},
      {Flavor::kDotnet, "", "[-[a]", "cls{char{-} char{[} char{a}}"},
  };
  ExpectTrees(kCases);
}

// PCRE2 reads \Q…\E inside a class, so ] and - between them are members, and it drops a stray \E.
// Java reports that stray \E instead.
TEST(FamilyClasses, QuotingInsideAClass) {
  constexpr TreeCase kCases[] = {
      {Flavor::kPcre2, "", "[\\Q]-\\E]", "cls{char{]} char{-}}"},
      {Flavor::kPcre2, "", "[a\\E]", "cls{char{a}}"},
      {Flavor::kPcre2, "", "[\\E]a]", "cls{char{]} char{a}}"},
      {Flavor::kJava, "", "[a\\E]", "cls{char{a} err{A stray \\E: Java expects it only to end \\Q…}}"},
      // Perl, Ruby and Rust don't quote in a class any more than outside one.
      {Flavor::kPerl, "", "[\\Q]]", "cls{char{Q}} char{]}"},
      {Flavor::kRust, "", "[\\Q]", "cls{err{Rust doesn’t support \\Q: escape each character instead}}"},
  };
  ExpectTrees(kCases);
}

// After (?-u), whether scoped or until a later (?u), Rust refuses any item that could match a byte
// outside UTF-8: ., \D, a negated class, [:^alpha:] and \xFF. It also refuses non-ASCII letters
// and \p inside a class. An ASCII escape such as \x41 stays a character, and é outside a class
// stays a character.
TEST(FamilyClasses, RustAsciiMode) {
  constexpr TreeCase kCases[] = {
      {Flavor::kRust, "", "(?-u:.)", "modifiers(-u){seq{err{In (?-u:…) Rust refuses what could match a byte that isn’t UTF-8: . there means any byte}}}"},
      {Flavor::kRust, "", "(?-u)\\D\\d", "flags{-u} err{In (?-u:…) Rust refuses what could match a byte that isn’t UTF-8: \\D there takes any other byte} sh{d}"},
      {Flavor::kRust, "", "(?-u)[^a]", "flags{-u} err{In (?-u:…) Rust refuses what could match a byte that isn’t UTF-8: a negated class there takes any other byte}"},
      {Flavor::kRust, "", "(?-u)[[:^alpha:]é\\pL]", "flags{-u} cls{err{In (?-u:…) Rust refuses what could match a byte that isn’t UTF-8: [:^alpha:] takes any other byte} err{Rust allows no letters beyond ASCII in a class in (?-u:…)} err{Rust allows no Unicode classes like \\p{…} in (?-u:…)}}"},
      {Flavor::kRust, "", "(?-u)\\xFF\\x41", "flags{-u} err{In (?-u:…) Rust refuses what could match a byte that isn’t UTF-8: \\xFF there is a byte} char{A~character “A” with code 0x41}"},
      {Flavor::kRust, "", "(?-u:a)(?u).", "modifiers(-u){seq{char{a}}} flags{u} dot"},
      {Flavor::kRust, "", "(?-u)é", "flags{-u} char{U+00E9}"},
  };
  ExpectTrees(kCases);
}

}  // namespace
}  // namespace qx::tree
