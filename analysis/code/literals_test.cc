/*
 * Table-driven checks of StringLiteral: each LiteralCase pairs a language and an input text with
 * the exact literal expected. The three instantiations cover the quoting choices made for text
 * without controls, the escaped forms that controls force, and non-ASCII text passing through
 * unchanged. Separate tests cover RegexLiteral's slash and line-break handling and C++'s wide
 * prefix.
 */
#include "analysis/code/literals.h"

#include <gtest/gtest.h>

namespace qx::code {
namespace {

struct LiteralCase {
  Language language;
  std::string text;
  std::string expected;
};

class LiteralTest : public testing::TestWithParam<LiteralCase> {};

// The failure message adds the language id and input text, so a failing row in the tables can be
// found.
TEST_P(LiteralTest, WritesTheLiteral) {
  const LiteralCase& c = GetParam();
  EXPECT_EQ(StringLiteral(c.language, c.text), c.expected) << Info(c.language).id << " " << c.text;
}

using std::string_literals::operator""s;

// Texts without controls, where each language's raw, verbatim or single-quoted form is chosen,
// including the edge cases of trailing backslashes, embedded delimiters and Lua's closing
// brackets.
INSTANTIATE_TEST_SUITE_P(
    Quotes, LiteralTest,
    testing::Values(
        LiteralCase{Language::kPython, R"(\d+)", R"(r'\d+')"},
        LiteralCase{Language::kPython, "it's", R"(r"it's")"},
        LiteralCase{Language::kPython, R"(a'b")", R"('a\'b"')"},
        LiteralCase{Language::kPython, R"(a\)", R"('a\\')"},  // a raw string can't end in one backslash
        LiteralCase{Language::kPython, R"(a\\)", R"(r'a\\')"},
        LiteralCase{Language::kDart, "a'b", R"(r"a'b")"},
        LiteralCase{Language::kDart, "a'b\"$", R"('a\'b"\$')"},
        LiteralCase{Language::kGo, R"(\d`x)", R"("\\d`x")"},
        LiteralCase{Language::kGo, R"(\d)", "`\\d`"},
        LiteralCase{Language::kRust, R"(a"#b)", R"(r##"a"#b"##)"},
        LiteralCase{Language::kRust, R"(a"b)", R"(r#"a"b"#)"},
        LiteralCase{Language::kRust, R"(\w)", R"(r"\w")"},
        LiteralCase{Language::kSwift, R"(\w)", R"(#"\w"#)"},
        LiteralCase{Language::kSwift, R"(a"#)", R"(##"a"#"##)"},
        LiteralCase{Language::kJava, R"(a"\d)", R"("a\"\\d")"},
        LiteralCase{Language::kKotlin, R"($x\d)", R"("\$x\\d")"},
        LiteralCase{Language::kCsharp, R"(a"b\d)", R"(@"a""b\d")"},
        LiteralCase{Language::kVb, R"(a"b)", R"("a""b")"},
        LiteralCase{Language::kVb, "", R"("")"},
        LiteralCase{Language::kPowershell, "it's $x", "'it''s $x'"},
        LiteralCase{Language::kPhp, R"(a'\b)", R"('a\'\\b')"},
        LiteralCase{Language::kPerl, R"(a'\b)", R"('a\'\\b')"},
        LiteralCase{Language::kRuby, R"(a'#{x})", R"('a\'#{x}')"},
        LiteralCase{Language::kShell, "it's", R"('it'\''s')"},
        LiteralCase{Language::kVim, "it's", "'it''s'"},
        LiteralCase{Language::kElisp, R"x(\(a\)")x", R"x("\\(a\\)\"")x"},
        LiteralCase{Language::kCpp, R"(\d+")", R"cpp(R"re(\d+")re")cpp"},
        LiteralCase{Language::kCpp, R"(x)re")", R"("x)re\"")"},
        LiteralCase{Language::kC, R"(a\.b")", R"("a\\.b\"")"},
        LiteralCase{Language::kLua, "%d+", "[[%d+]]"},
        LiteralCase{Language::kLua, "a]]b", "[=[a]]b]=]"},
        LiteralCase{Language::kLua, "a]", "[=[a]]=]"},
        LiteralCase{Language::kJavascript, R"(it's\)", R"('it\'s\\')"}));

// Texts with controls. The s suffix keeps an embedded NUL, such as "a\0b"s, which a plain char
// pointer would cut short. The Lua rows show why a long string is refused for a leading line break
// or a carriage return.
INSTANTIATE_TEST_SUITE_P(
    Controls, LiteralTest,
    testing::Values(
        LiteralCase{Language::kPython, "a\nb", R"('a\nb')"},
        LiteralCase{Language::kPython, "a\0b"s, R"('a\u0000b')"},
        LiteralCase{Language::kJava, "\x01", R"("\u0001")"},
        LiteralCase{Language::kGo, "a\tb", R"("a\tb")"},
        LiteralCase{Language::kRust, "a\n\x7f", R"("a\n\u{7f}")"},
        LiteralCase{Language::kCsharp, "a\nb\"", R"("a\nb\"")"},
        LiteralCase{Language::kVb, "a\nb\"", R"("a" & ChrW(10) & "b""")"},
        LiteralCase{Language::kVbscript, "\n", "ChrW(10)"},
        LiteralCase{Language::kPowershell, "a\n$`\"", "\"a`n`$```\"\""},
        LiteralCase{Language::kPhp, "\n$\x1b\x01", R"("\n\$\e\x01")"},
        LiteralCase{Language::kPerl, "\n@$", R"("\n\@\$")"},
        LiteralCase{Language::kRuby, "#\n\x02", R"("\#\n\u{2}")"},
        LiteralCase{Language::kCpp, "a\r\nb", R"("a\015\nb")"},
        LiteralCase{Language::kC, "a\r\0"s, R"("a\r\000")"},
        LiteralCase{Language::kElisp, "\n\x01", R"("\n\001")"},
        LiteralCase{Language::kLua, "\na", R"("\na")"},   // a long string drops a leading line break
        LiteralCase{Language::kLua, "a\rb", R"("a\rb")"},  // … and reads \r as \n
        LiteralCase{Language::kLua, "a\nb", "[[a\nb]]"},
        LiteralCase{Language::kLua, "a\0"s, R"("a\000")"},
        LiteralCase{Language::kVim, "a\n'", R"("a\n'")"},
        LiteralCase{Language::kSwift, "\"#\n", R"("\"#\n")"},
        LiteralCase{Language::kKotlin, "$\n", R"("\$\n")"}));

// Characters from U+0080 up stay literal even inside escaped forms, as in the Java row where é and
// the emoji surround \n.
INSTANTIATE_TEST_SUITE_P(
    NonAscii, LiteralTest,
    testing::Values(LiteralCase{Language::kPython, "é€😀", "r'é€😀'"},
                    LiteralCase{Language::kJava, "é\n😀", "\"é\\n😀\""},
                    LiteralCase{Language::kC, "é", "\"é\""},
                    LiteralCase{Language::kVb, "é", "\"é\""}));

// The second case shows that an already escaped slash isn't escaped again. The third shows that a
// slash inside a class is still escaped.
TEST(RegexLiteralTest, EscapesSlashesAndLineBreaks) {
  EXPECT_EQ(RegexLiteral("a/b", "gi"), "/a\\/b/gi");
  EXPECT_EQ(RegexLiteral("a\\/b", ""), "/a\\/b/");
  EXPECT_EQ(RegexLiteral("[/]", ""), "/[\\/]/");
  EXPECT_EQ(RegexLiteral("", "g"), "/(?:)/g");
  EXPECT_EQ(RegexLiteral("a\nb", ""), "/a\\nb/");
}

// The L prefix goes on both the raw form and the octal-escaped fallback.
TEST(CppLiteralTest, WideFlagPrefixesL) {
  EXPECT_EQ(StringLiteral(Language::kCpp, "x", true), "LR\"re(x)re\"");
  EXPECT_EQ(StringLiteral(Language::kCpp, "\n", true), "L\"\\n\"");
}

}  // namespace
}  // namespace qx::code
