// Flags and modes between the family flavors: what is kept, added, dropped or
// noted, and the modes that change how the pattern is written.

#include <gtest/gtest.h>

#include "analysis/convert/family_test_support.h"

namespace qx::convert::testing {
namespace {

// Each row gives the source flavor, target flavor, pattern and flags, then the expected pattern,
// flags and notes. POSIX ERE's dot matches line breaks unless m is on, so a PCRE2 pattern without
// s gains m: "a." with no flags stays "a." with m. For "^." adding m would also change ^, so the
// flags stay empty and a note is expected instead.
TEST(FamilyFlags, PosixLineBreaks) {
  // Going the other way, a POSIX ERE dot without m becomes PCRE2's s, while with m nothing more is
  // added.
  ExpectRows({
      {"pcre2", "posix-ere", ".", "ms", ".", "m", {"differs: With m, . in POSIX ERE doesn’t match line breaks"}},
      {"pcre2", "posix-ere", "[^a]", "m", "[^a]", "m",
       {"differs: With m, [^…] in POSIX ERE doesn’t match line breaks either"}},
      {"pcre2", "posix-ere", "a.", "", "a.", "m", {}},
      {"pcre2", "posix-ere", "^.", "", "^.", "",
       {"differs: . in POSIX ERE matches line breaks too (only m stops it, which changes ^, $ and [^…] as well)"}},
      {"pcre2", "posix-ere", ".", "s", ".", "", {}},
      {"posix-ere", "pcre2", "a.b", "", "a.b", "s", {}},
      {"posix-ere", "pcre2", "a.b", "m", "a.b", "m", {}},
  });
}

// Flags the target shares pass through. Flags it lacks are dropped with a "lost" or "differs"
// note, unless the writer can rewrite the pattern in their place.
TEST(FamilyFlags, KeptDroppedAndNoted) {
  // JavaScript has no x, so the blank in "a b" is removed. PCRE2's U swaps greed, so for
  // JavaScript each quantifier is flipped instead (a*?b+ becomes a*b+?), while Go, which has U,
  // keeps it.
  ExpectRows({
      {"pcre2", "python", "a b", "x", "a b", "x", {}},
      {"pcre2", "javascript", "a b", "x", "ab", "", {}},
      {"pcre2", "javascript", "a*?b+", "U", "a*b+?", "", {}},
      {"pcre2", "go", "a*?", "U", "a*?", "U", {}},
      {"pcre2", "javascript", "(?U)a*b+?", "", "a*?b+", "", {}},
      {"pcre2", "go", "(?U)a*", "", "(?U)a*", "", {}},
      {"dotnet", "javascript", "a", "r", "a", "", {"lost: JavaScript has no right-to-left matching"}},
      {"rust", "pcre2", "a", "R", "a", "",
       {"differs: PCRE2 has no CRLF mode: ^, $ and . see only \\n as a line break"}},
      {"rust", "rust", "a", "R", "a", "R", {}},
      {"pcre2", "python", "a", "J", "a", "", {"lost: Python has no J flag for groups sharing a name"}},
      {"javascript", "pcre2", "a", "y", "a", "", {"lost: PCRE2 has no sticky (y) flag; matches may start anywhere"}},
      {"javascript", "pcre2", "[a]", "v", "[a]", "", {"lost: The v flag’s class syntax doesn’t carry over"}},
      {"dotnet", "python", "a", "n", "a", "", {"lost: Python has no n flag: plain groups capture there"}},
      {"dotnet", "pcre2", "a", "n", "a", "n", {}},
      {"java", "icu", "a", "d", "a", "d", {}},
  });
}

// When source and target differ in which scripts \d, \w and \s cover, the target gets flags or
// ASCII rewrites to match: Python's default classes add u for PCRE2, and JavaScript's ASCII-only
// classes add a for Python.
TEST(FamilyFlags, WhoseClassesKnowEveryScript) {
  // From JavaScript to Rust, \W becomes an explicit ASCII class, and \w and \d are wrapped in
  // (?-u:…). Where no flag or rewrite closes the gap, a "differs" note is expected.
  ExpectRows({
      {"python", "pcre2", "\\w", "", "\\w", "u", {}},
      {"python", "pcre2", "a", "i", "a", "iu", {}},
      {"pcre2", "java", "\\w", "u", "\\w", "U", {}},
      {"javascript", "python", "\\w", "", "\\w", "a", {}},
      // Python 3.11's \D in (?a:…) still takes every script's digits.
      {"javascript", "python", "\\w\\D", "i", "(?a:\\w)[^0-9]", "i", {}},
      {"javascript", "rust", "\\w\\W\\d", "", "(?-u:\\w)[^0-9A-Za-z_](?-u:\\d)", "", {}},
      {"javascript", "java", "abc", "i", "abc", "iu", {}},
      {"pcre2", "pcre2", "\\d", "u", "\\d", "u", {}},
      {"python", "javascript", "\\s", "", "\\s", "",
       {"differs: \\d, \\w and \\s match only ASCII in JavaScript, but any script in Python"}},
      {"java", "python", "é", "i", "é", "i",
       {"differs: Java without u matches only ASCII letters in either case; Python any"}},
      {"python", "pcre2", "\\xe9", "ai", "\\xe9", "i",
       {"differs: Python with a matches only ASCII letters in either case; PCRE2 any"}},
  });
}

// With g, a pattern that can match the empty string gets a note about stepping past empty matches;
// a+ cannot match empty and gets none.
TEST(FamilyFlags, EmptyMatchesWithG) {
  ExpectRows({
      {"javascript", "pcre2", "a*", "g", "a*", "g",
       {"differs: This pattern can match an empty string, and JavaScript and PCRE2 step past empty matches "
        "differently, so the list of matches may differ"}},
      {"javascript", "pcre2", "a+", "g", "a+", "g", {}},
  });
}

// Leading switches become flags or stay inline as the target allows, and later ones are kept with
// a note where the target can't apply them to the rest of the pattern. For JavaScript, modifier
// groups become plain (?:…) with one note per mode. For Python, PCRE2's (?aD:…) drops to (?:…)
// while the result is expected to carry the a flag.
TEST(FamilyFlags, InlineSwitches) {
  // A leading (?i) stays as written for Python, POSIX ERE takes it as the i flag, and Go keeps
  // even a mid-pattern (?i).
  ExpectRows({
      {"pcre2", "python", "(?i)a", "", "(?i)a", "", {}},
      {"pcre2", "python", "a(?i)b", "", "a(?i)b", "",
       {"lost: Python can’t switch modes for the rest of a pattern; use (?i:…) around the part instead"}},
      {"pcre2", "python", "(?-i)a", "", "(?-i)a", "",
       {"lost: Python can’t switch modes off for the rest of a pattern"}},
      {"pcre2", "posix-ere", "(?i)a", "", "a", "i", {}},
      {"pcre2", "posix-ere", "a(?i)b", "", "ab", "", {"lost: POSIX ERE has no inline modes like (?i)"}},
      {"pcre2", "go", "a(?i)b", "", "a(?i)b", "", {}},
      {"pcre2", "go", "(?x)a", "", "a", "", {"lost: Go has no inline x mode"}},
      // Outside extended mode blanks are dropped and spaces may be written
      // plain, which an inline x would then swallow.
      {"pcre2", "python", "(?x: a\\ b)", "", "(?:a\\ b)", "", {}},
      {"pcre2", "python", "(?x: a[ ]b)", "", "(?:a[ ]b)", "", {}},
      {"pcre2", "javascript", "(?ims)a", "", "a", "ims", {}},
      // node 20's V8 refuses modifier groups.
      {"pcre2", "javascript", "(?i:a)(?x:b)(?U:c)", "", "(?:a)(?:b)(?:c)", "",
       {"lost: JavaScript has no inline i mode", "lost: JavaScript has no inline x mode",
        "lost: Inline U means something else in JavaScript, so it is left out"}},
      {"pcre2", "python", "(?aD:\\d)", "", "(?:\\d)", "a", {}},
      {"pcre2", "python", "(?a:\\d)", "", "(?a:\\d)", "a", {}},
      {"pcre2", "dotnet", "(?aW:\\w)", "", "(?:\\w)", "",
       {"differs: .NET has no inline mode for ASCII-only \\w: here they know every script",
        "differs: \\d, \\w and \\s match only ASCII in PCRE2, but any script in .NET"}},
      {"rust", "pcre2", "(?-u:\\d)", "", "(?:[0-9])", "u", {}},
  });
}

}  // namespace
}  // namespace qx::convert::testing
