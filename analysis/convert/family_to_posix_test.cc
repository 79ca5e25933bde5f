// Conversions to and from the POSIX flavors: bracket expressions, BRE's
// backslashed operators, renumbered groups, anchors and sed's replacements.

#include <gtest/gtest.h>

#include "analysis/convert/family_test_support.h"

namespace qx::convert::testing {
namespace {

// Expected text of the note Write adds to every alternation when exactly one of the two flavors is
// POSIX; Notes prefixes it with "differs: " because it is added as NoteSeverity::kDiffers.
constexpr const char* kLongestAlternative =
    "differs: POSIX takes the longest match of all the alternatives; the Perl family takes the first alternative "
    "that matches, so a|ab finds a there, ab in POSIX";

// Expected on rows where a repeated group crosses between POSIX and the Perl family, even when the
// converted pattern has the same shape.
constexpr const char* kRepeatedGroup =
    "differs: POSIX picks what a repeated group captures by rules of its own, so the groups can differ even where "
    "the match is the same";

// Each row lists its notes in the order they are added, and ExpectRows compares the whole list.
// For example, a+? to BRE loses the lazy ?, and + is rebuilt as \+ because BRE backslashes its
// operators. In a{300} the {300} is rebuilt rather than copied and gets the 255-repetition note.
// In a*+ the possessive + is dropped with a differs note.
TEST(FamilyToPosix, OperatorsAndGroups) {
  ExpectRows({
      {"pcre2", "posix-ere", "a|ab", "", "a|ab", "", {kLongestAlternative}},
      {"pcre2", "posix-bre", "(a|b){2,3}", "", "\\(a\\|b\\)\\{2,3\\}", "", {kLongestAlternative, kRepeatedGroup}},
      {"pcre2", "posix-bre", "a+?", "", "a\\+", "",
       {"lost: POSIX BRE has no lazy quantifiers like *?: POSIX takes the longest match"}},
      {"pcre2", "posix-ere", "a{300}", "", "a{300}", "", {"lost: POSIX ERE allows at most 255 repetitions in {n,m}"}},
      {"pcre2", "posix-ere", "a*+", "", "a*", "",
       {"differs: POSIX ERE has no possessive quantifiers like ++, so they become greedy ones"}},
      {"pcre2", "posix-ere", "(?<n>a)\\k<n>", "", "(a)\\1", "",
       {"differs: POSIX ERE has no named groups: (?<n>…) is group 1 there",
        "lost: POSIX ERE has no backreferences; POSIX BRE has them"}},
      {"pcre2", "posix-bre", "(?i:a)(b)\\1", "", "\\(a\\)\\(b\\)\\2", "",
       {"lost: POSIX BRE can’t switch modes for a part, as (?i:…) does"}},
      {"pcre2", "posix-ere", "(?=a)", "", "(?=a)", "", {"lost: POSIX ERE has no lookarounds"}},
      {"pcre2", "posix-ere", "(?>a)", "", "(?>a)", "", {"lost: POSIX ERE has no atomic groups"}},
      {"pcre2", "posix-bre", "a\\.b*c?", "", "a\\.b*c\\?", "", {}},
      {"pcre2", "posix-ere", "a\\.b\\{", "", "a\\.b\\{", "", {}},
      {"pcre2", "posix-ere", "\\t\\x{1}\\x{2}", "", "\\t\\x{1}\\x{2}", "", {}},
      {"javascript", "posix-ere", "\\u0002", "", "\\x02", "", {}},
  });
}

// Without u, \w becomes the ASCII range [A-Za-z0-9_]; with u it becomes [[:alnum:]_]. A backslash
// inside a bracket expression is literal, so escaped ], ^ and - are moved to the positions where
// POSIX reads them as themselves.
TEST(FamilyToPosix, ClassesAndClassEscapes) {
  ExpectRows({
      {"pcre2", "posix-ere", "\\d\\w\\s\\D", "", "[[:digit:]][A-Za-z0-9_][[:space:]][^[:digit:]]", "", {}},
      {"pcre2", "posix-ere", "\\d\\w\\s\\D", "u", "[[:digit:]][[:alnum:]_][[:space:]][^[:digit:]]", "", {}},
      {"pcre2", "posix-ere", "[\\d_]", "", "[[:digit:]_]", "", {}},
      {"pcre2", "posix-ere", "[^\\D]", "", "[^\\D]", "",
       {"lost: A negated \\D inside a class can’t be written in POSIX ERE"}},
      {"pcre2", "posix-ere", "[a\\]-]", "", "[]a-]", "", {}},
      {"pcre2", "posix-ere", "[\\^a]", "", "[a^]", "", {}},
      {"pcre2", "posix-ere", "[\\^]", "", "\\^", "", {}},
      {"javascript", "posix-ere", "[[.a.]", "", "[.a.[]", "", {}},
      // PCRE2's classes without u are ASCII, musl's every script's.
      {"pcre2", "posix-ere", "[[:^alpha:]][^[:^digit:]]", "", "[^a-zA-Z][0-9]", "", {}},
      {"pcre2", "posix-ere", "[[:alpha:]]", "u", "[[:alpha:]]", "", {}},
      {"pcre2", "posix-ere", "[a[:^alpha:]]", "", "[a[:^alpha:]]", "",
       {"lost: A negated POSIX class like [:^alpha:] can only be converted on its own in a class"}},
      {"javascript", "posix-ere", "[]", "", "[]", "", {"lost: POSIX ERE has no empty classes like [] and [^]"}},
      {"javascript", "posix-bre", "^*a", "", "a", "", {}},
      {"pcre2", "posix-ere", "[\\^\\-]", "", "[-^]", "", {}},
      {"pcre2", "posix-ere", "[\\t]", "", "[\t]", "",
       {"lost: A control character in a class can’t be written in POSIX ERE: in a bracket expression a "
        "backslash is just a backslash"}},
      {"pcre2", "posix-ere", "\\N", "", ".", "",
       {"differs: POSIX ERE can’t say “not a line feed” whatever m says (a bracket expression can’t hold \\n)"}},
      {"pcre2", "posix-ere", "\\p{Lu}\\p{Nd}", "", "[[:upper:]][[:digit:]]", "",
       {"differs: POSIX’s [:digit:] is only 0–9, \\p{Nd} every script’s digits"}},
      {"pcre2", "posix-ere", "\\p{Greek}", "", "\\p{Greek}", "",
       {"lost: POSIX ERE has no Unicode properties like \\p{Greek}"}},
  });
}

// \A and \z become ^ and $ only while m is off; with m, POSIX's ^ is the line's, so \A is kept as
// ^ with a lost note.
TEST(FamilyToPosix, Anchors) {
  ExpectRows({
      {"pcre2", "posix-ere", "\\Aa\\z", "", "^a$", "", {}},
      {"pcre2", "posix-ere", "\\Aa", "m", "^a", "m",
       {"lost: POSIX ERE has no very start or end of the text with m: ^ and $ are the line’s there"}},
      {"pcre2", "posix-ere", "a$", "", "a$", "",
       {"differs: $ in POSIX ERE matches only at the very end, not before a final line break"}},
      {"javascript", "posix-ere", "a$", "", "a$", "", {}},
      {"pcre2", "posix-bre", "a\\Z", "", "a$", "",
       {"differs: POSIX BRE’s $ is the very end, not before a final line break"}},
      {"pcre2", "posix-bre", "a^b", "m", "a^b", "m",
       {"differs: POSIX (musl, as macOS’s grep) gives up a match where a ^ that isn’t first in the pattern can’t "
        "match, even in an alternative like (^|a) or an optional group",
        "lost: POSIX BRE reads ^ as an anchor only at the start of the pattern, a group or an alternative"}},
      {"pcre2", "posix-ere", "\\bx", "", "\\bx", "",
       {"differs: POSIX ERE (musl) counts the very start and end of the text as word boundaries, whatever is "
        "there",
        "differs: \\b in POSIX ERE knows every script’s letters, in PCRE2 only ASCII"}},
      {"pcre2", "posix-ere", "\\Ga", "", "\\Ga", "", {"lost: POSIX ERE has no \\G"}},
  });
}

// Conversions out of POSIX into the Perl family, where the longest-match and group-capture notes
// appear from the other side.
TEST(FamilyToPosix, FromPosix) {
  ExpectRows({
      {"posix-ere", "javascript", "\\d", "", "\\d", "",
       {"differs: \\d, \\w and \\s match only ASCII in JavaScript, but any script in POSIX ERE"}},
      {"posix-ere", "pcre2", "a|ab", "", "a|ab", "", {kLongestAlternative}},
      {"posix-bre", "pcre2", "\\(a\\)*\\1", "", "(a)*\\1", "",
       {"differs: \\1 refers to a group that may not take part in the match, which PCRE2 doesn’t take as POSIX "
        "BRE does",
        kRepeatedGroup}},
      {"posix-ere", "pcre2", "a^b", "", "a^b", "",
       {"differs: POSIX (musl, as macOS’s grep) gives up a match where a ^ that isn’t first in the pattern can’t "
        "match, even in an alternative like (^|a) or an optional group"}},
  });
}

// Replacement traced: $1 becomes \1; the literal & is escaped as \&; x stays; the PCRE2 backslash
// before $0 is plain text and is doubled to \\; $0 becomes sed's &; $` is dropped with a lost
// note. The POSIX branch of WriteTemplate never sets an escapes flag, which is why
// replacement_escapes stays empty.
TEST(FamilyToPosix, SedReplacements) {
  const Conversion c = Family("pcre2", "posix-ere", "(a)", "", "$1&x\\$0$`");
  EXPECT_EQ(Utf8(*c.replacement), "\\1\\&x\\\\&");
  EXPECT_FALSE(c.replacement_escapes.has_value());
  EXPECT_EQ(Notes(c.notes),
            std::vector<std::string>{"lost: POSIX ERE replacements can’t insert the text before the match"});
}

}  // namespace
}  // namespace qx::convert::testing
