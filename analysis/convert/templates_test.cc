// Replacement templates: each flavor's template read into neutral pieces, and
// pieces written for each target.

#include <gtest/gtest.h>

#include "analysis/convert/family_test_support.h"

namespace qx::convert::testing {
namespace {

using Kind = TemplatePiece::Kind;

// "text:…", "group:N", "group:N<name>", "match", "before", "after",
// "other:text=what".
std::vector<std::string> Dump(const std::vector<TemplatePiece>& pieces) {
  // Each piece becomes one short string, so a whole template can be compared with a single
  // EXPECT_EQ against a list; a named group shows both its number and its name, e.g. group 2 named
  // y gives "group:2<y>".
  std::vector<std::string> out;
  for (const TemplatePiece& p : pieces) {
    switch (p.kind) {
      case Kind::kText: out.push_back("text:" + Utf8(p.text)); break;
      case Kind::kGroup:
        out.push_back("group:" + std::to_string(p.group) + (p.name ? "<" + Utf8(*p.name) + ">" : ""));
        break;
      case Kind::kMatch: out.push_back("match"); break;
      case Kind::kBefore: out.push_back("before"); break;
      case Kind::kAfter: out.push_back("after"); break;
      case Kind::kOther: out.push_back("other:" + Utf8(p.text) + "=" + Utf8(p.what)); break;
    }
  }
  return out;
}

// Reads a replacement written for `flavor` against `pattern`, both given in UTF-8, and dumps the
// pieces; `escapes` is passed through to ReadTemplatePieces and is off unless a case sets it.
std::vector<std::string> Read(const char* flavor, const char* pattern, const char* replacement,
                              bool escapes = false) {
  return Dump(ReadTemplatePieces(Utf8ToUtf16(replacement), escapes, Utf8ToUtf16(pattern), "", F(flavor)));
}

TEST(Templates, ReadEachFlavor) {
  using V = std::vector<std::string>;
  // In JavaScript, $<y> resolves to group 2 because (?<y>b) is the second group, $$ gives a
  // literal "$", and $&, $` and $' read as the match and the texts before and after it.
  EXPECT_EQ(Read("javascript", "(a)(?<y>b)", "$1-$<y>$&$`$'$$"),
            (V{"group:1", "text:-", "group:2<y>", "match", "before", "after", "text:$"}));
  EXPECT_EQ(Read("python", "(a)", "\\g<1>\\n\\g<0>"), (V{"group:1", "text:\n", "match"}));
  EXPECT_EQ(Read("posix-ere", "(a)", "\\1&\\&"), (V{"group:1", "match", "text:&"}));
  // With escapes on, \U has no neutral piece, so it is kept as an "other" piece carrying its
  // source text and a description for the notes.
  EXPECT_EQ(Read("pcre2", "(a)", "\\U$1", true), (V{"other:\\U=case changes like \\U", "group:1"}));
  EXPECT_EQ(Read("perl", "(a)", "$+"), (V{"other:$+=the last group that matched ($+)"}));
  EXPECT_EQ(Read("ruby", "(a)", "\\+"), (V{"other:\\+=the last group that matched (\\+)"}));
  // VBScript's $+ is resolved against the pattern while reading: it becomes the last group, here
  // 2, or the whole match when the pattern has no groups, as the next line shows.
  EXPECT_EQ(Read("vbscript", "(a)(b)", "$+"), (V{"group:2"}));
  EXPECT_EQ(Read("vbscript", "a", "$+"), (V{"match"}));
  // For Swift the reading keeps $1 as plain text rather than a group.
  EXPECT_EQ(Read("swift", "(a)", "$1"), (V{"text:$1"}));
  EXPECT_EQ(Read("java", "(a)", "\\$$1"), (V{"text:$", "group:1"}));
}

// One writing case: the target flavor id, the neutral pieces, the expected template, the expected
// escapes switch (nullopt where the target has none to report) and the expected notes in order.
struct WriteRow {
  const char* to;
  std::vector<TemplatePiece> pieces;
  const char* want;
  std::optional<bool> escapes;
  std::vector<std::string> notes;
};

TemplatePiece Text(const char16_t* text) { return TemplatePiece{.kind = Kind::kText, .text = text}; }
TemplatePiece Group(std::int64_t n) { return TemplatePiece{.kind = Kind::kGroup, .group = n}; }
TemplatePiece Named(std::int64_t n, const char16_t* name) {
  return TemplatePiece{.kind = Kind::kGroup, .group = n, .name = std::u16string(name)};
}
TemplatePiece Piece(Kind kind) { return TemplatePiece{.kind = kind}; }

TEST(Templates, WriteEachTarget) {
  // Rows cover quoting of literal text, group syntax that must not run into the text after it, and
  // pieces a target cannot express; those are dropped with one "lost" note each, e.g. Go writes
  // nothing for before and after and adds two notes.
  const std::vector<WriteRow> rows = {
      {"java", {Text(u"a$b\\c")}, "a\\$b\\\\c", false, {}},
      {"dotnet", {Text(u"$"), Piece(Kind::kMatch)}, "$$$&", false, {}},
      {"python", {Text(u"\\$\t"), Piece(Kind::kMatch)}, "\\\\$\\t\\g<0>", std::nullopt, {}},
      {"javascript", {Group(1), Text(u"x"), Named(2, u"y")}, "$01x$<y>", false, {}},
      {"javascript", {Text(u"a\tb\\")}, "a\\tb\\\\", true, {}},
      {"go", {Group(1), Text(u"x"), Group(2), Piece(Kind::kMatch)}, "${1}x$2${0}", false, {}},
      {"rust", {Named(1, u"y")}, "${y}", false, {}},
      {"java", {Group(1), Text(u"0")}, "$10", false,
       {"lost: In Java a digit right after $1 can be read as part of the group number"}},
      {"icu", {Named(1, u"y"), Piece(Kind::kMatch)}, "${y}$0", false, {}},
      {"pcre2", {Piece(Kind::kBefore), Piece(Kind::kAfter)}, "$`$'", false, {}},
      {"go", {Piece(Kind::kBefore), Piece(Kind::kAfter)}, "", false,
       {"lost: Go replacements can’t insert the text before the match",
        "lost: Go replacements can’t insert the text after the match"}},
      {"re2", {Text(u"a\n\\"), Group(12), Piece(Kind::kMatch)}, "a\\n\\\\\\12\\0", true,
       {"lost: RE2 replacements refer to groups \\1 to \\9 only"}},
      {"re2", {Piece(Kind::kAfter)}, "", false, {"lost: RE2 replacements can’t insert the text after the match"}},
      {"posix-bre", {Text(u"a&\\\n"), Group(10)}, "a\\&\\\\\\n\\10", std::nullopt,
       {"lost: POSIX BRE replacements (sed’s) refer to groups \\1 to \\9 only"}},
      {"python", {TemplatePiece{.kind = Kind::kOther, .text = u"\\U", .what = u"case changes like \\U"}}, "\\U",
       std::nullopt, {"lost: Python replacements have no case changes like \\U"}},
  };
  for (const WriteRow& row : rows) {
    SCOPED_TRACE(row.to);
    NoteList notes;
    // The escapes argument is false here, yet the second JavaScript row expects true: writing a
    // tab as an escape needs the switch on.
    const WrittenTemplate written = WriteTemplate(row.pieces, F(row.to), false, notes);
    EXPECT_EQ(Utf8(written.text), row.want);
    EXPECT_EQ(written.escapes, row.escapes);
    EXPECT_EQ(Notes(notes.notes()), row.notes);
  }
}

// Passing true keeps the switch on for JavaScript, while Python and POSIX ERE report nullopt.
TEST(Templates, EscapesSwitchIsKeptWhereTheTargetReadsIt) {
  NoteList notes;
  EXPECT_EQ(WriteTemplate({Text(u"a")}, F("javascript"), true, notes).escapes, std::optional<bool>(true));
  EXPECT_EQ(WriteTemplate({Text(u"a")}, F("python"), true, notes).escapes, std::nullopt);
  EXPECT_EQ(WriteTemplate({Text(u"a")}, F("posix-ere"), true, notes).escapes, std::nullopt);
}

// In PCRE2 (?<a>x) is group 1 and (y) group 2; .NET numbers the unnamed (y) first, so source $2
// becomes $1 and source $1, the named group, is written by name as ${a}.
TEST(Templates, GroupsFollowTheGroupMap) {
  // .NET numbers its unnamed groups first.
  const Conversion c = Family("pcre2", "dotnet", "(?<a>x)(y)", "", "$2$1");
  EXPECT_EQ(Utf8(*c.replacement), "$1${a}");
}

}  // namespace
}  // namespace qx::convert::testing
