/*
 * Table-driven checks of the Perl bridge's four public entry points: each row feeds in a pattern
 * and flags (or template pieces) and compares the exact output pattern, output flags and note
 * messages. Patterns go in as UTF-8 and are widened with Utf8ToUtf16. Results are narrowed back
 * with Utf8 and Messages so they compare as std::string. Every row compares the whole note list,
 * so an extra or missing note fails as surely as a wrong pattern.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_perl.h"
#include "analysis/convert/bridge_test_support.h"
#include "base/utf16.h"

namespace qx::convert::bridge {
namespace {

using testing::Messages;
using testing::Utf8;

// Each row reads pattern, flags, expected pattern, expected flags, expected notes. The output
// flags gain u in every row here, and J when a group name repeats, as in the last row. a{3,2},
// whose bounds are reversed, becomes (?!)(?:a), which never matches.
TEST(PerlToPcre2, Table) {
  const testing::Case cases[] = {
      {R"(\d+)", "g", R"(\d+)", "gu", {}},
      {R"((?aa)k)", "", "(?a)k", "u",
       {"Perl’s (?aa) also keeps ASCII letters from matching others when ignoring case (K and the "
        "Kelvin sign); PCRE2’s (?a) doesn’t"}},
      {R"((?l:a))", "", "(?:a)", "u", {"Perl’s (?l) follows the locale; PCRE2 has nothing like it"}},
      {R"((?xx)a)", "", "(?xx)a", "u", {}},
      {R"(\o{101}\N{U+42})", "", R"(\x{41}\x{42})", "u", {}},
      {"a{b", "", R"(a\{b)", "u", {}},
      {"a{3,2}", "", "(?!)(?:a)", "u", {}},
      {"(?=a)*b", "", "(?:(?=a))?b", "u", {}},
      {"^+a", "", "(?:^)a", "u", {}},
      {R"(\b{wb}x)", "", R"(\bx)", "u",
       {"PCRE2 has no \\b{wb}, Unicode’s word boundaries (which keep words like don’t whole): \\b "
        "instead"}},
      {R"(\b{gcb}x)", "", "x", "u",
       {"PCRE2 has no \\b{gcb} (Unicode’s grapheme cluster boundaries)"}},
      {"strasse", "i", "strasse", "iu",
       {"Ignoring case, Perl lets ß match ss and the like (one letter for two); PCRE2 doesn’t"}},
      {"(?<a>x)|(?<a>y)", "g", "(?<a>x)|(?<a>y)", "gJu", {}},
  };
  for (const testing::Case& c : cases) {
    // Names the failing row by its pattern; without it a failure would show only the shared EXPECT
    // line.
    SCOPED_TRACE(c.pattern);
    Translation t = TranslatePerlToPcre2(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// The reverse direction. \Q...\E spans become escaped characters, and \g<1> and \g<n> become (?1)
// and (?&n). u never survives into Perl's flags. Without u, \w is pinned with (?a), as the two \w+
// rows show: g gives (?a)\w+, while gu gives plain \w+.
TEST(Pcre2ToPerl, Table) {
  const testing::Case cases[] = {
      {R"(a\Q.+(\Eb)", "", R"(a\.\+\(b)", "", {}},
      {R"(\Q.+\E)", "", R"(\.\+)", "", {}},
      {R"((?iJ)a(?U:b))", "", "(?i)a(?:b)", "",
       {"Perl has no inline U (lazy quantifiers by default)"}},
      {"(*UTF)(*LIMIT_MATCH=9)a", "", "a", "",
       {"Perl has no (*UTF)", "Perl has no (*LIMIT_MATCH=9)"}},
      {"a(?C1)b", "", "ab", "", {"Perl has no callouts like (?C1)"}},
      {R"((a)\g<1>)", "", "(a)(?1)", "", {}},
      {R"((?<n>a)\g<n>)", "", "(?<n>a)(?&n)", "", {}},
      {"(?<n>a)(?(<n>)b|c)", "", "(?<n>a)(?(<n>)b|c)", "", {}},
      {R"(\w+)", "g", R"((?a)\w+)", "g", {}},
      {R"(\w+)", "gu", R"(\w+)", "g", {}},
      {R"(\p{Xan})", "u", R"(\p{Xan})", "", {"Perl has no \\p{Xan}, PCRE2’s own"}},
      {"a{b", "", R"(a\{b)", "", {}},
      {"a", "U", "a", "", {"Perl has no U option (lazy quantifiers by default)"}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslatePcre2ToPerl(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Calls AddPerlChecks with empty flags. The last row puts the backreference after its group closes
// and must raise no note.
TEST(PerlChecks, EngineNotes) {
  struct Row {
    const char* pattern;
    std::vector<std::string> notes;
  };
  const Row rows[] = {
      {"(?=a?b)", {"Perl misses matches here: a lookahead that begins with something optional, "
                   "like (?=a?), has its optimizer look only where that something is (a bug in "
                   "Perl)"}},
      {"(?:(a)|b)+", {"What a group inside a repeated group captured, from one repetition to the "
                      "next, is Perl’s own: it may differ"}},
      {"(?:a\\K)+", {"Perl repeats \\K and verbs like (*SKIP) its own way"}},
      {"(?!(a))", {"Perl keeps what a group in a negative lookahead captured, though the lookahead "
                   "failed; the others don’t"}},
      {"(a\\1)", {"A backreference comes before its group closes, which Perl allows and others "
                  "don’t"}},
      {"(a)\\1", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    Notes notes;
    AddPerlChecks(Utf8ToUtf16(r.pattern), "", notes);
    EXPECT_EQ(Messages(notes.list()), r.notes);
  }
}

// Text is escaped for a double-quoted string: $ and @ get a backslash, a backslash doubles and the
// line break becomes \n. Group 1 is written ${1} and the named group $+{y}. The whole match, the
// text before and the text after become $&, $` and $'. The \U piece passes through without a note,
// while $*MARK is dropped with one.
TEST(PerlReplacement, Pieces) {
  using K = TemplatePiece::Kind;
  std::vector<TemplatePiece> pieces;
  pieces.push_back({K::kText, u"$5 @a\\\n", 0, {}, {}});
  pieces.push_back({K::kGroup, {}, 1, {}, {}});
  pieces.push_back({K::kGroup, {}, 2, u"y", {}});
  pieces.push_back({K::kMatch, {}, 0, {}, {}});
  pieces.push_back({K::kBefore, {}, 0, {}, {}});
  pieces.push_back({K::kAfter, {}, 0, {}, {}});
  pieces.push_back({K::kOther, u"\\U", 0, {}, u"case changes like \\U"});
  pieces.push_back({K::kOther, u"$*MARK", 0, {}, u"$*MARK"});
  Notes notes;
  EXPECT_EQ(Utf8(WritePerlReplacement(pieces, notes)), "\\$5 \\@a\\\\\\n${1}$+{y}$&$`$'\\U");
  EXPECT_EQ(Messages(notes.list()), (std::vector<std::string>{"Perl’s replacements have no $*MARK"}));
}

}  // namespace
}  // namespace qx::convert::bridge
