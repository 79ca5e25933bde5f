/*
 * Exercises FindPastedPatterns by pasting one snippet per case and checking every field of the one
 * pattern it must return, then checks texts with no literal, two different calls, a pattern
 * repeated across calls, a declared string no regex call uses, and a declared string whose flags
 * come from the call that takes it. Expectations are kept in UTF-8 and converted with Utf8ToUtf16
 * and Utf16ToUtf8 on each side of the call.
 */
#include "analysis/code/pasted_patterns.h"

#include <gtest/gtest.h>

#include "base/utf16.h"

namespace qx::code {
namespace {

// One expectation per pasted snippet; ignored and name default to empty and absent, so most cases
// give only the first five fields.
struct PasteCase {
  std::string code;
  std::string language;
  std::string flavor;
  std::string pattern;
  std::string flags;
  std::vector<std::string> ignored = {};
  std::optional<std::string> name = std::nullopt;
};

class PasteTest : public testing::TestWithParam<PasteCase> {};

// ASSERT_EQ stops the case before found[0] is read when the count is not exactly one; every check
// streams the snippet so a failure shows which case broke.
TEST_P(PasteTest, FindsThePattern) {
  const PasteCase& c = GetParam();
  const std::vector<PastedPattern> found = FindPastedPatterns(Utf8ToUtf16(c.code));
  ASSERT_EQ(found.size(), 1u) << c.code;
  EXPECT_EQ(found[0].language, c.language) << c.code;
  EXPECT_EQ(found[0].flavor, c.flavor) << c.code;
  EXPECT_EQ(Utf16ToUtf8(found[0].pattern), c.pattern) << c.code;
  EXPECT_EQ(found[0].flags, c.flags) << c.code;
  EXPECT_EQ(found[0].ignored, c.ignored) << c.code;
  // The optional name is converted to UTF-8 only when present, so a case without a name must see
  // no name at all, not an empty one.
  EXPECT_EQ(found[0].name ? std::optional(Utf16ToUtf8(*found[0].name)) : std::nullopt, c.name) << c.code;
}

// For example, re.I | re.LOCALE gives flags "i" with "re.LOCALE" listed as ignored because it has
// no flag letter; in the PHP braces case the delimiters are { and } and the trailing e lands in
// ignored; toRegex(RegexOption.IGNORE_CASE) is expected to give "iu".
INSTANTIATE_TEST_SUITE_P(
    Languages, PasteTest,
    testing::Values(
        PasteCase{R"(re.compile(r"\d+", re.I | re.LOCALE))", "Python", "python", R"(\d+)", "i", {"re.LOCALE"}},
        PasteCase{R"(m = re.search('a\'b\\d', s, flags=re.M|re.DOTALL))", "Python", "python", R"(a'b\d)", "ms"},
        PasteCase{R"(re.findall(r'''x"y''', s))", "Python", "python", R"(x"y)", ""},
        PasteCase{R"(preg_match('/^a+$/iu', $s))", "PHP", "pcre2", "^a+$", "iu"},
        PasteCase{R"(preg_replace("{\\d}e", '', $s))", "PHP", "pcre2", R"(\d)", "", {"e"}},
        PasteCase{R"(Pattern p = Pattern.compile("\\w+\"", Pattern.CASE_INSENSITIVE | Pattern.COMMENTS);)", "Java",
                  "java", R"(\w+")", "ix"},
        PasteCase{R"(val r = Regex("""\d+"""))", "Kotlin", "java", R"(\d+)", ""},
        PasteCase{R"("[a-z]+".toRegex(RegexOption.IGNORE_CASE))", "Kotlin", "java", "[a-z]+", "iu"},
        PasteCase{R"(new Regex(@"a""b", RegexOptions.IgnoreCase))", "C#", "dotnet", R"(a"b)", "i"},
        PasteCase{R"(Regex.IsMatch(input, "\\s+\q", RegexOptions.Multiline | RegexOptions.Compiled))", "C#", "dotnet",
                  R"(\s+q)", "m"},
        PasteCase{"re := regexp.MustCompile(`\\d+`)", "Go", "go", R"(\d+)", ""},
        PasteCase{R"(regexp.MatchString("a\tb", s))", "Go", "go", "a\tb", ""},
        PasteCase{R"(let re = Regex::new(r#"a"b"#).unwrap();)", "Rust", "rust", R"(a"b)", ""},
        PasteCase{R"(const re = new RegExp('\\d+\.', 'gi');)", "JavaScript", "javascript", R"(\d+.)", "gi"},
        PasteCase{R"(if ($s =~ m{^a/b}ix) {)", "Perl", "pcre2", "^a/b", "ix"},
        PasteCase{R"(my $re = qr/a+/gie;)", "Perl", "pcre2", "a+", "i", {"e"}},
        PasteCase{"const re = /ab+c/gi;", "JavaScript", "javascript", "ab+c", "gi"},
        PasteCase{"/ab+c/i", "JavaScript", "javascript", "ab+c", "i"},
        PasteCase{"return /[/]x/.test(s)", "JavaScript", "javascript", "[/]x", ""},
        PasteCase{R"(string pattern = @"^\w+$";)", "C#", "dotnet", R"(^\w+$)", "", {}, "pattern"},
        PasteCase{R"($re = '#\d+#m'; // digits)", "PHP", "pcre2", R"(\d+)", "m", {}, "re"},
        PasteCase{R"(pattern = r'\d+')", "Python", "python", R"(\d+)", "", {}, "pattern"}));

// Division slashes, a plain assignment and empty input must all give an empty result rather than a
// failure.
TEST(FindPastedPatternsTest, NotALiteral) {
  EXPECT_TRUE(FindPastedPatterns(u"a / b / c").empty());
  EXPECT_TRUE(FindPastedPatterns(u"x = 1").empty());
  EXPECT_TRUE(FindPastedPatterns(u"").empty());
}

// Different patterns keep their source order, while the same pattern from two calls collapses to
// one entry.
TEST(FindPastedPatternsTest, TwoCallsGiveAChoice) {
  const std::vector<PastedPattern> found =
      FindPastedPatterns(u"Pattern p = Pattern.compile(\"x\");\nPattern q = Pattern.compile(\"y\");\n");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].pattern, u"x");
  EXPECT_EQ(found[1].pattern, u"y");
  // The same pattern twice is offered once.
  EXPECT_EQ(FindPastedPatterns(u"re.compile('a')\nre.search('a', s)").size(), 1u);
}

// A string declaration that no regex call uses is not offered, even though it is a literal.
TEST(FindPastedPatternsTest, DeclarationsUnusedByARegexInterfaceAreDropped) {
  const std::vector<PastedPattern> found =
      FindPastedPatterns(u"String s = \"abc\";\nPattern p = Pattern.compile(\"x\");");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pattern, u"x");
}

// The declaration supplies the pattern and name while the later call supplies the flags; the
// leading comment line must not be picked up, and the Python case checks the same linking through
// a positional argument.
TEST(FindPastedPatternsTest, ADeclaredPatternTakesTheOptionsOfItsCall) {
  const std::vector<PastedPattern> found = FindPastedPatterns(
      u"// the pattern\nstring pattern = @\"^\\w+$\";\nvar re = new Regex(pattern, RegexOptions.IgnoreCase);");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pattern, u"^\\w+$");
  EXPECT_EQ(found[0].flags, "i");
  ASSERT_TRUE(found[0].name.has_value());
  EXPECT_EQ(*found[0].name, u"pattern");
  const std::vector<PastedPattern> python = FindPastedPatterns(u"WORD = r'\\w+'\nre.findall(WORD, text, re.I)");
  ASSERT_EQ(python.size(), 1u);
  EXPECT_EQ(python[0].flags, "i");
}

}  // namespace
}  // namespace qx::code
