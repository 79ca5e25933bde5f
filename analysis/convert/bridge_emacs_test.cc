/*
 * Table tests run both translations over a list of cases and compare the written pattern, the
 * flags and the note messages, in order, with the expected ones. Each case also pins the notes a
 * construct must raise: an empty list means the conversion must add none. Two smaller tests call
 * the check functions and the replacement writer directly, and compare the notes they collect in
 * one Notes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_emacs.h"
#include "analysis/convert/bridge_test_support.h"
#include "base/utf16.h"

namespace qx::convert::bridge {
namespace {

using testing::Messages;
using testing::Utf8;

// Must match the bridge's word note character for character, since note messages are compared as
// exact strings.
const char kWord[] =
    "Emacs’s \\w goes by its syntax table: é, Ω and 漢 are word characters, _ isn’t (it’s a "
    "symbol character); PCRE2’s \\w with u takes letters, digits and _";

// \<x\> expects the word note once, although both the start and end anchors add it. [z-a] checks
// that a class of only reversed ranges becomes (?!), and \cg checks that an untranslatable
// category writes nothing.
TEST(EmacsToPcre2, Table) {
  const testing::Case cases[] = {
      {R"(\(?3:x\))", "", "(x)", "mu",
       {"PCRE2 numbers its groups in order: Emacs’s \\(?3:…\\) is group 1 there"}},
      {R"(\(?:ab\)*\(c\))", "g", "(?:ab)*(c)", "gmu", {}},
      {R"(a+?b\{2,3\}.)", "", "a+?b{2,3}.", "mu", {}},
      {R"(\`a\'\=)", "", R"(\Aa\z\G)", "mu", {}},
      {R"(\_<x\_>)", "", R"((?<![\w_])(?=[\w_])x(?<=[\w_])(?![\w_]))", "mu", {}},
      {R"(\<x\>)", "", R"(\b(?=\w)x\b(?<=\w))", "mu", {kWord}},
      {R"(\s-\S-\sw)", "", R"(\s\S\w)", "mu",
       {"Emacs’s \\sw goes by its syntax table; PCRE2’s \\w is close"}},
      {R"(\s.)", "", R"([\p{P}\p{S}])", "mu",
       {"Emacs’s \\s. goes by its syntax table; PCRE2’s [\\p{P}\\p{S}] is close"}},
      {R"(\cg)", "", "", "mu", {"PCRE2 has no categories like Emacs’s \\cg"}},
      {"[[:alpha:][:digit:]_]", "", R"([\p{L}0-9_])", "mu",
       {"Emacs’s [:alpha:] goes by its own tables (syntax and Unicode’s), close to PCRE2’s \\p{L} "
        "but not always the same"}},
      {"[z-a]", "", "(?!)", "mu", {}},
      {"[z-ax]", "", "[x]", "mu", {}},
      {"a(b|c)", "", R"(a\(b\|c\))", "mu", {}},
      {"abc", "i", "abc", "imu", {}},
      {"Abc", "gi", "Abc", "gmu",
       {"With a capital in the pattern, Emacs doesn’t ignore case (search-upper-case): here neither"}},
      {R"(\`*x)", "", R"(\A\*x)", "mu", {}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslateEmacsToPcre2(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Covers laziness being dropped from bounded repeats, possessive quantifiers made greedy, the
// bracket ordering of ], ^ and -, the handling of ^ and $ with and without m, and s turning . into
// a group that also takes a newline.
TEST(Pcre2ToEmacs, Table) {
  const testing::Case cases[] = {
      {"(a|b)+?", "g", R"(\(a\|b\)+?)", "g", {}},
      {"(?:ab){2,3}", "", R"(\(?:ab\)\{2,3\})", "", {}},
      {"a{2}?", "", R"(a\{2\})", "", {"Emacs has no lazy \\{m,n\\}: this one is greedy"}},
      {"a++", "", "a+", "", {"Emacs has no possessive quantifiers like a++: this one gives back"}},
      {R"(a.*?[$]\^)", "", R"(a.*?[$]\^)", "", {}},
      {"^a$", "", R"(\`a\')", "",
       {"PCRE2’s $ (without m) also matches before a line break at the very end; Emacs’s \\' only "
        "at the end"}},
      {"^a$", "m", "^a$", "",
       {"Emacs’s ^ also matches at the very end, after a line break that ends the text; PCRE2’s "
        "(with m) doesn’t"}},
      {R"(\d\D\s\S)", "", R"([0-9][^0-9]\s-\S-)", "", {}},
      {R"([]a^-])", "", "[]a^-]", "", {}},
      {R"([\d\w-])", "", "[0-9[:word:]-]", "",
       {"PCRE2’s \\w without u is ASCII’s; Emacs’s goes by its syntax table, every script"}},
      {"(?<n>a)\\k<n>", "", R"(\(a\)\1)", "", {"Emacs has no named groups: this one is numbered"}},
      {"(?=a)", "", R"(\(?:a\))", "", {"Emacs has no lookarounds like (?=…)"}},
      {"a.b", "s", "a\\(?:.\\|\n\\)b", "", {}},
      {"Ab", "i", "Ab", "i",
       {"With a capital in the pattern, Emacs doesn’t ignore case (search-upper-case)"}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslatePcre2ToEmacs(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

TEST(EmacsChecks, EmptyMatchesAndReplacementCase) {
  Notes notes;
  // a* can match an empty string, which produces the first note.
  AddEmacsChecks(u"a*", "", notes);
  // With i and the x in "\1x", the case note is added. The next call has no i, so it adds nothing,
  // and exactly two notes remain.
  AddEmacsReplacementCheck("gi", u"\\1x", notes);
  AddEmacsReplacementCheck("g", u"x", notes);
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{
                "This pattern can match an empty string, and Emacs steps past empty matches its "
                "own way and never matches at the very end (nor in an empty text), so the list of "
                "matches may differ",
                "Ignoring case, Emacs gives the replacement the match’s case (a match in capitals "
                "gets capitals); the others insert it as written"}));
}

TEST(EmacsReplacement, Pieces) {
  using K = TemplatePiece::Kind;
  std::vector<TemplatePiece> pieces;
  // The backslash in the text piece must come out doubled, and the kBefore piece writes nothing
  // but adds its note.
  pieces.push_back({K::kText, u"a\\b", 0, {}, {}});
  pieces.push_back({K::kGroup, {}, 1, {}, {}});
  pieces.push_back({K::kMatch, {}, 0, {}, {}});
  pieces.push_back({K::kBefore, {}, 0, {}, {}});
  Notes notes;
  EXPECT_EQ(Utf8(WriteEmacsReplacement(pieces, notes)), "a\\\\b\\1\\&");
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{"Emacs’s replacements have no text before the match"}));
}

}  // namespace
}  // namespace qx::convert::bridge
