/*
 * Table-driven checks of both translation directions. Each case gives an input pattern and flags
 * and expects a pattern, flags and note messages, with SCOPED_TRACE naming the failing input.
 * Further tests cover relabelling notes to the source flavor, replacement text that is plain or
 * escaped, and the empty-match note that appears with g.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_swift.h"
#include "analysis/convert/bridge_test_support.h"
#include "base/utf16.h"

namespace qx::convert::bridge {
namespace {

using testing::Messages;
using testing::Utf8;

// Covers Swift-only spellings rewritten for PCRE2, u always appearing in the output flags, w being
// dropped, and each note that only warns while leaving the pattern unchanged.
TEST(SwiftToPcre2, Table) {
  const testing::Case cases[] = {
      {R"((?DW)\d+)", "g", R"((?aDaW)\d+)", "gu", {}},
      {R"(\u{41}\N{U+42}c)", "", R"(\x{41}\x{42}c)", "u", {}},
      {R"(a\u{e9}b)", "", R"(a\x{e9}b)", "u", {}},
      {"a$", "", R"(a\z)", "u", {}},
      {"^a$", "m", "^a$", "mu",
       {"With m, Swift’s ^ and $ know every line break (\\r, \\u2028 too); PCRE2’s only \\n"}},
      {"[:alpha:]x", "", "[[:alpha:]]x", "u", {}},
      {"[a--b]", "", "[a--b]", "u", {"PCRE2 has no class operations like && and --"}},
      {R"(\bx)", "w", R"(\bx)", "u", {}},
      {R"(\bx)", "", R"(\bx)", "u",
       {"Swift’s \\b is Unicode’s word boundary (don’t and 3.14 one word each, and one at either "
        "side of a space); PCRE2’s is between \\w and \\W, as Swift’s with w"}},
      {"a.b", "", "a.b", "u",
       {"Swift’s . takes no line break of any kind (\\r, \\u2028 too); PCRE2’s . only not \\n"}},
      {R"(\X)", "", R"(\X)", "u",
       {"Swift matches whole characters: é written as e and a combining accent is one character "
        "there, two in PCRE2; and \\r\\n is one"}},
      {R"(\p{Lu})", "i", R"(\p{Lu})", "iu",
       {"Ignoring case, PCRE2’s \\p{Lu} takes lowercase letters too (and \\p{Ll} uppercase); "
        "Swift’s doesn’t"}},
      {"[[:word:]]", "", "[[:word:]]", "u",
       {"Swift’s [[:word:]] leaves out _ (a bug in Swift); PCRE2’s takes it"}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The inputs are UTF-8 and converted to UTF-16, and the resulting pattern is compared back as
    // UTF-8.
    Translation t = TranslateSwiftToPcre2(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Covers the leading (?DSW) added without u, u being dropped from the flags, and w being added
// when \b appears. It also covers quantified assertions and the atomic group around a possessive
// lazy repeat.
TEST(Pcre2ToSwift, Table) {
  const testing::Case cases[] = {
      {"(?aD)x", "", "(?D)x", "", {}},
      {"(?a)x", "", "(?DSWP)x", "", {}},
      {R"(\d+)", "g", R"((?DSW)\d+)", "g", {}},
      {R"(\d+)", "gu", R"(\d+)", "g", {}},
      {"a$", "", R"(a\Z)", "", {}},
      {R"(\N)", "u", R"([^\n])", "", {}},
      {"[[:alpha:]]", "", "[A-Za-z]", "", {}},
      {R"(\pL\p{^Lu})", "u", R"(\p{L}\P{Lu})", "", {}},
      {R"((a)\g{-1})", "u", R"((a)\g{1})", "", {}},
      {"a(?#c)b", "u", "ab", "", {}},
      {R"(\cA\o{101})", "u", R"(\x{1}\x{41})", "", {}},
      {"(?=a)*b", "u", "(?:(?=a)|)b", "", {}},
      {"(?=a)+b", "u", "(?=a)b", "", {}},
      {"(?:a+?)*+", "u", "(?>(?:a+?)*)", "", {}},
      {R"(\bx)", "u", R"(\bx)", "w", {}},
      {"(?J)(?<n>a)|(?<n>b)", "u", "(?<n>a)|(?<n>b)", "",
       {"Swift doesn’t let groups share a name"}},
      {"a.", "u", "a.", "",
       {"Swift’s . takes no line break of any kind (\\r, \\u2028 too); PCRE2’s . only not \\n"}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Passing "PCRE2" as the source label leaves the expected note texts unchanged.
    Translation t = TranslatePcre2ToSwift(Utf8ToUtf16(c.pattern), c.flags, u"PCRE2");
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Checks that RelabelAll puts the source flavor's name in place of PCRE2.
TEST(Pcre2ToSwift, NotesNameTheSource) {
  Translation t = TranslatePcre2ToSwift(u"a.", "u", u"Java");
  EXPECT_EQ(Messages(t.notes),
            (std::vector<std::string>{
                "Swift’s . takes no line break of any kind (\\r, \\u2028 too); Java’s . only not \\n"}));
}

TEST(SwiftReplacement, TextOnly) {
  using K = TemplatePiece::Kind;
  // A group piece yields no text, only a note.
  std::vector<TemplatePiece> pieces;
  pieces.push_back({K::kText, u"a\\b", 0, {}, {}});
  pieces.push_back({K::kGroup, {}, 1, {}, {}});
  Notes notes;
  // escapes starts true, so the test shows it gets cleared.
  bool escapes = true;
  EXPECT_EQ(Utf8(WriteSwiftReplacement(pieces, &escapes, notes)), "a\\b");
  EXPECT_FALSE(escapes);
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{"Swift’s replacing(_:with:) puts its text in as it is: no "
                                      "groups or the match (the Code tab writes a closure for "
                                      "those)"}));
  std::vector<TemplatePiece> controls;
  controls.push_back({K::kText, u"a\\\n\x01", 0, {}, {}});
  EXPECT_EQ(Utf8(WriteSwiftReplacement(controls, &escapes, notes)), "a\\\\\\n\\u{1}");
  EXPECT_TRUE(escapes);
}

TEST(SwiftChecks, EmptyMatchesWithG) {
  Notes notes;
  AddSwiftChecks(u"a??", "g", notes);
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{"This pattern can match an empty string, and after one Swift "
                                      "goes on from the next character (a?? never finds the a), so "
                                      "the list of matches may differ"}));
}

}  // namespace
}  // namespace qx::convert::bridge
