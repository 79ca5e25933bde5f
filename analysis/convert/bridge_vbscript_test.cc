/*
 * Table tests for both directions of the VBScript bridge, the VBScript engine notes and the
 * replacement writer. Each row runs one pattern with its flags and compares the output pattern,
 * the output flags and the exact list of note messages in order. An added, missing or reordered
 * note therefore fails the row. SCOPED_TRACE names the pattern of a failing row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_test_support.h"
#include "analysis/convert/bridge_vbscript.h"
#include "base/utf16.h"

namespace qx::convert::bridge {
namespace {

using testing::Messages;
using testing::Utf8;

// The rows cover the separator after a reference followed by a digit, escaping of /, shortening of
// quantifiers, and a reference inside its own group, both plain and repeated.
TEST(VbscriptToJavascript, Table) {
  const testing::Case cases[] = {
      {R"((\d+)\s*\1)", "gi", R"((\d+)\s*\1)", "gi", {}},
      {"a/b", "", R"(a\/b)", "", {}},
      {"a{1}b{1}?c{0,}", "", "abc*", "", {}},
      // Inside its own group the reference matches the empty string.
      {R"((a\1))", "", "(a(?:))", "", {}},
      {R"((a\1)*)", "", R"((a\1)*)", "",
       {"VBScript’s \\1 inside group 1, which repeats, matches what the group took the time "
        "before; the others have no way to say that"}},
      {R"((a)\1 0)", "", R"((a)\1 0)", "", {}},
      {"(a)\\1\\x30", "", R"((a)\1(?:)0)", "", {}},
      {"(?:a)(?=b)(?!c)", "m", "(?:a)(?=b)(?!c)", "m", {}},
      {"[\\]a-]", "", R"([\]a\-])", "", {}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslateVbscriptToJavascript(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

TEST(JavascriptToVbscript, Table) {
  const testing::Case cases[] = {
      {R"((?<y>\d+)\k<y>)", "g", R"((\d+)\1)", "g",
       {"VBScript has no named groups, so they are numbered here"}},
      {"a.b", "gs", R"(a[\s\S]b)", "g", {"VBScript has no s flag: . is written [\\s\\S] there"}},
      {"[.]", "s", "[.]", "", {}},
      {"a[]b[^]", "", R"(a(?!)b[\s\S])", "", {}},
      {R"(\u{1F600})", "u", R"(\uD83D\uDE00)", "",
       {"VBScript has no u or v flag: it reads the pattern as JavaScript without them, a character "
        "past U+FFFF as two"}},
      {R"(\101)", "", R"(\x41)", "", {}},
      {R"(x\c1)", "", R"(x\\c1)", "", {}},
      {"a{1}", "", "a", "", {}},
      {"(?<=a)b", "", "(?<=a)b", "", {"VBScript has no lookbehind"}},
      {"(?i:a)", "", "(?i:a)", "", {"VBScript has no modes for a part of the pattern, like (?i:…)"}},
      {R"(\p{L})", "u", R"(\p{L})", "",
       {"VBScript has no \\p{…}",
        "VBScript has no u or v flag: it reads the pattern as JavaScript without them, a character "
        "past U+FFFF as two"}},
      {"a", "gy", "a", "g", {"VBScript has no sticky (y) flag; matches may start anywhere"}},
  };
  for (const testing::Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslateJavascriptToVbscript(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// from is true only in the first row, which shows the " (here)" insertion. (a?)* raises two notes
// in a fixed order, and ASCII text under i raises none.
TEST(VbscriptChecks, EngineNotes) {
  struct Row {
    const char* pattern;
    const char* flags;
    bool from;
    std::vector<std::string> notes;
  };
  const Row rows[] = {
      {"a.", "", true,
       {"VBScript’s . (here) matches anything but \\n, a \\r (as in Windows’ line breaks) and "
        "U+2028 and U+2029 too"}},
      {R"(\s)", "", false,
       {"VBScript’s \\s is only the ASCII spaces [\\t\\n\\v\\f\\r ], not U+00A0, U+FEFF and the "
        "other Unicode spaces"}},
      {"(a?)*", "", false,
       {"A repeated part that can match nothing: VBScript ends the repetition at the first round "
        "that matches nothing, where the others try for one that matches something, so the "
        "matches can differ",
        "A group inside a repeated part: VBScript keeps what it took in an earlier repetition "
        "when a later one leaves it out, so the groups can differ"}},
      {"(?=(a))", "", false,
       {"A group in a lookahead that ends after the match: VBScript reports it as taking no part"}},
      {"é", "i", false,
       {"VBScript ignores case by its own table, from about Unicode 2.0: some letters past ASCII "
        "fold differently"}},
      {"abc", "gi", false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    Notes notes;
    AddVbscriptChecks(Utf8ToUtf16(r.pattern), r.flags, r.from, notes);
    EXPECT_EQ(Messages(notes.list()), r.notes);
  }
}

// The piece fields are given positionally. Group 1, named y, comes out by number as $1; the text $
// is doubled to $$; and the whole match is written as $&.
TEST(VbscriptReplacement, GroupsByNumber) {
  using K = TemplatePiece::Kind;
  std::vector<TemplatePiece> pieces;
  pieces.push_back({K::kGroup, {}, 1, u"y", {}});
  pieces.push_back({K::kText, u"$", 0, {}, {}});
  pieces.push_back({K::kMatch, {}, 0, {}, {}});
  Notes notes;
  EXPECT_EQ(Utf8(WriteVbscriptReplacement(pieces, false, notes)), "$1$$$&");
}

}  // namespace
}  // namespace qx::convert::bridge
