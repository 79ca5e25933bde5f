// The diagnostics under the pattern: every row of their table, their order
// and their minimum width.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "analysis/lint/diagnose.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;

// One line per diagnostic: "start-end severity[ unfinished] message".
std::string Dump(const std::vector<PatternDiagnostic>& diagnostics) {
  // Entries are joined by newlines only between them, so no diagnostics dump as an empty string;
  // that is what the table's clean rows expect.
  std::string out;
  for (const PatternDiagnostic& d : diagnostics) {
    if (!out.empty()) out += '\n';
    // Flagged rows read like "0-1 error unfinished Missing…", with the word between the severity
    // and the message.
    out += std::to_string(d.start) + "-" + std::to_string(d.end) + " " + Utf16ToUtf8(SeverityName(d.severity)) +
           (d.unfinished ? " unfinished " : " ") + Utf16ToUtf8(d.message);
  }
  return out;
}

std::string Diagnose(Flavor flavor, std::string_view flags, std::string_view pattern) {
  // One UTF-16 buffer goes both to the parser and to DiagnosePattern, so the tree's positions
  // index the same text.
  const std::u16string source = Utf8ToUtf16(pattern);
  return Dump(DiagnosePattern(tree::ParsePattern(flavor, source, Utf8ToUtf16(flags)), source));
}

struct DiagnoseCase {
  Flavor flavor;
  std::string_view flags;
  std::string_view pattern;
  std::string_view diagnostics;
};

TEST(DiagnosePattern, EachRowOfTheTable) {
  // Each row holds a flavor, flags, a pattern and its expected dump; an empty expected string
  // means no diagnostic at all.
  constexpr DiagnoseCase kCases[] = {
      // Unterminated groups: the opening, unfinished.
      {Flavor::kJavascript, "", "(a", "0-1 error unfinished Missing “)” to close this group"},
      {Flavor::kPcre2, "", "x(?<n>a", "1-6 error unfinished Missing “)” to close this group"},
      {Flavor::kPosixBre, "", "\\(a", "0-2 error unfinished Missing “)” to close this group"},
      // Unterminated classes: [ or [^.
      {Flavor::kJavascript, "", "[a", "0-1 error unfinished Missing “]” to close this class"},
      {Flavor::kPcre2, "", "a[^b", "1-3 error unfinished Missing “]” to close this class"},
      // Error nodes: the reader's message; a trailing backslash is unfinished.
      {Flavor::kJavascript, "", "a**", "2-3 error Quantifier with nothing to repeat"},
      {Flavor::kPcre2, "", "ab\\", "2-3 error unfinished Pattern ends with a backslash"},
      // References to groups that are not there.
      {Flavor::kJavascript, "", "\\1", "0-2 warning There is no group 1"},
      {Flavor::kPcre2, "", "\\k<x>", "0-5 warning There is no group named “x”"},
      {Flavor::kPcre2, "", "(?<x>a)\\k<x>\\1", ""},
      {Flavor::kPcre2, "", "(a)(?2)(?R)", "3-7 warning There is no group 2"},
      {Flavor::kPcre2, "", "(?(2)a|b)", "2-5 warning There is no group 2"},
      {Flavor::kPcre2, "", "(?(<n>)a)", "2-7 warning There is no group named “n”"},
      {Flavor::kPcre2, "", "(a)(?(1)b)", ""},
      {Flavor::kDotnet, "", "(?<a-b>x)", "0-7 error There is no group named “b” to balance against"},
      {Flavor::kDotnet, "", "(?<-2>x)", "0-6 error There is no group 2 to balance against"},
      {Flavor::kDotnet, "", "(?<b>y)(?<a-b>x)", ""},
      // \p{…} that JavaScript reads as text without the u flag, in a class too.
      {Flavor::kJavascript, "", "\\p{L}", "0-5 warning \\p{…} needs the u flag; without it this is plain text"},
      {Flavor::kJavascript, "", "[\\P{L}]", "1-6 warning \\P{…} needs the u flag; without it this is plain text"},
      {Flavor::kJavascript, "u", "\\p{L}", ""},
  };
  for (const DiagnoseCase& c : kCases) {
    // The failure message names the flavor id, the pattern between slashes and the flags, so a
    // failing row can be found.
    EXPECT_EQ(Diagnose(c.flavor, c.flags, c.pattern), c.diagnostics)
        << catalogue::Info(c.flavor).id << " /" << c.pattern << "/" << c.flags;
  }
}

TEST(DiagnosePattern, SortedByStartWhateverTheNesting) {
  // The class "[" at 3 and the reference "\2" at 1 both sit inside the group opened at 0, yet the
  // output must be ordered 0, 1, 3.
  EXPECT_EQ(Diagnose(Flavor::kPcre2, "", "(\\2[a"),
            "0-1 error unfinished Missing “)” to close this group\n"
            "1-3 warning There is no group 2\n"
            "3-4 error unfinished Missing “]” to close this class");
}

TEST(DiagnosePattern, APointAtTheEndMarksTheLastCharacter) {
  tree::ParsedPattern parsed;
  // The tree is built by hand so an error can have zero width at offset 2, the very end of "ab".
  // DiagnosePattern must widen it to 1-2, the last character.
  parsed.root = tree::PatternNode(tree::NodeType::kSequence, 0, 2);
  parsed.root.children.push_back(tree::MakeChar(0, 2, U'a'));
  parsed.root.children.push_back(tree::MakeError(2, 2, u"Something is missing here"));
  EXPECT_EQ(Dump(DiagnosePattern(parsed, u"ab")), "1-2 error Something is missing here");
}

TEST(DiagnosePattern, DeepNestingIsWalkedWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::u16string pattern;
  // Each unclosed "(?:" gives one unfinished diagnostic, and "\9" adds one more: kDepth + 1 in
  // all.
  for (int i = 0; i < kDepth; ++i) pattern += u"(?:";
  pattern += u"\\9";
  const std::vector<PatternDiagnostic> found =
      DiagnosePattern(tree::ParsePattern(Flavor::kPcre2, pattern, u""), pattern);
  ASSERT_EQ(found.size(), static_cast<std::size_t>(kDepth) + 1);
  // The reference starts at offset 300000, after every opening, so sorting by start puts it last.
  EXPECT_EQ(found.back().message, u"There is no group 9");
}

}  // namespace
}  // namespace qx::lint
