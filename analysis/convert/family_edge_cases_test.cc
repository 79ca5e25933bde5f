// The converter's edge cases: the conversions a user meets first, each stated
// whole (pattern, flags, every note).

#include <gtest/gtest.h>

#include "analysis/convert/family_test_support.h"

namespace qx::convert::testing {
namespace {

// Going by their values, each row gives the source and target flavor, the pattern and flags, then
// the expected pattern, flags and notes as "severity: message". For example, PCRE2's a$ becomes
// a(?=\n?$) for JavaScript, while JavaScript's a$ becomes a\z for PCRE2.
TEST(FamilyEdgeCases, WholeConversions) {
  ExpectRows({
      {"javascript", "dotnet", "\\d+", "", "\\d+", "",
       {"differs: \\d, \\w and \\s match only ASCII in JavaScript, but any script in .NET"}},
      {"pcre2", "javascript", "a$", "", "a(?=\\n?$)", "", {}},
      {"javascript", "pcre2", "a$", "", "a\\z", "", {}},
      {"javascript", "python", "(?<year>\\d{4})", "", "(?P<year>\\d{4})", "a", {}},
      {"pcre2", "javascript", "a++", "", "a+", "",
       {"differs: JavaScript has no possessive quantifiers like ++, so they become greedy ones"}},
      {"pcre2", "dotnet", "a++", "", "(?>a+)", "", {}},
      {"pcre2", "javascript", "(?i)abc", "", "abc", "i", {}},
      {"pcre2", "javascript", "a(?i)bc", "", "a(?i)bc", "",
       {"lost: JavaScript can’t switch modes for the rest of a pattern; use (?i:…) around the part instead"}},
      {"pcre2", "posix-bre", "(?:ab)+", "", "\\(ab\\)\\+", "",
       {"differs: POSIX takes the longest match overall; the Perl family repeats as it first can, so with a "
        "repeated part of more than one character, as in \\w*(..)+, the match can end sooner there",
        "differs: POSIX BRE has no non-capturing groups: (?:…) becomes a group, and the groups after it are "
        "numbered on"}},
      {"pcre2", "go", "x{1001}", "", "x{1001}", "", {"lost: Go allows at most 1000 repetitions in {n,m}"}},
      {"dotnet", "pcre2", "(?<n>a)|(?<n>b)", "", "(?<n>a)|(?<n>b)", "J",
       {"differs: In .NET groups sharing a name are one group; in PCRE2 they are separate ones"}},
      {"pcre2", "posix-ere", ".", "", ".", "m", {}},
  });
}

// (?:ab) becomes a capturing group for POSIX BRE, so (c) turns into group 2 and the \1 that named
// it must be written \2.
TEST(FamilyEdgeCases, LaterBackreferenceCountsTheNewGroup) {
  const Conversion c = Family("pcre2", "posix-bre", "(?:ab)(c)\\1");
  EXPECT_EQ(Utf8(c.pattern), "\\(ab\\)\\(c\\)\\2");
}

// Group references in a replacement change syntax with the target. $<year> becomes \g<year> for
// Python, with replacement_escapes left unset; $1x becomes $01x for JavaScript, with escapes set
// to false.
TEST(FamilyEdgeCases, ReplacementsFollowTheTarget) {
  const Conversion python = Family("javascript", "python", "(?<year>\\d{4})", "", "$<year>");
  EXPECT_EQ(Utf8(*python.replacement), "\\g<year>");
  EXPECT_FALSE(python.replacement_escapes.has_value());

  EXPECT_EQ(Utf8(*Family("pcre2", "python", "(a)", "", "$1x").replacement), "\\g<1>x");
  const Conversion js = Family("pcre2", "javascript", "(a)", "", "$1x");
  EXPECT_EQ(Utf8(*js.replacement), "$01x");
  EXPECT_EQ(js.replacement_escapes, std::optional<bool>(false));
}

// When source and target are the same flavor, the pattern, flags and replacement come back as
// given, with no notes and changed false, even with escapes on.
TEST(FamilyEdgeCases, SameFlavorThroughConvertPatternIsUnchanged) {
  ConversionInput input{.pattern = u"(a)+$", .flags = "gi", .replacement = u"$1", .replacement_escapes = true};
  const Conversion c = ConvertPattern(input, catalogue::Flavor::kPcre2, catalogue::Flavor::kPcre2);
  EXPECT_EQ(c.pattern, input.pattern);
  EXPECT_EQ(c.flags, "gi");
  EXPECT_EQ(c.replacement, input.replacement);
  EXPECT_TRUE(c.notes.empty());
  EXPECT_FALSE(c.changed);
}

}  // namespace
}  // namespace qx::convert::testing
