/*
 * Table tests for the Vim bridge. Each Case holds a source pattern and its flags, then the
 * pattern, flags and note messages that TranslateVimToPcre2 or TranslatePcre2ToVim should return.
 * Results come back as UTF-16 and are turned into UTF-8, so EXPECT_EQ can compare them with the
 * literal strings. Other tests call AddVimChecks on a Notes collector for whole-pattern warnings,
 * and call WriteVimReplacement on hand-built template pieces. Each of those tests checks both the
 * written text and the notes, in the order they were added.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_vim.h"
#include "base/utf16.h"

namespace qx::convert::bridge {
namespace {

// Passes each UTF-16 code unit to AppendUtf8 in turn; the expected strings are compared with this
// output byte for byte.
std::string Utf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) AppendUtf8(out, s[i]);
  return out;
}

// Keeps only each note's message text, in order, so a test checks which notes came and their
// sequence, not their severity.
std::vector<std::string> Messages(const std::vector<ConversionNote>& notes) {
  std::vector<std::string> out;
  for (const ConversionNote& n : notes) out.push_back(Utf8(n.message));
  return out;
}

// One table row. An empty notes list requires that the conversion add no note at all.
struct Case {
  const char* pattern;
  const char* flags;
  const char* want;
  const char* want_flags;
  std::vector<std::string> notes;
};

// The flags column shows every result gaining m. The i flag appears when \c is in the pattern, or
// when i is given without \C: "\Cabc" with "i" yields "m", and "\cabc" with "" yields "im".
TEST(VimToPcre2, Table) {
  const Case cases[] = {
      {R"(foo\zsbar)", "g", R"(foo\Kbar)", "gm", {}},
      {R"(foo\zebar)", "g", R"(foo(?=bar))", "gm", {}},
      {R"(\<word\>)", "g", R"(\b(?=\w)word\b(?<=\w))", "gm",
       {"Vim’s \\< and \\> count é and the other letters beyond ASCII as word characters "
        "('iskeyword'); \\b only a–z, A–Z, 0–9 and _"}},
      {R"(a\{-1,}b\{2,3}c\{-})", "", R"(a+?b{2,3}c*?)", "m", {}},
      {R"(\(ab\)*\%(cd\)\+)", "", R"((ab)*(?:cd)+)", "m", {}},
      {R"(a.b\_.c)", "", R"(a.b[\s\S]c)", "m", {}},
      {R"(\a\_a\A\_A\d\D)", "", R"([A-Za-z][A-Za-z\n][^A-Za-z\n][^A-Za-z]\d[^0-9\n])", "m", {}},
      {R"([^a-c][[:digit:]x]\_[ab])", "", R"([^a-c\n][0-9x][ab\n])", "m", {}},
      {R"(\%^a\%$)", "", R"(\Aa\z)", "m",
       {"Vim’s \\%$ is the end of the last line, before a line break that ends the text; "
        "PCRE2’s \\z is after it"}},
      {R"(foo\&.*bar)", "", R"((?=foo).*bar)", "m", {}},
      {R"(fu\%[nction])", "", R"(fu(?:n(?:c(?:t(?:i(?:o(?:n)?)?)?)?)?)?)", "m", {}},
      {R"(a\%23lb)", "", "ab", "m", {"The others have no \\%23l (a line, column, mark or the like)"}},
      {R"(\cabc)", "", "abc", "im", {}},
      {R"(\Cabc)", "i", "abc", "m", {}},
      {R"(\c\l[[:upper:]x])", "", R"((?-i:[a-z])(?:[x]|(?-i:[A-Z\xc0-\xd6\xd8-\xde\p{Lu}])))", "im",
       {}},
      {R"(\(a\)\@<=b)", "", R"((?<=(a))b)", "m", {}},
      {R"(\(a*\)\@<=b)", "", R"((?<=(a*))b)", "m",
       {"PCRE2’s lookbehind needs a limit on its length; Vim’s looks back as far as it must"}},
      {R"(\(foo\)\@3<=b)", "", R"((?<=(foo))b)", "m",
       {"Vim’s \\@123<= looks back only so far; PCRE2’s lookbehind as far as it needs"}},
      {R"(\(x\zsy\)\@=)", "", R"((?=(xy)))", "m",
       {"\\zs inside \\@=, \\@! and the like can’t be converted: PCRE2 has no \\K there"}},
      {R"(\(a\zeb\))", "", R"((ab))", "m",
       {"\\ze inside a group or an alternative can’t be converted: only one in the pattern’s own "
        "sequence"}},
      {R"(a+?{}()|)", "", R"(a\+\?\{\}\(\)\|)", "m", {}},
      {R"([]^\-])", "", R"([\]\^\-])", "m", {}},
      {R"([[=e=]])", "", "[eèéêëēĕėęěȅȇȩḕḗḙḛḝẹẻẽếềểễệ]", "m", {}},
      {R"(e\Z)", "", "e", "m", {"The others have no \\Z (ignoring combining characters)"}},
  };
  // All rows run in one test, so SCOPED_TRACE labels any failure with its row's pattern.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Rows are written in UTF-8 and converted to the UTF-16 the translator takes.
    Translation t = TranslateVimToPcre2(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// Here the m flag is never in the result. Instead it decides how ^ and $ are written: "^a$"
// becomes \%^a\%$ without m and stays ^a$ with it. U is dropped once it has made each quantifier
// lazy.
TEST(Pcre2ToVim, Table) {
  const Case cases[] = {
      {"a+?", "", R"(a\{-1,})", "", {}},
      {"(?:ab)*", "", R"(\%(ab\)*)", "", {}},
      {"^a$", "", R"(\%^a\%$)", "", {}},
      {"^a$", "m", "^a$", "", {}},
      {"a^b$c", "m", R"(a\_^b\_$c)", "", {}},
      {"a??b{3}?c*?d{2,5}?", "", R"(a\{-,1}b\{-3}c\{-}d\{-2,5})", "", {}},
      {"a*b+c?d{2,}", "U", R"(a\{-}b\{-1,}c\{-,1}d\{-2,})", "", {}},
      {"a++", "", R"(\%(a\+\)\@>)", "",
       {"Vim’s \\@> doesn’t always match as an atomic group (?>…) does"}},
      {R"(\bfoo\b)", "", R"(\<foo\>)", "",
       {"Vim’s \\< knows 'iskeyword' (é too), PCRE2’s \\b only \\w",
        "Vim’s \\> knows 'iskeyword' (é too), PCRE2’s \\b only \\w"}},
      {R"(\b-)", "", R"(\%(\w\@<!\w\@=\|\w\@<=\w\@!\)-)", "", {}},
      {R"(a.b)", "s", R"(a\_.b)", "", {}},
      {R"([^a][^\s][ab][a\n][\d\s])", "", R"(\_[^a][^ \t\r\x0b\x0c][ab][a\n]\_[0-9 \t\r\x0b\x0c\n])",
       "", {}},
      {R"(\D\W\S\h)", "", R"(\_[^0-9]\_[^0-9A-Za-z_][^ \t\r\x0b\x0c][ \t\xa0])", "", {}},
      {"(?<y>a)\\k<y>", "gi", R"(\(a\)\1)", "gi", {"Vim has no named groups: this one is numbered"}},
      {"a.*[~$]", "", R"(a.*[~$])", "", {}},
      {"a~b$c", "", R"(a\~b\%$c)", "", {}},
      {"(?=a)(?<!b)", "", R"(\%(a\)\@=\%(b\)\@<!)", "", {}},
      {"(?i)a", "g", "a", "g", {"Vim has no inline modes like (?i) (only \\c, for the whole pattern)"}},
      {R"(\pL)", "", "", "", {"Vim has no Unicode properties like \\pL"}},
      {"a|b", "", R"(a\|b)", "", {}},
      {R"(\w)", "u", R"(\w)", "",
       {"With u PCRE2’s \\w, \\d, \\s and \\b know every script; Vim’s only ASCII",
        "With u PCRE2’s \\w knows every script; Vim’s only ASCII (its \\k knows them)"}},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", R"(\(a\)\(b\)\(c\)\(d\)\(e\)\(f\)\(g\)\(h\)\(i\)\(j\))",
       "", {"Vim has no more than nine groups", "Vim’s backreferences go up to \\9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Translation t = TranslatePcre2ToVim(Utf8ToUtf16(c.pattern), c.flags);
    EXPECT_EQ(Utf8(t.pattern), c.want);
    EXPECT_EQ(t.flags, c.want_flags);
    EXPECT_EQ(Messages(t.notes), c.notes);
  }
}

// The third argument is the other flavor's label, which the notes quote. The first pattern,
// without g, draws four notes: line-by-line matching, line-end handling, the nested capture inside
// a repeat and the backreference to a group that may not take part.
TEST(VimChecks, BothDirections) {
  Notes notes;
  AddVimChecks(u"\\(a\\|\\(b\\)\\)*\\2$", "", u"PCRE2", notes);
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{
                "Without g Vim takes the first match in every line, PCRE2 the first in the text",
                "Vim reads the text as lines that each end in a line break: at the very end, where "
                "the text ends with one or doesn’t, its $, \\n and \\_ match otherwise than the "
                "others",
                "A group inside a repeated group: Vim can report another capture for it than the "
                "others do",
                "A backreference to a group that may not take part: in Vim it then matches "
                "nothing, in the others it fails"}));
  // A fresh Notes per call keeps each expectation apart from the notes of the earlier calls.
  Notes empty;
  AddVimChecks(u"a*", "g", u"Ruby", empty);
  EXPECT_EQ(Messages(empty.list()),
            (std::vector<std::string>{"This pattern can match an empty string, and Vim steps past "
                                      "empty matches differently from Ruby, so the list of "
                                      "matches may differ"}));
  Notes none;
  AddVimChecks(u"ab", "g", u"Ruby", none);
  // A plain literal with g draws no warning at all.
  EXPECT_TRUE(none.list().empty());
}

// The text piece is escaped: & becomes \&, ~ becomes \~, the backslash is doubled, and newline and
// tab become \r and \t. Group 2 is written as \2 and the whole match as &. Group 12 and the text
// before the match write nothing and each add a note. The kOther piece writes its own text \U and
// adds a note.
TEST(VimReplacement, Pieces) {
  using K = TemplatePiece::Kind;
  std::vector<TemplatePiece> pieces;
  // The fields are kind, text and group number, then two more. For kOther, the fifth field is the
  // phrase that its note ends with.
  pieces.push_back({K::kText, u"a&b~c\\\n\t", 0, {}, {}});
  pieces.push_back({K::kGroup, {}, 2, {}, {}});
  pieces.push_back({K::kMatch, {}, 0, {}, {}});
  pieces.push_back({K::kGroup, {}, 12, {}, {}});
  pieces.push_back({K::kBefore, {}, 0, {}, {}});
  pieces.push_back({K::kOther, u"\\U", 0, {}, u"case changes like \\U"});
  Notes notes;
  EXPECT_EQ(Utf8(WriteVimReplacement(pieces, notes)), "a\\&b\\~c\\\\\\r\\t\\2&\\U");
  EXPECT_EQ(Messages(notes.list()),
            (std::vector<std::string>{"Vim’s replacements refer to groups \\1 to \\9 only",
                                      "Vim’s replacements can’t insert the text before the match",
                                      "Vim’s replacements have no case changes like \\U"}));
}

}  // namespace
}  // namespace qx::convert::bridge
