// Nodes written for non-POSIX targets: characters, class escapes,
// properties, anchors, classes, groups, quantifiers and backreferences.

#include <gtest/gtest.h>

#include "analysis/convert/family_test_support.h"

namespace qx::convert::testing {
namespace {

TEST(FamilyNodes, Characters) {
  // U+0085 falls in the U+007F–U+00A0 range that IsPlainVisible refuses, so Go keeps \x{85}
  // escaped. For .NET a character past U+FFFF becomes its two UTF-16 halves. Before a quantifier
  // those halves are wrapped in (?:…) so that + repeats both, and no note is expected. Inside a
  // class the halves can't be joined, so the class rows carry a note. Python gets \U000F0000, and
  // \Q…\E is written out as escapes.
  ExpectRows({
      {"pcre2", "javascript", "\\x{0}\\t", "", "\\x00\\t", "", {}},
      {"javascript", "pcre2", "\\u00e9", "", "é", "", {}},
      {"pcre2", "javascript", "\\x{1F600}", "", "😀", "", {}},
      {"pcre2", "javascript", "\\x{F0000}", "", "\\u{F0000}", "u", {}},
      {"pcre2", "python", "\\x{F0000}\\x{7F}", "", "\\U000F0000\\x7F", "", {}},
      {"pcre2", "dotnet", "[\\x{F0000}]", "", "[\\uDB80\\uDC00]", "",
       {"differs: .NET reads a character beyond U+FFFF in a class as its two UTF-16 halves, so the class matches "
        "differently"}},
      {"pcre2", "go", "\\x{85}", "", "\\x{85}", "", {}},
      {"pcre2", "dotnet", "\\x{F0000}+", "", "(?:\\uDB80\\uDC00)+", "", {}},
      {"pcre2", "dotnet", "😀+[😀]", "", "(?:😀)+[😀]", "",
       {"differs: .NET reads a character beyond U+FFFF in a class as its two UTF-16 halves, so the class matches "
        "differently"}},
      {"pcre2", "javascript", "a\\.b\\*", "", "a\\.b\\*", "", {}},
      {"pcre2", "python", "\\Qa.b\\E", "", "a\\.b", "", {}},
      {"pcre2", "python", "a\\ b # c", "x", "a\\ b # c", "x", {}},
  });
}

// Escapes a target lacks are spelled out. \N becomes [^\n], and \R becomes an alternation that
// tries \r\n before the single line breaks. Python receives \R as an atomic (?>…) and JavaScript
// as (?:…), yet both rows expect the same note.
TEST(FamilyNodes, ClassEscapes) {
  // From POSIX ERE, \d becomes [0-9]. With m, \W also leaves out \n, matching the POSIX rule
  // (noted in a later row) that [^…] under m doesn't match line breaks; PCRE2 then gets u as well.
  ExpectRows({
      {"pcre2", "javascript", "\\N", "", "[^\\n]", "", {}},
      {"pcre2", "javascript", "\\R", "", "(?:\\r\\n|[\\n\\x0B\\f\\r\\x85\\u2028\\u2029])", "",
       {"differs: PCRE2’s \\R never gives back what it matched, so it can match differently"}},
      {"pcre2", "python", "\\R", "", "(?>\\r\\n|[\\n\\x0B\\f\\r\\x85\\u2028\\u2029])", "",
       {"differs: PCRE2’s \\R never gives back what it matched, so it can match differently"}},
      {"pcre2", "java", "\\h", "", "\\h", "", {}},
      {"pcre2", "python", "\\v", "", "[\\n\\x0B\\f\\r\\x85\\u2028\\u2029]", "", {}},
      {"pcre2", "javascript", "\\X", "", "\\X", "", {"lost: JavaScript has no \\X"}},
      {"posix-ere", "dotnet", "\\d", "", "[0-9]", "", {}},
      {"posix-ere", "pcre2", "\\W", "m", "[^\\w\\n]", "mu", {}},
  });
}

// Property names are respelled for each target. A script becomes Script=… for JavaScript (which
// adds u) and Is… for Java. L& becomes LC, or L for .NET. A property with no spelling in the
// target is kept as written, with a lost note.
TEST(FamilyNodes, Properties) {
  ExpectRows({
      {"pcre2", "javascript", "\\p{Greek}\\p{Lu}\\P{L&}", "", "\\p{Script=Greek}\\p{Lu}\\P{LC}", "u", {}},
      {"pcre2", "python", "\\p{L}", "", "\\p{L}", "",
       {"lost: Python’s re has no \\p{…} (the third-party regex module has)"}},
      {"dotnet", "java", "\\p{IsGreek}", "", "\\p{IsGreek}", "",
       {"differs: .NET’s \\p{IsGreek} is a Unicode block, not a script; Java reads it differently"}},
      {"pcre2", "java", "\\p{Greek}\\p{Letter}", "", "\\p{IsGreek}\\p{L}", "", {}},
      {"pcre2", "dotnet", "\\p{Greek}", "", "\\p{Greek}", "",
       {"lost: .NET’s \\p{…} knows categories like Lu and blocks like IsGreek, not Greek; a block isn’t quite "
        "a script"}},
      {"pcre2", "dotnet", "\\p{L&}", "", "\\p{L}", "", {}},
      {"pcre2", "rust", "\\p{L&}", "", "\\p{LC}", "", {}},
      {"java", "pcre2", "\\p{IsGreek}", "", "\\p{Greek}", "", {}},
      {"javascript", "go", "\\p{Script=Greek}", "u", "\\p{Greek}", "", {}},
  });
}

// Where the engines of two flavors part ways on what a word character or a
// line end is: each row was checked against the real engines.
TEST(FamilyNodes, WordCharactersAndLineEnds) {
  // An ASCII-only \b is written out as lookarounds over [0-9A-Za-z_] when the target's \b knows
  // every script. Under ICU's i that spelled-out boundary sits inside (?-i:…). Rust gets (?-u:\b)
  // instead. Java and ICU gain d, so their line ends become \n only, as in the source. ICU's .
  // under s takes \r\n as one character, so it becomes (?>\r\n|[\s\S]) for Java but stays as it
  // is, with a note, for PCRE2 and Go.
  ExpectRows({
      // An ASCII \b for a target whose \b knows every script.
      {"javascript", "java", "a\\b", "", "a(?:(?<=[0-9A-Za-z_])(?![0-9A-Za-z_])|(?<![0-9A-Za-z_])(?=[0-9A-Za-z_]))",
       "", {}},
      {"go", "icu", "\\Ba", "i", "(?-i:(?<=[0-9A-Za-z_])(?=[0-9A-Za-z_])|(?<![0-9A-Za-z_])(?![0-9A-Za-z_]))a", "i",
       {}},
      {"python", "rust", "\\b", "a", "(?-u:\\b)", "", {}},
      // Java's \b knows every script even where its \w doesn't.
      {"java", "rust", "\\b", "", "\\b", "", {}},
      {"java", "javascript", "\\b", "", "\\b", "", {"differs: \\b knows only ASCII letters in JavaScript"}},
      // Python's (?a:…) written out as ASCII classes.
      {"python", "pcre2", "(?a:\\W\\b)", "", "(?:[^0-9A-Za-z_](?:(?<=[0-9A-Za-z_])(?![0-9A-Za-z_])|(?<![0-9A-Za-z_])(?=[0-9A-Za-z_])))", "u", {}},
      {"python", "rust", "(?a:\\w\\D)", "", "(?:(?-u:\\w)[^0-9])", "", {}},
      // Java and ICU told to end lines only at \n, as the source does.
      {"pcre2", "java", "^a$", "m", "^a$", "md", {}},
      {"pcre2", "icu", "a.", "", "a.", "d", {}},
      {"java", "pcre2", "a$", "m", "a$", "m",
       {"differs: With m, $ in Java also stops at \\r and the Unicode line separators; in PCRE2 only at \\n"}},
      {"javascript", "posix-ere", "^a", "m", "^a", "m",
       {"differs: With m, ^ in JavaScript also follows \\r and the Unicode line separators; in POSIX ERE only \\n"}},
      // ICU's . with s takes \r\n as one character.
      {"pcre2", "icu", "a.", "s", "a[\\s\\S]", "s", {}},
      {"icu", "java", "a.", "s", "a(?>\\r\\n|[\\s\\S])", "s", {}},
      {"icu", "java", "(?<=.)a", "s", "(?<=(?>\\r\\n|[\\s\\S]))a", "s", {}},
      {"icu", "pcre2", "(?<=.)a", "s", "(?<=.)a", "s",
       {"differs: With s, . in ICU takes \\r\\n as one character; in PCRE2 \\r and \\n are two"}},
      {"icu", "go", "a.", "s", "a.", "s",
       {"differs: With s, . in ICU takes \\r\\n as one character; in Go \\r and \\n are two"}},
      // musl's classes take every script; its [^…] with m no line break.
      {"rust", "posix-ere", "[[:alpha:]]", "", "[a-zA-Z]", "", {}},
      {"pcre2", "posix-ere", "\\D", "m", "[^[:digit:]]", "m",
       {"differs: With m, [^…] in POSIX ERE doesn’t match line breaks either"}},
      {"posix-ere", "pcre2", "[[:digit:]]", "", "[0-9]", "u", {}},
      // A reference from inside its own group.
      {"pcre2", "python", "(a\\1)", "", "(a\\1)", "", {"lost: Python refuses a backreference inside the group it refers to"}},
  });
}

// \A and \z become ^ and $ for JavaScript only while m is off. With m those would match at every
// line, so lookarounds that see no character before or after stand in. \Z becomes a lookahead that
// allows one final \n. PCRE2's \z maps to Python's \Z, which is the very end.
TEST(FamilyNodes, Anchors) {
  // The POSIX word start \< becomes \b(?=\w) for .NET and the word end \> becomes \b(?<=\w). Go,
  // with no lookarounds, keeps only \b and gets two notes.
  ExpectRows({
      {"pcre2", "javascript", "\\Aa\\z", "", "^a$", "", {}},
      {"pcre2", "javascript", "\\Aa\\z", "m", "(?<![\\s\\S])a(?![\\s\\S])", "m", {}},
      {"pcre2", "python", "a\\z", "", "a\\Z", "", {}},
      {"pcre2", "go", "a\\Z", "", "a\\z", "",
       {"differs: Go has no \\Z (end of text or before a final line break); \\z is the very end"}},
      {"pcre2", "javascript", "a\\Z", "", "a(?=\\n?(?![\\s\\S]))", "", {}},
      {"pcre2", "python", "a\\Z", "", "a(?=\\n?\\Z)", "", {}},
      {"pcre2", "javascript", "\\Ga", "", "\\Ga", "", {"lost: JavaScript has no \\G"}},
      {"pcre2", "python", "a\\Kb", "", "a\\Kb", "", {"lost: Python has no \\K; a lookbehind can often do the same"}},
      {"pcre2", "go", "a$", "", "a$", "",
       {"differs: $ in Go matches only at the very end, not before a final line break"}},
      {"javascript", "pcre2", "^a$", "m", "^a$", "m",
       {"differs: With m, ^ in JavaScript also follows \\r and the Unicode line separators; in PCRE2 only \\n",
        "differs: With m, ^ in PCRE2 doesn’t match after a line break that ends the text; the others do",
        "differs: With m, $ in JavaScript also stops at \\r and the Unicode line separators; in PCRE2 only at "
        "\\n"}},
      {"pcre2", "javascript", "\\bx", "u", "\\bx", "", {"differs: \\b knows only ASCII letters in JavaScript"}},
      {"javascript", "rust", "\\bx", "", "(?-u:\\b)x", "", {}},
      {"javascript", "python", "\\bx", "i", "(?a:\\b)x", "i", {}},
      {"re2", "pcre2", "\\B", "", "\\B", "",
       {"differs: \\B in RE2 can also match inside a character past ASCII (between the bytes of é, say), where "
        "the other engines see no place at all"}},
      {"posix-ere", "dotnet", "\\<a\\>", "", "(?:\\b(?=\\w))a(?:\\b(?<=\\w))", "", {}},
      {"posix-ere", "go", "\\<a", "", "\\ba", "",
       {"differs: \\b knows only ASCII letters in Go",
        "differs: Go has no word starts and ends like \\< and \\>; \\b is the nearest"}},
  });
}

// Class set operations take the target's syntax: Java's && becomes JavaScript's nested sets under
// v, and Rust's -- becomes .NET's -[…]. POSIX classes become ASCII ranges where the target can't
// keep them. A note is expected whenever the source read them by every script, as with u or a
// POSIX source.
TEST(FamilyNodes, Classes) {
  // JavaScript's [] matches nothing and [^] matches anything, so they become [^\s\S] and [\s\S].
  // For Go, ^* drops out and ^+ reduces to ^. Outside a POSIX source, the ':' and '.' inside [...]
  // are escaped so the target can't read them as POSIX class syntax.
  ExpectRows({
      {"java", "javascript", "[a-z&&[^aeiou]]", "", "[[a-z]&&[^aeiou]]", "v", {}},
      {"rust", "dotnet", "[a-z--[aeiou]]", "", "[a-z-[aeiou]]", "", {}},
      {"pcre2", "javascript", "[[:alpha:]]", "", "[a-zA-Z]", "", {}},
      {"pcre2", "javascript", "[[:^alpha:]]", "", "[^a-zA-Z]", "", {}},
      {"pcre2", "javascript", "[[:alpha:]]", "u", "[a-zA-Z]", "",
       {"differs: POSIX classes become ASCII ranges, which don’t know other scripts"}},
      {"pcre2", "go", "[[:alpha:]]", "", "[[:alpha:]]", "", {}},
      {"pcre2", "go", "[[:alpha:]]", "u", "[[:alpha:]]", "",
       {"differs: POSIX classes like [:alpha:] know only ASCII in Go"}},
      {"posix-ere", "javascript", "[[:alpha:]]", "", "[\\p{L}]", "u",
       {"differs: POSIX (musl)’s [:alpha:] follows its own table of every script’s characters; JavaScript has no "
        "class that matches it exactly"}},
      {"posix-ere", "pcre2", "[[:digit:]][[:alpha:]]", "", "[0-9][[:alpha:]]", "u",
       {"differs: POSIX (musl)’s [:alpha:] follows its own table of every script’s characters; PCRE2 has no "
        "class that matches it exactly"}},
      {"posix-ere", "python", "[[:alpha:]]", "", "[a-zA-Z]", "",
       {"differs: POSIX’s [:alpha:] knows every script; here it becomes ASCII"}},
      {"java", "python", "[a-z&&[^b]]", "", "[a-z&&[^b]]", "",
       {"lost: Python has no class intersection (&&)", "lost: Python has no classes within classes"}},
      // PCRE2's \b without u knows only ASCII; .NET's every script.
      {"pcre2", "dotnet", "\\b[^a]", "", "(?:(?<=[0-9A-Za-z_])(?![0-9A-Za-z_])|(?<![0-9A-Za-z_])(?=[0-9A-Za-z_]))(?:[^a]|[^\\s\\S])", "", {}},
      {"posix-ere", "dotnet", "[^a]", "m", "[^a\\n]", "m", {}},
      {"javascript", "pcre2", "[]a[^]", "", "[^\\s\\S]a[\\s\\S]", "", {}},
      {"javascript", "go", "^*a^+", "", "a^", "", {}},
      {"javascript", "pcre2", "[:a:][.]", "", "[\\:a:][\\.]", "", {}},
      {"pcre2", "javascript", "[a\\]\\-^]", "", "[a\\]\\-\\^]", "", {}},
  });
}

// Group kinds the target lacks are kept as written, each with a lost note. A possessive a{2,}+
// becomes an atomic group for .NET, and {,3} gets its explicit 0 for Rust. (?#…) comments are
// dropped for JavaScript, with a note, but kept for .NET.
TEST(FamilyNodes, GroupsAndQuantifiers) {
  // Named groups take the target's spelling: (?P<n>…) for RE2 and (?<n>…) for Rust. Java accepts
  // only letters and digits, so a_b is kept and a note is expected.
  ExpectRows({
      {"pcre2", "go", "(?=a)b", "", "(?=a)b", "", {"lost: Go has no lookarounds"}},
      {"pcre2", "re2", "(?<n>a)", "", "(?P<n>a)", "", {}},
      {"python", "rust", "(?P<n>a)", "", "(?<n>a)", "", {}},
      {"pcre2", "javascript", "(?>a)", "", "(?>a)", "", {"lost: JavaScript has no atomic groups"}},
      {"pcre2", "java", "(?<a_b>x)", "", "(?<a_b>x)", "",
       {"lost: Java group names are letters and digits, starting with a letter, so “a_b” won’t do"}},
      {"pcre2", "python", "(?<=a+)b", "", "(?<=a+)b", "", {"lost: Python’s lookbehind must match a fixed length"}},
      {"pcre2", "java", "(?<=a+)b", "", "(?<=a+)b", "", {"lost: Java’s lookbehind must have a limited length"}},
      {"pcre2", "python", "(x)?(?(1)a|b)", "", "(x)?(?(1)a|b)", "", {}},
      {"pcre2", "javascript", "(x)?(?(1)a|b)", "", "(x)?(?(1)a|b)", "", {"lost: JavaScript has no conditionals"}},
      {"pcre2", "python", "(?|(a)|(b))", "", "(?|(a)|(b))", "", {"lost: Python has no branch reset groups"}},
      {"pcre2", "javascript", "(a?)*", "", "(a?)*", "",
       {"differs: A repeated or optional part that can match an empty string, like (a?)*, matches and captures "
        "differently in PCRE2 and JavaScript"}},
      {"pcre2", "javascript", "(?:(a)b)+", "", "(?:(a)b)+", "",
       {"differs: JavaScript clears the groups inside a repeated group on each repetition; the other flavors "
        "keep their last match"}},
      {"pcre2", "dotnet", "a{2,}+", "", "(?>a{2,})", "", {}},
      {"java", "python", "(?-u:a)", "", "(?:a)", "", {"lost: Python has no inline u mode"}},
      {"pcre2", "rust", "a{2,}?b{,3}", "", "a{2,}?b{0,3}", "", {}},
      {"pcre2", "python", "(?R)", "", "(?R)", "", {"lost: Python has no recursion like (?R) or (?1)"}},
      {"pcre2", "java", "a(*SKIP)b", "", "a(*SKIP)b", "", {"lost: Java has no (*SKIP) and the like"}},
      {"pcre2", "javascript", "a(?#c)b", "", "ab", "",
       {"differs: JavaScript has no comments in patterns, so they are left out"}},
      {"pcre2", "dotnet", "a(?#c)b", "", "a(?#c)b", "", {}},
  });
}

// References follow the group-number map. In (?<a>x)(y)\1\k<a> from .NET, (y) is 1 and a is 2,
// since .NET numbers unnamed groups first. Python numbers groups by position, so \1 becomes \2 and
// \k<a> becomes (?P=a). The last row maps PCRE2's \2 to .NET's \1.
TEST(FamilyNodes, Backreferences) {
  // \g{1} followed by 0 becomes (?:\1)0, so the target can't read the reference and the digit
  // together as \10.
  ExpectRows({
      {"pcre2", "go", "(a)\\1", "", "(a)\\1", "", {"lost: Go has no backreferences"}},
      {"pcre2", "python", "(?<n>a)\\k<n>", "", "(?P<n>a)(?P=n)", "", {}},
      {"python", "javascript", "(?P<n>a)(?P=n)", "", "(?<n>a)\\k<n>", "", {}},
      {"pcre2", "javascript", "(a)\\g{1}0", "", "(a)(?:\\1)0", "", {}},
      {"dotnet", "python", "(?<a>x)(y)\\1\\k<a>", "", "(?P<a>x)(y)\\2(?P=a)", "", {}},
      {"pcre2", "dotnet", "(?<a>x)(y)\\2", "", "(?<a>x)(y)\\1", "", {}},
  });
}

// A part the source flavor rejects is kept as written, and its note begins "Not converted:".
TEST(FamilyNodes, ErrorsAreKeptAndNamed) {
  ExpectRows({
      {"pcre2", "python", "a\\u", "", "a\\u", "", {"lost: Not converted: PCRE2 doesn’t support \\u; use \\x{hhhh}"}},
      {"pcre2", "python", "[ab", "", "[ab", "", {"lost: Not converted: an unclosed class"}},
  });
}

// 5000 nested groups exceed kMaxWriteDepth (400). The levels the writer follows give back the same
// "(?:" and ")", and the part past the limit is kept as written, so the output equals the input. A
// single note is expected for it.
TEST(FamilyNodes, DeepNestingIsBounded) {
  std::string pattern;
  for (int i = 0; i < 5000; ++i) pattern += "(?:";
  pattern += "a";
  for (int i = 0; i < 5000; ++i) pattern += ")";
  const Conversion c = Family("pcre2", "javascript", pattern.c_str());
  EXPECT_EQ(Utf8(c.pattern), pattern);
  EXPECT_EQ(Notes(c.notes), std::vector<std::string>{"lost: Not converted: a part nested too deeply to follow"});
}

}  // namespace
}  // namespace qx::convert::testing
