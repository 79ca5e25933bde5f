// The commented pattern: its layout, the escapes free spacing needs, and
// what it refuses. Whether the engines match the same with it is checked
// against the real engines by ui/panels/explain/commented.test.ts.

#include "analysis/explain/commented_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

Result<CommentedPattern> Comment(Flavor flavor, std::string_view flags, std::string_view pattern) {
  const std::u16string source = Utf8ToUtf16(pattern);
  const std::u16string letters = Utf8ToUtf16(flags);
  return CommentPattern(tree::ParsePattern(flavor, source, letters), letters, flavor, source);
}

std::string Text(Flavor flavor, std::string_view flags, std::string_view pattern) {
  Result<CommentedPattern> out = Comment(flavor, flags, pattern);
  if (!out.ok()) return "error: " + out.error().message;
  return Utf16ToUtf8(out.value().pattern);
}

struct LayoutCase {
  Flavor flavor;
  const char* flags;
  const char* pattern;
  const char* expected;
};

TEST(CommentedPatternTest, LaysOutOnePartPerLineWithItsLabel) {
  const LayoutCase cases[] = {
      {Flavor::kPcre2, "", "a+b",
       "(?x)  # Whitespace and # comments ignored from here on (free spacing)\n"
       "a+    # Match the character “a” literally (case sensitive), between one and unlimited times, "
       "as many times as possible, giving back as needed (greedy)\n"
       "b     # Match the character “b” literally (case sensitive)"},
      // Groups open and close on lines of their own; the quantifier goes with the closing.
      {Flavor::kPcre2, "", "(a|b c)+",
       "(?x)      # Whitespace and # comments ignored from here on (free spacing)\n"
       "(         # Capturing group 1\n"
       "  # Match either of these alternatives\n"
       "  # Alternative 1\n"
       "    a     # Match the character “a” literally (case sensitive)\n"
       "  |       # Alternative 2\n"
       "    b\\ c  # Match the characters “b c” literally (case sensitive)\n"
       ")+        # Between one and unlimited times, as many times as possible, giving back as needed (greedy)"},
      // A class stays on one line, its space and # escaped.
      {Flavor::kJava, "", "[ #a]",
       "(?x)     # Whitespace and # comments ignored from here on (free spacing)\n"
       "[\\ \\#a]  # Match a single character from the list below"},
      // A conditional's assertion stays in its opening.
      {Flavor::kPcre2, "", "(?(?=a)ab|c)",
       "(?x)     # Whitespace and # comments ignored from here on (free spacing)\n"
       "(?(?=a)  # Conditional: if the condition holds\n"
       "  # If the condition holds: match this\n"
       "    ab   # Match the characters “ab” literally (case sensitive)\n"
       "  |      # Otherwise: match this\n"
       "    c    # Match the character “c” literally (case sensitive)\n"
       ")"},
      // PCRE2's settings come before the (?x).
      {Flavor::kPcre2, "", "(*UTF)a",
       "(*UTF)(?x)  # Whitespace and # comments ignored from here on (free spacing)\n"
       "# (*UTF) Setting: UTF mode (always on in Quilvex)\n"
       "a           # Match the character “a” literally (case sensitive)"},
      // An empty alternative is the | alone.
      {Flavor::kPython, "", "(?:a|)",
       "(?x)   # Whitespace and # comments ignored from here on (free spacing)\n"
       "(?:    # Non-capturing group\n"
       "  # Match either of these alternatives\n"
       "  # Alternative 1\n"
       "    a  # Match the character “a” literally (case sensitive)\n"
       "  |    # Alternative 2 (empty, always matches)\n"
       ")"},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(Text(c.flavor, c.flags, c.pattern), c.expected) << c.pattern;
  }
}

struct PieceCase {
  Flavor flavor;
  const char* flags;
  const char* pattern;
  const char* code;  // the code of the line that holds it, without its comment
};

// The lines' code, comments and free space taken out, one line each.
std::string Codes(Flavor flavor, std::string_view flags, std::string_view pattern) {
  const std::string text = Text(flavor, flags, pattern);
  std::string out;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // The comment starts at the first "  # " or a line's own "# ".
    std::size_t comment = line.find("  # ");
    if (comment == std::string::npos && line.find_first_not_of(' ') != std::string::npos &&
        line.compare(line.find_first_not_of(' '), 2, "# ") == 0) {
      comment = line.find_first_not_of(' ');
    }
    line = line.substr(0, comment);
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) out += (out.empty() ? "" : "|") + line;
    at = end + 1;
  }
  return out;
}

TEST(CommentedPatternTest, EscapesWhatFreeSpacingWouldDropAndKeepsItOn) {
  const PieceCase cases[] = {
      {Flavor::kPcre2, "", "a b#c", "(?x)|a\\ b\\#c"},
      {Flavor::kPcre2, "", "a\tb", "(?x)|a\\tb"},
      {Flavor::kRuby, "", "a\u00a0b\u3000c", "(?x)|a\\u00A0b\\u3000c"},
      {Flavor::kPcre2, "", "a\u3000", "(?x)|a\\x{3000}"},
      {Flavor::kPython, "", "a\u00a0", "(?x)|a\\xA0"},
      // What was escaped already stays as it was.
      {Flavor::kPcre2, "", "a\\ b\\#", "(?x)|a\\ b\\#"},
      // Quoted text is written character by character: a part may end inside it.
      {Flavor::kPcre2, "", "x\\Qa.b \\E+y", "(?x)|xa\\.b|\\ +|y"},
      {Flavor::kJava, "", "\\Q#(\\E", "(?x)|\\#\\("},
      // Under the x flag, whitespace and comments never counted.
      {Flavor::kPcre2, "x", "a b # note\nc", "(?x)|a b|# note|c"},
      // A switch that turned free spacing off keeps its other letters.
      {Flavor::kPcre2, "x", "(?i-x) a", "(?x)|(?i)|\\ a"},
      {Flavor::kPcre2, "x", "(?-x: a)b", "(?x)|(?:|\\ a|)|b"},
      {Flavor::kPerl, "", "(?^i:a b)", "(?x)|(?^xi:|a\\ b|)"},
      // A comment is copied as it is, also where it sits between an atom and its quantifier.
      {Flavor::kPerl, "", "a(?#b c)+ (?#d e)", "(?x)|a(?#b c)+|\\|(?#d e)"},
      // A { that was text stays text on a line of its own.
      {Flavor::kPerl, "x", "a+(?-x){2,}", "(?x)|a+|\\{2,}"},
      // (?x) turning it on inside stops the escapes there.
      {Flavor::kJava, "", "a b(?x) c d", "(?x)|a\\ b|(?x)|c d"},
  };
  for (const PieceCase& c : cases) {
    EXPECT_EQ(Codes(c.flavor, c.flags, c.pattern), c.code) << c.pattern;
  }
}

TEST(CommentedPatternTest, KeepsCommentsOnTheirLine) {
  // A line break in a label would end the comment and leave the rest as pattern.
  const std::string text = Text(Flavor::kPcre2, "", "a\nb");
  EXPECT_EQ(text.find("\nb"), std::string::npos) << text;
  EXPECT_NE(text.find("a\\nb"), std::string::npos) << text;
}

TEST(CommentedPatternTest, RefusesWhatItCannotWrite) {
  EXPECT_EQ(Text(Flavor::kJavascript, "", "a"),
            "error: JavaScript has no free-spacing mode, so its patterns can’t hold comments.");
  EXPECT_EQ(Text(Flavor::kPomskyJava, "", "'a'"),
            "error: " + catalogue::Info(Flavor::kPomskyJava).label +
                " has no free-spacing mode, so its patterns can’t hold comments.");
  EXPECT_EQ(Text(Flavor::kPcre2, "", ""), "error: There is no pattern to write with comments.");
  EXPECT_EQ(Text(Flavor::kPcre2, "", "(a"),
            "error: The pattern has an error: fix it before copying it with comments.");
  EXPECT_TRUE(HasFreeSpacing(Flavor::kSwift));
  EXPECT_FALSE(HasFreeSpacing(Flavor::kGo));
}

TEST(CommentedPatternTest, ReadsBackCleanlyAsItsFlavor) {
  const char* patterns[] = {
      "^(\\d{3})-(?:ab|c d)+?[^ #]\\s*$", "(?<word>\\w+) \\k<word>", "(?=a b)(?!#)x{2,3}",
      "(?:(?:(?:a)))", "[a-z&&[^ ]]|[ \\]#]", "a++b*+",
  };
  const Flavor flavors[] = {Flavor::kPcre2, Flavor::kPython, Flavor::kJava, Flavor::kDotnet,
                            Flavor::kPerl,  Flavor::kRuby,   Flavor::kIcu,  Flavor::kRust};
  for (Flavor flavor : flavors) {
    for (const char* pattern : patterns) {
      const std::u16string source = Utf8ToUtf16(pattern);
      if (!tree::ParsesCleanly(flavor, source, u"")) continue;
      Result<CommentedPattern> out = Comment(flavor, "", pattern);
      ASSERT_TRUE(out.ok()) << pattern;
      EXPECT_TRUE(tree::ParsesCleanly(flavor, out.value().pattern, u""))
          << catalogue::Info(flavor).id << ": " << Utf16ToUtf8(out.value().pattern);
    }
  }
}

TEST(CommentedPatternTest, DeepNestingNeitherRecursesNorIndentsWithoutEnd) {
  constexpr int kDepth = 50'000;
  std::string pattern(kDepth, '(');
  pattern += "a";
  pattern.append(kDepth, ')');
  Result<CommentedPattern> out = Comment(Flavor::kPcre2, "", pattern);
  ASSERT_TRUE(out.ok());
  // Two lines a group, none indented past 16 levels.
  EXPECT_LT(out.value().pattern.size(), std::size_t{kDepth} * 2 * 60);
}

}  // namespace
}  // namespace qx::explain
