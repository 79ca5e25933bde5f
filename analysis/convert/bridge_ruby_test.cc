/*
 * Table tests of the Ruby side of the bridge: each row feeds a UTF-8 pattern and flag string,
 * turned into UTF-16, to TranslateRubyToPcre2 or TranslatePcre2ToRuby, and checks the written
 * pattern, the returned flags and the note messages in order. A third table calls AddRubyChecks
 * alone and checks only the notes it adds. The last test writes one list of replacement pieces
 * against two patterns, showing that groups are written by name when the pattern names them and by
 * number otherwise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_ruby.h"
#include "analysis/convert/bridge_test_support.h"
#include "base/utf16.h"

namespace qx::convert::bridge {
namespace {

using testing::Messages;
using testing::Utf8;

// Each row holds the Ruby pattern, Ruby flags, expected PCRE2 pattern, expected PCRE2 flags and
// expected notes. For example, "^a$" with g comes back with flags gmu; Ruby's m becomes PCRE2's s;
// \h becomes [0-9a-fA-F] even after (?u); and an intersection like [a-z&&[^aeiou]] becomes a
// lookahead in front of the first class.
TEST(RubyToPcre2, Table) {
  const testing::Case cases[] = {
      {"^a$", "g", "^a$", "gmu", {}},
      {R"(\d\w\s\h\H)", "", R"([0-9][0-9A-Za-z_][\t-\r\x20][0-9a-fA-F][^0-9a-fA-F])", "u", {}},
      {R"([\d\h.])", "", R"([0-90-9a-fA-F.])", "u", {}},
      {R"([\D])", "", R"([\D])", "u", {"PCRE2 can’t put Ruby’s ASCII \\D inside a class"}},
      // After (?u) Onigmo's \d knows every script, as PCRE2's with u.
      {R"((?u)\d\h)", "", R"(\d[0-9a-fA-F])", "u",
       {"Ruby’s (?a), (?d) and (?u) (ASCII or Unicode \\w, \\d, \\s) have no inline form in PCRE2"}},
      {R"(\u00e9\u{41}x\cA)", "", R"(\x{e9}\x{41}x\x{1})", "u", {}},
      {"(?m:.)(?im)a", "m", "(?s:.)(?is)a", "su", {}},
      {"(?a)b", "", "b", "u",
       {"Ruby’s (?a), (?d) and (?u) (ASCII or Unicode \\w, \\d, \\s) have no inline form in PCRE2"}},
      {"[a-z&&[^aeiou]]", "", "(?:(?=[^aeiou])[a-z])", "u", {}},
      {"[^a-z&&b]", "", R"((?:(?!(?=[b])[a-z])[\s\S]))", "u", {}},
      {"(?<n>a)(b)", "", "(?<n>a)(b)", "nu", {}},
      {"(?<n>a)|(?<n>b)", "", "(?<n>a)|(?<n>b)", "nJu", {}},
      {R"((?~ab))", "", "(?~ab)", "u", {"The others have no absent operator like (?~abc)"}},
      {R"((a)\k<1>)", "", R"((a)\g{1})", "u", {}},
      {"a++b", "", "a++b", "u", {}},
      {"(a\\1)", "", "(a\\1)", "u",
       {"\\1 refers to a group that isn’t closed before it, which Ruby allows and the others don’t"}},
      {"Straße", "i", "Straße", "iu",
       {"Ignoring case, Ruby lets ß match ss and the like (one letter for two); PCRE2 doesn’t"}},
  };
  for (const testing::Case& c : cases) {
    // Tags any failure with the row's pattern, since all rows share one test.
    SCOPED_TRACE(c.pattern);
    Translation t = TranslateRubyToPcre2(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    // Notes are compared as the message list, so both their text and their order must match.
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Rows show unnamed groups named _1, _2 once a named group is present (back-references follow as
// \k<_1>), ^ and $ without m written as \A and \Z, PCRE2's s flag written as Ruby's m, and flags
// n, U and J dropped, each with its own note.
TEST(Pcre2ToRuby, Table) {
  const testing::Case cases[] = {
      {"(a)(?<n>b)", "", R"((?<_1>a)(?<n>b))", "",
       {"Ruby doesn’t capture unnamed groups in a pattern with named ones, so they are named _1, "
        "_2… here"}},
      {R"((a)(?<n>b)\1)", "", R"((?<_1>a)(?<n>b)\k<_1>)", "",
       {"Ruby doesn’t capture unnamed groups in a pattern with named ones, so they are named _1, "
        "_2… here"}},
      {"^a$", "", R"(\Aa\Z)", "", {}},
      {"^a$", "m", "^a$", "", {}},
      {"^a(?m)b$", "", R"(\Aab$)", "", {}},
      {"(?s:.)", "gs", "(?m:.)", "gm", {}},
      {R"(\bx)", "", R"((?a:\b)x)", "", {}},
      {R"(\bx)", "u", R"((?u)\bx)", "", {}},
      {R"(\N\h)", "", R"([^\n][\t \x{a0}\x{1680}\x{180e}\x{2000}-\x{200a}\x{202f}\x{205f}\x{3000}])",
       "", {}},
      {R"(\x{e9}\xff)", "", R"(\u{e9}\u{ff})", "", {}},
      {"[[:alpha:]]", "", "(?a:[[:alpha:]])", "", {}},
      {"a", "nUJ", "a", "",
       {"Ruby has no n option", "Ruby has no U option", "Ruby has no J option"}},
      {R"(\Qa.b\E)", "", R"(\Qa.b\E)", "",
       {"Ruby has no \\Q…\\E: escape the characters in between instead"}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslatePcre2ToRuby(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// AddRubyChecks only adds notes to the Notes it is given. The plain "ab" row with g expects none,
// so a check that fires on every pattern would fail it.
TEST(RubyChecks, EngineNotes) {
  struct Row {
    const char* pattern;
    const char* flags;
    std::vector<std::string> notes;
  };
  const Row rows[] = {
      {"(?<=a)$", "", {"Ruby (Onigmo) finds no match for a lookbehind right after the end of the "
                       "text (\\z, $)"}},
      {R"(\R+)", "", {"A repeated \\R gives back what it matched otherwise in Ruby"}},
      {R"(\b.*)", "m", {"Ruby (Onigmo) finds .* or .+ right after \\b or \\B, with m, only at the "
                        "start of the text"}},
      {"[eé]", "i", {"Ignoring case, Ruby’s class of ASCII and other letters, like [eé], matches "
                     "the others’ capitals only for ASCII"}},
      {R"(a\K)", "g", {"This pattern can match an empty string, and Ruby steps past empty matches "
                       "differently, so the list of matches may differ"}},
      {"ab", "g", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    // A fresh Notes per row keeps one row's notes out of the next row's list.
    Notes notes;
    AddRubyChecks(Utf8ToUtf16(r.pattern), r.flags, notes);
    EXPECT_EQ(Messages(notes.list()), r.notes);
  }
}

TEST(RubyReplacement, GroupsByTheirNames) {
  using K = TemplatePiece::Kind;
  std::vector<TemplatePiece> pieces;
  // The text piece ends in a backslash, which must come out doubled in Ruby's replacement syntax.
  pieces.push_back({K::kText, u"a\\", 0, {}, {}});
  pieces.push_back({K::kGroup, {}, 1, {}, {}});
  pieces.push_back({K::kGroup, {}, 2, {}, {}});
  pieces.push_back({K::kMatch, {}, 0, {}, {}});
  pieces.push_back({K::kBefore, {}, 0, {}, {}});
  Notes notes;
  // Against a pattern naming groups _1 and n, group 1 is written \k<_1> and group 2 \k<n>; the
  // text's backslash becomes \\, the whole match \0 and the text before it \`.
  EXPECT_EQ(Utf8(WriteRubyReplacement(pieces, u"(?<_1>a)(?<n>b)", notes)),
            "a\\\\\\k<_1>\\k<n>\\0\\`");
  // With unnamed groups the same pieces write \1 and \2.
  EXPECT_EQ(Utf8(WriteRubyReplacement(pieces, u"(a)(b)", notes)), "a\\\\\\1\\2\\0\\`");
  // One Notes is shared by both writes, so this shows neither added a note.
  EXPECT_TRUE(notes.list().empty());
}

}  // namespace
}  // namespace qx::convert::bridge
