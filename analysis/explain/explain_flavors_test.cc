// The labels whose wording depends on the flavor or its flags: the same `.`,
// `\w`, `$` or `*` means different things in different flavors.

#include <gtest/gtest.h>

#include "analysis/explain/testing/explain_cases.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

// Each LabelCase holds the flavor, the flag letters, the pattern, a dotted row path and the
// expected label. Path "0" is the first top-level row, "0.0" its first child, and "1" the second
// top-level row.
TEST(ExplainFlavors, Dot) {
  // These follow MakeExplainContext and ExplainDot. Ruby sets dot_all only from m, so its "s" row
  // keeps the \n wording, and POSIX ERE inverts m, so with no flag its dot takes line breaks. C++
  // ECMAScript alone among the std::regex flavors is not dot_all by default, and w drops the byte
  // note.
  constexpr LabelCase kCases[] = {
      {Flavor::kJavascript, "", ".", "0", "Match any single character except line breaks"},
      {Flavor::kJavascript, "s", ".", "0", "Match any single character"},
      {Flavor::kPcre2, "", ".", "0", "Match any single character except a line feed (\\n)"},
      {Flavor::kPcre2, "s", ".", "0", "Match any single character"},
      {Flavor::kPython, "", ".", "0", "Match any single character except a line feed (\\n)"},
      {Flavor::kJava, "", ".", "0", "Match any single character except line breaks"},
      {Flavor::kJava, "d", ".", "0", "Match any single character except a line feed (\\n)"},
      {Flavor::kIcu, "", ".", "0", "Match any single character except line breaks"},
      {Flavor::kIcu, "sd", ".", "0", "Match any single character"},
      {Flavor::kRuby, "", ".", "0", "Match any single character except a line feed (\\n)"},
      {Flavor::kRuby, "m", ".", "0", "Match any single character"},
      {Flavor::kRuby, "s", ".", "0", "Match any single character except a line feed (\\n)"},
      {Flavor::kPosixEre, "", ".", "0", "Match any single character"},
      {Flavor::kPosixEre, "m", ".", "0", "Match any single character except a line feed (\\n)"},
      {Flavor::kCppEcmascript, "", ".", "0",
       "Match any single character except a line feed or carriage return (a byte: a character beyond ASCII is "
       "two to four; the w flag reads whole characters)"},
      {Flavor::kCppEcmascript, "w", ".", "0", "Match any single character except a line feed or carriage return"},
      {Flavor::kCppBasic, "", ".", "0",
       "Match any single character (a byte: a character beyond ASCII is two to four; the w flag reads whole "
       "characters)"},
      {Flavor::kCppExtended, "w", ".", "0", "Match any single character"},
      {Flavor::kLua, "", ".", "0",
       "Match any single character (a byte, line breaks too: a character beyond ASCII is two to four)"},
      {Flavor::kSwift, "", ".", "0",
       "Match any single character except a line break of any kind (a whole one: é written as e and an accent is "
       "one, and so is \\r\\n)"},
      {Flavor::kSwift, "su", ".", "0",
       "Match any single character (a Unicode scalar: an accent written apart is one of its own)"},
      {Flavor::kVim, "", ".", "0", "Match any single character (not a line break)"},
      {Flavor::kVim, "", "\\_.", "0", "Match any single character, or a line break"},
      {Flavor::kEmacs, "", ".", "0", "Match any single character except a line feed (\\n)"},
      {Flavor::kPomskyJava, "", ".", "0", "Match any single character except line breaks"},
  };
  // The Pomsky Java row is read as Java, the target flavor, so it gets Java's "line breaks"
  // wording rather than a wording of its own.
  ExpectLabels(kCases);
}

// The same letters mean different sets by flavor. The context's ucp is set by u in PCRE2, by the
// absence of a in Python and by U in Java, and always in .NET, Rust and POSIX. It moves \w from
// the ASCII wording to "in any script", while Go and RE2 stay ASCII.
TEST(ExplainFlavors, WordAndSpaceShorthands) {
  // Inline groups reach only their own rows. In Rust, (?-u:\w) at "0.0" is ASCII while
  // (?-u:(?u:\w)) restores every script one level deeper, and Perl's (?a:\w)\w narrows the first
  // \w but not the second at "1".
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "\\w", "0", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kPcre2, "u", "\\w", "0", "Match a letter, digit or underscore in any script"},
      {Flavor::kPcre2, "u", "\\h", "0",
       "Match a horizontal whitespace character (space, tab, no-break space and other Unicode spaces)"},
      {Flavor::kPcre2, "", "\\s", "0",
       "Match a whitespace character (space, tab, line feed, carriage return, form feed or vertical tab)"},
      {Flavor::kPython, "", "\\w", "0", "Match a letter, digit or underscore in any script"},
      {Flavor::kPython, "a", "\\w", "0", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kPython, "a", "\\s", "0",
       "Match a whitespace character (space, tab, line feed, carriage return, form feed or vertical tab)"},
      {Flavor::kJava, "", "\\W", "0", "Match a character that is not a word character"},
      {Flavor::kJava, "U", "\\W", "0", "Match a character that is not a letter, digit or underscore in any script"},
      {Flavor::kDotnet, "", "\\d", "0", "Match a decimal digit in any script"},
      {Flavor::kRust, "", "\\w", "0", "Match a letter, digit or underscore in any script"},
      {Flavor::kRust, "", "(?-u:\\w)", "0.0", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kRust, "", "(?-u:\\s)", "0.0",
       "Match a whitespace character (space, tab, line feed, vertical tab, form feed or carriage return)"},
      {Flavor::kRust, "", "(?-u:(?u:\\w))", "0.0.0", "Match a letter, digit or underscore in any script"},
      {Flavor::kPerl, "", "(?a:\\w)\\w", "0.0", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kPerl, "", "(?a:\\w)\\w", "1", "Match a letter, digit or underscore in any script"},
      {Flavor::kGo, "", "\\s", "0",
       "Match a whitespace character (space, tab, line feed, carriage return or form feed)"},
      {Flavor::kRe2, "", "\\w", "0", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kJavascript, "u", "\\s", "0",
       "Match a whitespace character (space, tab, line break or other Unicode space)"},
      {Flavor::kRuby, "", "\\w", "0", "Match a word character (a–z, A–Z, 0–9 or underscore; (?u) for every script’s)"},
      {Flavor::kRuby, "", "\\H", "0", "Match a character that is not a hexadecimal digit"},
      {Flavor::kVbscript, "", "\\w", "0", "Match a word character (a–z, A–Z, 0–9, underscore, or İ)"},
      {Flavor::kVbscript, "", "\\S", "0", "Match a character that is not ASCII whitespace"},
      {Flavor::kVbscript, "", "\\d", "0", "Match a digit (0–9)"},
      {Flavor::kPosixEre, "", "\\w", "0", "Match a letter or digit in any script, or an underscore"},
      {Flavor::kCppEcmascript, "", "[\\w]", "0.0", "A word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kLua, "", "%w", "0", "Match an ASCII letter or digit (a–z, A–Z, 0–9; no underscore)"},
      {Flavor::kLua, "", "%G", "0", "Match a byte that is not a printable character other than space (ASCII’s ! to ~)"},
      {Flavor::kLua, "", "[%S]", "0.0",
       "A byte that is not a whitespace character (space, tab, line feed, vertical tab, form feed or carriage return)"},
      {Flavor::kVim, "", "\\w", "0", "Match a word character (a–z, A–Z, 0–9 or underscore; ASCII only)"},
      {Flavor::kVim, "", "\\_x", "0", "Match a hexadecimal digit (0–9, a–f, A–F), or a line break"},
      {Flavor::kVim, "", "\\k", "0",
       "Match a keyword character ('iskeyword': letters, digits and underscore, é and its kind, and every script’s "
       "letters)"},
      {Flavor::kEmacs, "", "\\w", "0",
       "Match a word character, by the syntax table (letters and digits of every script, é, Ω and 漢 too; not _, "
       "which is a symbol character)"},
      {Flavor::kEmacs, "", "\\W", "0",
       "Match a character that is not a word character, by the syntax table (letters and digits of every script, é, "
       "Ω and 漢 too; not _, which is a symbol character)"},
  };
  // Ruby's ASCII \w wording carries a hint toward (?u), and Lua's %-classes describe bytes, not
  // characters. An uppercase Lua letter such as %G or %S is worded as the negation of its
  // lowercase set.
  ExpectLabels(kCases);
  // LookCase checks a row's appearance rather than its text. As written here, each string gives
  // the kind and glyph, then "negated", "lazy", "possessive" or "warn" where the row has them.
  constexpr LookCase kLooks[] = {
      {Flavor::kLua, "", "%A", "0", "shorthand %A negated"},
      {Flavor::kLua, "", "%a", "0", "shorthand %a"},
      {Flavor::kVim, "", "\\O", "0", "shorthand \\O negated"},
      {Flavor::kVim, "", "\\I", "0", "shorthand \\I"},
      {Flavor::kVim, "", "\\_s", "0", "shorthand \\_s"},
      {Flavor::kPcre2, "", "\\V", "0", "shorthand \\V negated"},
      {Flavor::kPcre2, "", "\\R", "0", "shorthand \\R"},
  };
  ExpectLooks(kLooks);
}

// Where $ and ^ sit depends on the flavor. Ruby, Vim and Emacs read them per line with no flag,
// JavaScript and Python only under m, and Go, Rust, C++ extended and Lua allow no line break
// before the end.
TEST(ExplainFlavors, LineAnchors) {
  // Lua's case puts the $ after "a", so its row is at path "1". Python's \Z means the very end,
  // while PCRE2's \Z also allows a final line break.
  constexpr LabelCase kCases[] = {
      {Flavor::kRuby, "", "$", "0", "Assert position at the end of a line"},
      {Flavor::kRuby, "", "^", "0", "Assert position at the start of a line"},
      {Flavor::kPython, "", "$", "0", "Assert position at the end of the string, or before a line break at its very end"},
      {Flavor::kPython, "m", "$", "0", "Assert position at the end of a line"},
      {Flavor::kJavascript, "", "$", "0", "Assert position at the end of the string"},
      {Flavor::kJavascript, "m", "$", "0", "Assert position at the end of a line"},
      {Flavor::kJavascript, "", "^", "0", "Assert position at the start of the string"},
      {Flavor::kPcre2, "", "$", "0", "Assert position at the end of the string, or before a line break at its very end"},
      {Flavor::kGo, "", "$", "0", "Assert position at the very end of the string"},
      {Flavor::kRust, "", "$", "0", "Assert position at the very end of the string"},
      {Flavor::kCppExtended, "", "$", "0", "Assert position at the very end of the string"},
      {Flavor::kLua, "", "a$", "1", "Assert position at the very end of the string"},
      {Flavor::kVbscript, "", "$", "0", "Assert position at the end of the string"},
      {Flavor::kVim, "", "$", "0", "Assert position at the end of a line"},
      {Flavor::kEmacs, "", "$", "0", "Assert position at the end of a line"},
      {Flavor::kPython, "", "\\Z", "0", "Assert position at the very end of the text"},
      {Flavor::kPcre2, "", "\\Z", "0", "Assert position at the end of the text, or before a line break at its very end"},
      {Flavor::kVim, "", "\\%^", "0", "Assert position at the very start of the text (the start of the first line)"},
      {Flavor::kEmacs, "", "\\`", "0", "Assert position at the very start of the text (the buffer)"},
      {Flavor::kEmacs, "", "\\'", "0", "Assert position at the very end of the text (the buffer)"},
  };
  ExpectLabels(kCases);
  constexpr LookCase kLooks[] = {
      {Flavor::kPython, "", "\\Z", "0", "anchor \\Z"},
      {Flavor::kPcre2, "", "\\z", "0", "anchor \\z"},
      {Flavor::kVim, "", "\\%$", "0", "anchor \\%$"},
      {Flavor::kVim, "", "a\\zsb", "1", "anchor \\zs"},
  };
  ExpectLooks(kLooks);
}

// Swift's w flag sets simple_boundaries. Without it, \b and \B follow Unicode's word rules, and
// with it they read as a plain word boundary.
TEST(ExplainFlavors, WordBoundaries) {
  // Perl's \b{wb} and \B{sb}, and Java's \b{g}, name their kind of boundary. Rust's start-half
  // asserts only what comes before, and Emacs's \B also excludes the text's ends.
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "\\b", "0", "Assert position at a word boundary"},
      {Flavor::kSwift, "", "\\B", "0",
       "Assert position not at a word boundary as Unicode has them (which keeps words like don’t and 3.14 whole, "
       "and has one at either side of a space)"},
      {Flavor::kSwift, "w", "\\b", "0", "Assert position at a word boundary"},
      {Flavor::kSwift, "", "\\y", "0",
       "Assert position at a boundary between characters (grapheme clusters: what a reader sees as one character "
       "each)"},
      {Flavor::kPerl, "", "\\b{wb}", "0",
       "Assert position at a word boundary as Unicode has them (which keeps words like don’t and 3.14 whole)"},
      {Flavor::kPerl, "", "\\B{sb}", "0", "Assert position not at a sentence boundary"},
      {Flavor::kJava, "", "\\b{g}", "0",
       "Assert position between two grapheme clusters (what a reader sees as one character each)"},
      {Flavor::kRust, "", "\\b{start-half}", "0", "Assert that no word character comes before (whatever follows)"},
      {Flavor::kEmacs, "", "\\B", "0",
       "Assert position not at a word boundary (and not at the very start or end of the text)"},
      {Flavor::kEmacs, "", "\\_>", "0",
       "Assert position at the end of a symbol: a word or symbol character comes before, and none follows"},
      {Flavor::kVim, "", "\\<", "0",
       "Assert position at the start of a word: a word character follows, and none comes before"},
  };
  ExpectLabels(kCases);
  constexpr LookCase kLooks[] = {
      {Flavor::kSwift, "", "\\Y", "0", "anchor \\Y negated"},
      {Flavor::kPerl, "", "\\b{lb}", "0", "anchor \\b{lb}"},
  };
  ExpectLooks(kLooks);
}

// Look strings show the greed actually in force, not the one written. PCRE2's U flag
// (context.ungreedy) turns "a*" into "*? lazy" and "a*?" back into plain "*", while possessive
// "*+" is untouched.
TEST(ExplainFlavors, QuantifierModes) {
  // Java's U sets ucp in MakeExplainContext, never ungreedy, which applies only to PCRE2, Go, RE2,
  // Rust and Swift, so Java's "a*" stays greedy. Vim writes its lazy form as \{-} and its optional
  // form as \=.
  constexpr LookCase kCases[] = {
      {Flavor::kPcre2, "", "a*", "0.0", "quantifier *"},
      {Flavor::kPcre2, "", "a*?", "0.0", "quantifier *? lazy"},
      {Flavor::kPcre2, "", "a*+", "0.0", "quantifier *+ possessive"},
      {Flavor::kPcre2, "U", "a*", "0.0", "quantifier *? lazy"},
      {Flavor::kPcre2, "U", "a*?", "0.0", "quantifier *"},
      {Flavor::kPcre2, "U", "a*+", "0.0", "quantifier *+ possessive"},
      {Flavor::kPcre2, "", "(?U)a*", "1.0", "quantifier *? lazy"},
      {Flavor::kRust, "", "(?U:a+?)", "0.0.0", "quantifier +"},
      {Flavor::kGo, "U", "a+", "0.0", "quantifier +? lazy"},
      {Flavor::kRe2, "U", "a{2,}?", "0.0", "quantifier {2,}"},
      {Flavor::kRust, "U", "a?", "0.0", "quantifier ?? lazy"},
      {Flavor::kSwift, "U", "a*", "0.0", "quantifier *? lazy"},
      {Flavor::kJava, "U", "a*", "0.0", "quantifier *"},  // Java's U is about \w, not greed
      {Flavor::kJavascript, "", "a{3}?", "0.0", "quantifier {3}? lazy"},
      {Flavor::kJava, "", "a?+", "0.0", "quantifier ?+ possessive"},
      {Flavor::kLua, "", "a-", "0.0", "quantifier - lazy"},
      {Flavor::kLua, "", "a*", "0.0", "quantifier *"},
      {Flavor::kVim, "", "a\\{-1,}", "0.0", "quantifier \\{-} lazy"},
      {Flavor::kVim, "", "a\\+", "0.0", "quantifier \\+"},
      {Flavor::kVim, "", "a\\?", "0.0", "quantifier \\="},
      {Flavor::kVim, "", "a\\{2,3}", "0.0", "quantifier \\{}"},
      {Flavor::kEmacs, "", "a\\{2,3\\}", "0.0", "quantifier \\{2,3\\}"},
      {Flavor::kEmacs, "", "a\\{2\\}", "0.0", "quantifier \\{2\\}"},
      {Flavor::kEmacs, "", "a*?", "0.0", "quantifier *? lazy"},
  };
  ExpectLooks(kCases);
  // The label spells out the greed too: under U, "a*" is worded lazy and "a*?" greedy. Ruby's
  // a{2}{3} labels the {3} at "0.1" as a row of its own.
  constexpr LabelCase kLabels[] = {
      {Flavor::kPcre2, "U", "a*", "0.0",
       "Between zero and unlimited times, as few times as possible, expanding as needed (lazy)"},
      {Flavor::kPcre2, "U", "a*?", "0.0",
       "Between zero and unlimited times, as many times as possible, giving back as needed (greedy)"},
      {Flavor::kVim, "", "a\\{-1,}", "0.0",
       "Between one and unlimited times, as few times as possible, expanding as needed (lazy)"},
      {Flavor::kRuby, "", "a{2}{3}", "0.1", "Exactly three times"},
  };
  ExpectLabels(kLabels);
}

// Lookaround rows name their direction and sign. The row at "0.0" shows that the asserted text is
// explained like any sequence, and Perl's (*nla:…) reads the same as (?!…).
TEST(ExplainFlavors, Lookarounds) {
  // Vim's look-behind limit appears as a note: 3 is spelled "three bytes", 12 stays "12 bytes",
  // and 0 adds no note at all.
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "(?=a)", "0", "Assert that what follows matches (positive lookahead)"},
      {Flavor::kPcre2, "", "(?!a)", "0", "Assert that what follows does not match (negative lookahead)"},
      {Flavor::kJava, "", "(?<=a)", "0", "Assert that what precedes matches (positive lookbehind)"},
      {Flavor::kDotnet, "", "(?<!a)", "0", "Assert that what precedes does not match (negative lookbehind)"},
      {Flavor::kPerl, "", "(*nla:a)", "0", "Assert that what follows does not match (negative lookahead)"},
      {Flavor::kPcre2, "", "(?=a)", "0.0", "Match the character “a” literally (case sensitive)"},
      {Flavor::kVim, "", "a\\@=", "0", "Assert that this matches here, without taking it (\\@=)"},
      {Flavor::kVim, "", "a\\@!", "0", "Assert that this does not match here (\\@!)"},
      {Flavor::kVim, "", "a\\@12<=", "0",
       "Assert that this matches just before here (\\@<=) (looking back at most 12 bytes)"},
      {Flavor::kVim, "", "a\\@3<!", "0",
       "Assert that this does not match just before here (\\@<!) (looking back at most three bytes)"},
      {Flavor::kVim, "", "a\\@0<!", "0", "Assert that this does not match just before here (\\@<!)"},
      {Flavor::kVim, "", "a\\@>", "0", "Match this as a whole, never giving any of it back (\\@>)"},
  };
  ExpectLabels(kCases);
  // Vim's \@> looks like a group, not a lookaround, in line with its "never giving any of it back"
  // wording.
  constexpr LookCase kLooks[] = {
      {Flavor::kVim, "", "a\\@<!", "0", "lookaround \\@<! negated"},
      {Flavor::kVim, "", "a\\@>", "0", "group \\@>"},
      {Flavor::kJava, "", "(?<=a)", "0", "lookaround ?<="},
  };
  ExpectLooks(kLooks);
}

// PCRE2 without u has ucp off, so alpha stays "A letter". With u, alpha gains " in any script" but
// xdigit does not. Ruby gains it with no flag through the exception in PosixKnowsEveryScript.
TEST(ExplainFlavors, PosixClasses) {
  // ERE with m shows ExplainClass's POSIX-and-multiline rule, and BRE without m shows its absence.
  // Vim's \_[a] and [\n] both set node.newline and read ", or a line break".
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "[[:alpha:]]", "0.0", "A letter"},
      {Flavor::kPcre2, "u", "[[:alpha:]]", "0.0", "A letter in any script"},
      {Flavor::kPcre2, "u", "[[:xdigit:]]", "0.0", "A hexadecimal digit (0–9, a–f, A–F)"},
      {Flavor::kPcre2, "", "[[:^digit:]]", "0.0", "A character that is not a digit (0–9)"},
      {Flavor::kRuby, "", "[[:upper:]]", "0.0", "An uppercase letter in any script"},
      {Flavor::kPosixEre, "", "[[:punct:]]", "0.0", "A punctuation character in any script"},
      {Flavor::kRuby, "", "[[:^alpha:]]", "0.0", "A character that is not a letter in any script"},
      {Flavor::kPcre2, "", "[[:^ascii:]]", "0.0", "A character that is not an ASCII character"},
      {Flavor::kPosixEre, "m", "[^a]", "0", "Match a single character NOT in the list below, nor a line feed"},
      {Flavor::kPosixBre, "", "[^a]", "0", "Match a single character NOT in the list below"},
      {Flavor::kVim, "", "[[:upper:]]", "0.0", "An uppercase letter, in any script"},
      {Flavor::kVim, "", "[[:fname:]]", "0.0", "A file name character ('isfname')"},
      {Flavor::kEmacs, "", "[[:space:]]", "0.0", "A character of whitespace syntax"},
      {Flavor::kEmacs, "", "[[:multibyte:]]", "0.0", "A character beyond ASCII"},
      {Flavor::kVim, "", "[^a]", "0", "Match a single character NOT in the list below (and not a line break)"},
      {Flavor::kVim, "", "\\_[a]", "0", "Match a single character from the list below, or a line break"},
      {Flavor::kVim, "", "[\\n]", "0", "Match a single character from the list below, or a line break"},
      {Flavor::kVim, "", "[[=e=]]", "0.0", "“e”, or a letter made from it with an accent (the equivalence class [=e=])"},
  };
  ExpectLabels(kCases);
  // The glyphs follow ExplainPosix: PCRE2's negated form shows [:^:], Vim's classes always show
  // [::], and an equivalence class shows [==].
  constexpr LookCase kLooks[] = {
      {Flavor::kPcre2, "", "[[:^alpha:]]", "0.0", "class [:^:] negated"},
      {Flavor::kVim, "", "[[:alpha:]]", "0.0", "class [::]"},
      {Flavor::kVim, "", "[[=e=]]", "0.0", "class [==]"},
  };
  ExpectLooks(kLooks);
}

// These are Vim-only constructs. Several refer to editor state the matcher here never has, and
// their labels say that such positions never match.
TEST(ExplainFlavors, VimSpecials) {
  // \n outside brackets takes ExplainChar's Vim branch. \%5c counts bytes from 1, while \%>5v
  // counts screen columns with a tab taking up to 8.
  constexpr LabelCase kCases[] = {
      {Flavor::kVim, "", "\\n", "0", "Match the end of a line (the line break, in Quilvex’s text)"},
      {Flavor::kVim, "", "\\c", "0", "Ignore case in the whole pattern (\\c, wherever it is, wins over the i flag)"},
      {Flavor::kVim, "", "\\Va", "0",
       "Very nomagic from here on: only \\ is special (and ^ first, $ last), so everything else is itself"},
      {Flavor::kVim, "", "\\Za", "0",
       "Ignore combining characters: a letter matches with or without an accent mark after it"},
      {Flavor::kVim, "", "a\\&b", "0", "Match where each of these two matches, starting here; the match is the last one’s"},
      {Flavor::kVim, "", "a\\&b", "0.0", "This must match here (not taken)"},
      {Flavor::kVim, "", "a\\&b", "0.1", "And this, which is the match"},
      {Flavor::kVim, "", "\\%[ab]", "0",
       "Match as much of this sequence as matches, in order: all of it, the first parts, or none"},
      {Flavor::kVim, "", "\\%23l", "0", "Assert position in line 23"},
      {Flavor::kVim, "", "\\%<23l", "0", "Assert position before line 23"},
      {Flavor::kVim, "", "\\%.l", "0", "Assert position in the cursor’s line (Quilvex has no cursor)"},
      {Flavor::kVim, "", "\\%>.l", "0", "Assert position after the cursor’s line (Quilvex has no cursor)"},
      {Flavor::kVim, "", "\\%5c", "0", "Assert position at column 5 (counting bytes from 1)"},
      {Flavor::kVim, "", "\\%>5v", "0", "Assert position after screen column 5 (a tab taking up to 8)"},
      {Flavor::kVim, "", "\\%<.c", "0", "Assert position before the cursor’s column (Quilvex has no cursor)"},
      {Flavor::kVim, "", "\\%'m", "0", "Assert position at mark “m” (Quilvex has no marks, so never)"},
      {Flavor::kVim, "", "\\%V", "0", "Assert position inside the Visual area (Quilvex has none, so never)"},
      {Flavor::kVim, "", "\\%#", "0", "Assert position at the cursor (Quilvex has none, so never)"},
      {Flavor::kVim, "", "\\%C", "0", "Skip any combining characters here"},
      {Flavor::kVim, "", "a\\zeb", "1",
       "End the match here: what follows must still match, but isn’t part of the match"},
      {Flavor::kVim, "", "\\(a\\)", "0", "Capturing group 1"},
  };
  ExpectLabels(kCases);
  // "char \n" is the glyph ExplainChar sets for Vim's line break. The mark, Visual and cursor
  // anchors carry warn, but a line-number anchor does not.
  constexpr LookCase kLooks[] = {
      {Flavor::kVim, "", "\\n", "0", "char \\n"},
      {Flavor::kVim, "", "\\v", "0", "group \\v"},
      {Flavor::kVim, "", "\\%(a\\)", "0", "group \\%( \\)"},
      {Flavor::kVim, "", "\\(a\\)", "0", "group \\( \\)"},
      {Flavor::kVim, "", "a\\&b", "0", "alternation \\&"},
      {Flavor::kVim, "", "\\%[ab]", "0", "group \\%[]"},
      {Flavor::kVim, "", "\\%<'m", "0", "anchor \\%' warn"},
      {Flavor::kVim, "", "\\%3v", "0", "anchor \\%v"},
      {Flavor::kVim, "", "\\_.", "0", "dot \\_."},
  };
  ExpectLooks(kLooks);
}

// Covers Emacs syntax and category escapes, groups numbered explicitly with \(?7:, and point. An
// unknown syntax class or category gives a row saying it matches nothing.
TEST(ExplainFlavors, EmacsSpecials) {
  constexpr LabelCase kCases[] = {
      {Flavor::kEmacs, "", "\\s-", "0", "Match a character of whitespace syntax"},
      {Flavor::kEmacs, "", "\\s_", "0",
       "Match a character of symbol (word characters and _ - + * / and the like, as the syntax table has them) "
       "syntax"},
      {Flavor::kEmacs, "", "\\S(", "0", "Match a character not of open parenthesis syntax"},
      {Flavor::kEmacs, "", "\\s9", "0", "There is no syntax class “9”, so this matches nothing"},
      {Flavor::kEmacs, "", "\\cg", "0", "Match a character in Emacs’s category “Greek”"},
      {Flavor::kEmacs, "", "\\C|", "0", "Match a character not in Emacs’s category “line breakable”"},
      {Flavor::kEmacs, "", "\\cZ", "0", "There is no category “Z”, so this matches nothing"},
      {Flavor::kEmacs, "", "\\=", "0",
       "Assert position at point: where this search started (where the last match ended, or a character after it)"},
      {Flavor::kEmacs, "", "\\b", "0",
       "Assert position at a word boundary: between a word character and another, between words of two scripts, or "
       "at the very start or end of the text"},
      {Flavor::kEmacs, "", "\\(?7:a\\)", "0", "Capturing group 7 (numbered so)"},
      {Flavor::kEmacs, "", "\\(a\\)", "0", "Capturing group 1"},
      {Flavor::kEmacs, "", "\\(?:a\\)", "0", "Non-capturing group"},
      {Flavor::kEmacs, "", "^", "0", "Assert position at the start of a line"},
  };
  ExpectLabels(kCases);
  // \s9 names no syntax class, so its look is an error with warn rather than a shorthand.
  constexpr LookCase kLooks[] = {
      {Flavor::kEmacs, "", "\\sw", "0", "shorthand \\sw"},
      {Flavor::kEmacs, "", "\\Sw", "0", "shorthand \\Sw negated"},
      {Flavor::kEmacs, "", "\\s9", "0", "error \\s9 warn"},
      {Flavor::kEmacs, "", "\\(?7:a\\)", "0", "group \\(?7: \\)"},
      {Flavor::kEmacs, "", "\\(?:a\\)", "0", "group \\(?: \\)"},
      {Flavor::kEmacs, "", "\\(a\\)", "0", "group \\( \\)"},
      {Flavor::kEmacs, "", "\\_<", "0", "anchor \\_<"},
  };
  ExpectLooks(kLooks);
}

// Lua's %b and %f take their delimiters and their set inline. The set of %f is explained as a
// class child at "0.0", with its members one level below at "0.0.0".
TEST(ExplainFlavors, LuaSpecials) {
  // Lua's %w has no underscore, unlike \w elsewhere. "()a" is a position capture and is numbered
  // like a group.
  constexpr LabelCase kCases[] = {
      {Flavor::kLua, "", "%b()", "0",
       "Match a balanced run: “(”, then text in which every “(” is closed by a “)”, up to the “)” that closes "
       "the first"},
      {Flavor::kLua, "", "%b«»", "0",
       "Match a balanced run: “«”, then text in which every “«” is closed by a “»”, up to the “»” that closes "
       "the first"},
      {Flavor::kLua, "", "%f[%w]", "0",
       "Assert a frontier: the character before is not in the set below, and the one after is (the text’s start "
       "and end count as the character \\0)"},
      {Flavor::kLua, "", "%f[%w]", "0.0", "Match a single character from the list below"},
      {Flavor::kLua, "", "%f[^a-z]", "0.0", "Match a single character NOT in the list below"},
      {Flavor::kLua, "", "%f[%w]", "0.0.0", "An ASCII letter or digit (a–z, A–Z, 0–9; no underscore)"},
      {Flavor::kLua, "", "()a", "0", "Position capture 1: captures where it is (a number, counting from 1), not text"},
      {Flavor::kLua, "", "(a)", "0", "Capturing group 1"},
      {Flavor::kLua, "", "(a)%1", "1", "Match the same text as most recently captured by group 1"},
  };
  ExpectLabels(kCases);
  constexpr LookCase kLooks[] = {
      {Flavor::kLua, "", "%b()", "0", "group %b"},
      {Flavor::kLua, "", "%f[%w]", "0", "anchor %f[ ]"},
      {Flavor::kLua, "", "()", "0", "group ()"},
      {Flavor::kLua, "", "%d", "0", "shorthand %d"},
  };
  ExpectLooks(kLooks);
}

// The same mode letter names a different switch per flavor. Java's U turns on every-script classes
// while PCRE2's U makes quantifiers lazy, and letters after '-' are listed with "off".
TEST(ExplainFlavors, ModeLettersByFlavor) {
  constexpr LabelCase kCases[] = {
      {Flavor::kJava, "", "(?U)", "0", "From here to the end of the group: \\d, \\w, \\s and \\b know every script on"},
      {Flavor::kPcre2, "", "(?U)", "0", "From here to the end of the group: quantifiers lazy unless followed by ? on"},
      {Flavor::kJava, "", "(?u-d)", "0",
       "From here to the end of the group: ignoring case knows every script on, only \\n ends a line off"},
      {Flavor::kIcu, "", "(?w)", "0",
       "From here to the end of the group: \\b follows Unicode’s word boundaries (UAX #29) on"},
      {Flavor::kRust, "", "(?R)", "0", "From here to the end of the group: \\r\\n counts as one line break on"},
      {Flavor::kSwift, "", "(?x)", "0",
       "From here to the end of the group: whitespace (also in classes) and # comments ignored on"},
      {Flavor::kPerl, "", "(?l)", "0", "From here to the end of the group: \\w, \\s and case by the locale’s rules on"},
      {Flavor::kPerl, "", "(?p)", "0",
       "From here to the end of the group: ${^MATCH}, ${^PREMATCH} and ${^POSTMATCH} kept on"},
      {Flavor::kPython, "", "(?a)", "0", "From here to the end of the group: ASCII-only \\d, \\s, \\w and POSIX classes on"},
      {Flavor::kRuby, "", "(?m)", "0", "From here to the end of the group: dot matches line breaks on"},
      {Flavor::kDotnet, "", "(?n-i:a)", "0", "Group with modes: plain groups don’t capture on, case insensitive off"},
  };
  ExpectLabels(kCases);
}

// Inline modes reach only the rows after them within their group. In "a(?i:b)c", only the b at
// "1.0" is case insensitive, and (?i) inside "(a(?i)b|c)" reaches the next alternative's c.
TEST(ExplainFlavors, InlineModesChangeWhatFollows) {
  // This is Emacs's case rule from EmacsPatternTurnsCaseOn under i. "aB" turns case back on
  // because of the B, "a\W" does not because the backslash makes W an operator, and [[:upper:]]
  // does.
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "(?i)ab", "1", "Match the characters “ab” literally (case insensitive)"},
      {Flavor::kPcre2, "", "a(?i:b)c", "0", "Match the character “a” literally (case sensitive)"},
      {Flavor::kPcre2, "", "a(?i:b)c", "1.0", "Match the character “b” literally (case insensitive)"},
      {Flavor::kPcre2, "", "a(?i:b)c", "2", "Match the character “c” literally (case sensitive)"},
      {Flavor::kPcre2, "i", "(?-i:x)y", "0.0", "Match the character “x” literally (case sensitive)"},
      {Flavor::kPcre2, "i", "(?-i:x)y", "1", "Match the character “y” literally (case insensitive)"},
      {Flavor::kPcre2, "", "((?i)a)b", "0.1", "Match the character “a” literally (case insensitive)"},
      {Flavor::kPcre2, "", "(a(?i)b|c)", "0.0.1.0", "Match the character “c” literally (case insensitive)"},
      {Flavor::kPcre2, "", "(a(?i)b|c)", "0.0.0.0", "Match the character “a” literally (case sensitive)"},
      {Flavor::kPcre2, "", "((?i)a)b", "1", "Match the character “b” literally (case sensitive)"},
      {Flavor::kPerl, "i", "(?^)x", "1", "Match the character “x” literally (case sensitive)"},
      {Flavor::kPerl, "", "(?a)\\w", "1", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kRust, "", "(?-u)\\w", "1", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kPcre2, "", "(?a)\\w", "1", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kPcre2, "", "(?s).", "1", "Match any single character"},
      {Flavor::kPcre2, "s", "(?-s).", "1", "Match any single character except a line feed (\\n)"},
      {Flavor::kRuby, "", "(?m:.)", "0.0", "Match any single character"},
      {Flavor::kJavascript, "", "(?m:$)", "0.0", "Assert position at the end of a line"},
      {Flavor::kPcre2, "m", "(?^)$", "1", "Assert position at the end of the string, or before a line break at its very end"},
      {Flavor::kJava, "", "(?d).", "1", "Match any single character except a line feed (\\n)"},
      {Flavor::kJava, "", "(?U)\\w", "1", "Match a letter, digit or underscore in any script"},
      {Flavor::kPython, "", "(?a:\\d)", "0.0", "Match a digit (0–9)"},
      {Flavor::kEmacs, "i", "ab", "0", "Match the characters “ab” literally (case insensitive)"},
      {Flavor::kEmacs, "i", "aB", "0", "Match the characters “aB” literally (case sensitive)"},
      {Flavor::kEmacs, "i", "a\\W", "0", "Match the character “a” literally (case insensitive)"},
      {Flavor::kEmacs, "i", "a[[:upper:]]", "0", "Match the character “a” literally (case sensitive)"},
      {Flavor::kVim, "", "a\\c", "0", "Match the character “a” literally (case insensitive)"},
      {Flavor::kVim, "i", "\\Ca", "1", "Match the character “a” literally (case sensitive)"},
      {Flavor::kVim, "", "\\Ca\\c", "1", "Match the character “a” literally (case insensitive)"},
  };
  // Vim's \c and \C apply to the whole pattern wherever they stand. A \c after "a" still makes it
  // insensitive, and in "\Ca\c" the \c wins.
  ExpectLabels(kCases);
}

// A switch announces a mode; every construct after it must be worded by that
// mode, not by the flags alone.
TEST(ExplainFlavors, EachConstructFollowsTheModesInForceWhereItStands) {
  // Each narrowing field of ExplainContext is exercised. PCRE2's aD sets ascii_digit only, so \d
  // after it is 0–9 while \w keeps every script. Plain a narrows all of them, and (?-a) restores
  // ucp from the u flag, but without u the later \d stays 0–9.
  constexpr LabelCase kCases[] = {
      // PCRE2: aD, aS, aW, aP and aT narrow one kind of class under u; a all.
      {Flavor::kPcre2, "u", "(?aD)\\d", "1", "Match a digit (0–9)"},
      {Flavor::kPcre2, "u", "(?aD)\\w", "1", "Match a letter, digit or underscore in any script"},
      {Flavor::kPcre2, "u", "(?a)\\d(?-a)\\d", "1", "Match a digit (0–9)"},
      {Flavor::kPcre2, "u", "(?a)\\d(?-a)\\d", "3", "Match a decimal digit in any script"},
      {Flavor::kPcre2, "", "(?a)\\d(?-a)\\d", "3", "Match a digit (0–9)"},
      {Flavor::kPcre2, "u", "(?aS)[\\s\\d]", "1.0",
       "A whitespace character (space, tab, line feed, carriage return, form feed or vertical tab)"},
      {Flavor::kPcre2, "u", "(?aS)[\\s\\d]", "1.1", "A decimal digit in any script"},
      {Flavor::kPcre2, "u", "(?aW:\\w)\\w", "0.0", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kPcre2, "u", "(?aW:\\w)\\w", "1", "Match a letter, digit or underscore in any script"},
      {Flavor::kPcre2, "u", "(?aP)[[:alpha:]]", "1.0", "A letter"},
      {Flavor::kPcre2, "u", "(?aT)[[:digit:][:alpha:]]", "1.0", "A digit (0–9)"},
      {Flavor::kPcre2, "u", "(?aT)[[:digit:][:alpha:]]", "1.1", "A letter in any script"},
      // (*UCP) stands before the pattern and reaches all of it.
      {Flavor::kPcre2, "", "(*UCP)\\d", "1", "Match a decimal digit in any script"},
      {Flavor::kPcre2, "", "(*UCP)x|[[:alpha:]]", "0.1.0.0", "A letter in any script"},
      // Swift: D, S, W and P.
      {Flavor::kSwift, "", "(?D)\\d", "1", "Match a digit (0–9)"},
      {Flavor::kSwift, "", "(?W)\\d\\w", "1", "Match a decimal digit in any script"},
      {Flavor::kSwift, "", "(?W)\\d\\w", "2", "Match a word character (a–z, A–Z, 0–9 or underscore)"},
      {Flavor::kSwift, "", "(?S)\\s", "1",
       "Match a whitespace character (space, tab, line feed, carriage return, form feed or vertical tab)"},
      {Flavor::kSwift, "", "(?P)[[:alpha:]]", "1.0", "A letter"},
      // Ruby: u makes \d, \w and \s every script's; a keeps the POSIX
      // brackets to ASCII too; d returns to the default.
      {Flavor::kRuby, "", "(?u)\\w", "1", "Match a letter, digit or underscore in any script"},
      {Flavor::kRuby, "", "(?u)\\h", "1", "Match a hexadecimal digit (0–9, a–f, A–F)"},
      {Flavor::kRuby, "", "(?u)\\d(?d)\\d", "3", "Match a digit (0–9; (?u) for every script’s)"},
      {Flavor::kRuby, "", "(?a)[[:alpha:]]", "1.0", "A letter"},
      {Flavor::kRuby, "", "(?a)(?d)[[:alpha:]]", "2.0", "A letter in any script"},
      {Flavor::kRuby, "", "(?^)$", "1", "Assert position at the end of a line"},
      // Python's u inside an a group, Perl's u after a.
      {Flavor::kPython, "", "(?a:(?u:\\d))", "0.0.0", "Match a decimal digit in any script"},
      {Flavor::kPerl, "", "(?a)\\d(?u)\\d", "3", "Match a decimal digit in any script"},
      // Rust's R: a carriage return ends a line too, so the dot leaves it.
      {Flavor::kRust, "", "(?R).", "1", "Match any single character except a line feed or carriage return"},
      {Flavor::kRust, "R", "(?-R).", "1", "Match any single character except a line feed (\\n)"},
      {Flavor::kRust, "R", ".", "0", "Match any single character except a line feed or carriage return"},
  };
  // Rust's R sets crlf, which moves the dot to the line feed or carriage return wording, and (?-R)
  // inside the pattern returns it to \n alone.
  ExpectLabels(kCases);
}

// Articles follow the word after them: "an escape" and "a tab", while awk's note uses "the".
// Quantifier counts are written as words, with "time" singular for one.
TEST(ExplainFlavors, ArticlesFollowTheWordAfterThem) {
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "\\e", "0", "Match an escape character"},
      {Flavor::kVim, "", "\\e", "0", "Match an escape character"},
      {Flavor::kVim, "", "\\%d1114112", "0", "Match a character beyond Unicode"},
      {Flavor::kPcre2, "", "\\t", "0", "Match a tab character"},
      {Flavor::kCppAwk, "", "\\t", "0", "Match the tab character"},
      {Flavor::kPcre2, "u", "[[:^upper:]]", "0.0", "A character that is not an uppercase letter in any script"},
      {Flavor::kPcre2, "", "[[:^alpha:]]", "0.0", "A character that is not a letter"},
      {Flavor::kJavascript, "", "[ ]", "0.0", "A space"},
      {Flavor::kJavascript, "", "a?", "0.0",
       "Between zero and one time, as many times as possible, giving back as needed (greedy)"},
      {Flavor::kJavascript, "", "a{0,2}", "0.0",
       "Between zero and two times, as many times as possible, giving back as needed (greedy)"},
  };
  ExpectLabels(kCases);
}

// Rows that can never match are marked, as errors are.
TEST(ExplainFlavors, RowsThatMatchNothingWarn) {
  // Only constructs that can never match carry warn. [] does, while [^] and []] do not. PCRE2's
  // (*FAIL) and (*F) do while (*ACCEPT) does not, and Vim's Visual, cursor and mark anchors do
  // while a line anchor does not.
  constexpr LookCase kLooks[] = {
      {Flavor::kJavascript, "", "[]", "0", "class [ ] warn"},
      {Flavor::kJavascript, "", "[^]", "0", "class [^ ] negated"},
      {Flavor::kPcre2, "", "[]]", "0", "class [ ]"},
      {Flavor::kPcre2, "", "a(*FAIL)", "1", "verb (*FAI) warn"},
      {Flavor::kPcre2, "", "a(*F)", "1", "verb (*FAI) warn"},
      {Flavor::kPcre2, "", "a(*ACCEPT)", "1", "verb (*ACC)"},
      {Flavor::kVim, "", "\\%Va", "0", "anchor \\%V warn"},
      {Flavor::kVim, "", "\\%#a", "0", "anchor \\%# warn"},
      {Flavor::kVim, "", "\\%'ma", "0", "anchor \\%' warn"},
      {Flavor::kVim, "", "\\%23la", "0", "anchor \\%l"},
  };
  ExpectLooks(kLooks);
}

// An empty mode switch reads "none", and the C++ extended grammar rejects \w as an escape it does
// not know.
TEST(ExplainFlavors, ModeSwitchesAndEscapesTheEngineReadsOtherwise) {
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "(?-)a", "0", "From here to the end of the group: none"},
      {Flavor::kDotnet, "", "(?-:a)", "0", "Group with modes: none"},
      {Flavor::kCppExtended, "", "\\w", "0", "\\w isn’t an escape this grammar knows"},
  };
  ExpectLabels(kCases);
}

}  // namespace
}  // namespace qx::explain
