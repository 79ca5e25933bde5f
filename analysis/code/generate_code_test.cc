/*
 * Checks the generator end to end. Each test builds a CodeInput, calls GenerateCode for one
 * language and operation, and compares exact body lines, the joined code, the notes or the check.
 * The language-list tests pin the order LanguagesForFlavor returns. Expected lines are C++
 * literals, so every backslash in the generated text appears doubled.
 */
#include "analysis/code/generate_code.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/code/languages.h"

namespace qx::code {
namespace {

using catalogue::Flavor;

// Compares whole body lines only; imports and PHP's opening are not in body, so tests of those
// search the joined code.
bool HasLine(const GeneratedCode& code, std::string_view line) {
  return std::find(code.body.begin(), code.body.end(), line) != code.body.end();
}

// Searches the joined code, imports included.
bool Contains(const GeneratedCode& code, std::string_view text) {
  return code.code.find(text) != std::string::npos;
}

// Flags default to none and the replacement to absent; the test-case string lists stay empty.
CodeInput Input(Flavor flavor, std::u16string pattern, std::string flags = "",
                std::optional<std::u16string> replacement = std::nullopt) {
  CodeInput input;
  input.flavor = flavor;
  input.pattern = std::move(pattern);
  input.flags = std::move(flags);
  input.replacement = std::move(replacement);
  return input;
}

// All 24 languages come back. The test expects PHP as the only one running PCRE2, so the second
// entry is the first converted one: JavaScript, first in the table.
TEST(LanguagesTest, PcreListsPhpAloneBeforeTheConverted) {
  const std::vector<const CodeLanguage*> list = LanguagesForFlavor(Flavor::kPcre2);
  ASSERT_EQ(list.size(), 24u);
  EXPECT_EQ(list[0]->id, "php");
  EXPECT_FALSE(RunsFlavor(list[1]->language, Flavor::kPcre2));
  EXPECT_EQ(list[1]->id, "javascript");
}

// The four .NET languages lead in table order, then the converted ones restart from the table's
// start. C and Shell are expected to run BRE, C++ a grep flavor, and Python a Pomsky flavor once
// RunFlavor maps it.
TEST(LanguagesTest, EngineGroupsKeepTableOrder) {
  const std::vector<const CodeLanguage*> dotnet = LanguagesForFlavor(Flavor::kDotnet);
  EXPECT_EQ(dotnet[0]->id, "csharp");
  EXPECT_EQ(dotnet[3]->id, "powershell");
  EXPECT_EQ(dotnet[4]->id, "javascript");
  const std::vector<const CodeLanguage*> bre = LanguagesForFlavor(Flavor::kPosixBre);
  EXPECT_EQ(bre[0]->id, "c");
  EXPECT_EQ(bre[1]->id, "shell");
  EXPECT_TRUE(RunsFlavor(Language::kCpp, Flavor::kCppGrep));
  EXPECT_TRUE(RunsFlavor(Language::kPython, Flavor::kPomskyPython));
}

// JavaScript's (?<y>\d+) becomes Python's (?P<y>\d+) with re.ASCII, and the group is still printed
// as y. Since Python is checked in the workbench, the check holds the converted pattern.
TEST(GenerateCodeTest, NamedGroupConvertedForPythonKeepsItsLabel) {
  const GeneratedCode code = GenerateCode(Language::kPython, Operation::kFind, Input(Flavor::kJavascript, u"(?<y>\\d+)", "g"));
  EXPECT_TRUE(HasLine(code, "pattern = re.compile(r'(?P<y>\\d+)', re.ASCII)")) << code.code;
  EXPECT_TRUE(HasLine(code, "    print(f\"  y: {match.group('y')}\")")) << code.code;
  ASSERT_TRUE(code.check.has_value());
  EXPECT_EQ(code.check->flavor, Flavor::kPython);
  EXPECT_EQ(code.check->source, u"(?P<y>\\d+)");
  EXPECT_EQ(code.imports, std::vector<std::string>{"import re"});
  // The joined text is the import, a blank line, then the body.
  EXPECT_TRUE(code.code.starts_with("import re\n\npattern = "));
}

// JavaScript gets no check even after converting from Python. Python from Python gets none because
// nothing was converted.
TEST(GenerateCodeTest, JavascriptHasNoCheckEvenWhenConverted) {
  const GeneratedCode code = GenerateCode(Language::kJavascript, Operation::kTest, Input(Flavor::kPython, u"(?P<y>a)"));
  EXPECT_FALSE(code.check.has_value());
  EXPECT_TRUE(Contains(code, "(?<y>a)")) << code.code;
  EXPECT_FALSE(GenerateCode(Language::kPython, Operation::kTest, Input(Flavor::kPython, u"a")).check.has_value());
}

// For Test, the g is dropped from the literal, with a comment saying why, and the slash is
// escaped. For Find, a g is added though the input had only i, as matchAll requires a global
// regex.
TEST(GenerateCodeTest, JavascriptGlobalFlagPerOperation) {
  const GeneratedCode test = GenerateCode(Language::kJavascript, Operation::kTest, Input(Flavor::kJavascript, u"a/b", "gi"));
  EXPECT_EQ(test.body, (std::vector<std::string>{"// No g: with it, test() would go on from where its last call stopped.",
                                                 "const re = /a\\/b/i", "const matched = re.test(text)"}));
  const GeneratedCode find = GenerateCode(Language::kTypescript, Operation::kFind, Input(Flavor::kJavascript, u"(a)(?<n>b)", "i"));
  EXPECT_EQ(find.body, (std::vector<std::string>{"const re: RegExp = /(a)(?<n>b)/gi",
                                                 "for (const match of text.matchAll(re)) {",
                                                 "  console.log(`${match[0]} at ${match.index}`)",
                                                 "  console.log(`  1: ${match[1]}`)",
                                                 "  console.log(`  n: ${match.groups?.n}`)", "}"}));
}

// Python's \g<1> followed by 0 becomes $01 then 0, so JavaScript doesn't read group 10, and the
// lone $ becomes $$.
TEST(GenerateCodeTest, JavascriptReplacementKeepsDollarsAndGroupsApart) {
  const GeneratedCode code =
      GenerateCode(Language::kJavascript, Operation::kReplace, Input(Flavor::kPython, u"(a)", "g", u"\\g<1>0$"));
  EXPECT_TRUE(HasLine(code, "const result = text.replace(re, '$010$$')")) << code.code;
}

// With g, Go uses ReplaceAllString; without it, the replacement is expanded for the first match
// only. A backtick in the pattern forces a double-quoted string, the i flag moves inline as (?i),
// and one import is written on a single line.
TEST(GenerateCodeTest, GoReplaceWithAndWithoutGlobal) {
  const GeneratedCode all = GenerateCode(Language::kGo, Operation::kReplace, Input(Flavor::kGo, u"a(b)", "g", u"$1"));
  EXPECT_TRUE(HasLine(all, "result := re.ReplaceAllString(text, `$1`)")) << all.code;
  const GeneratedCode first = GenerateCode(Language::kGo, Operation::kReplace, Input(Flavor::kGo, u"a`(b)", "i", u"$1"));
  EXPECT_TRUE(HasLine(first, "re := regexp.MustCompile(\"(?i)a`(b)\")")) << first.code;
  EXPECT_TRUE(HasLine(first, "// Go has no replace-first, so expand the replacement for the first match only."));
  EXPECT_TRUE(HasLine(first, "\tresult = text[:loc[0]] + string(re.ExpandString(nil, `$1`, text, loc)) + text[loc[1]:]"));
  EXPECT_TRUE(first.code.starts_with("import \"regexp\"\n\n")) << first.code;
}

// Two imports become a parenthesized block, and a named group is looked up by SubexpIndex.
TEST(GenerateCodeTest, GoFindImportsAsBlock) {
  const GeneratedCode code = GenerateCode(Language::kGo, Operation::kFind, Input(Flavor::kGo, u"(?P<n>x)", "g"));
  EXPECT_TRUE(code.code.starts_with("import (\n\t\"fmt\"\n\t\"regexp\"\n)\n\n")) << code.code;
  EXPECT_TRUE(HasLine(code, "\tfmt.Printf(\"  n: %s\\n\", group(re.SubexpIndex(\"n\")))"));
}

// A group reference needs a replaceAllMapped closure that reads an unmatched group as empty.
// Without one, $$x is plain text with the literal $ escaped for the Dart string, and without g
// only the first match is replaced.
TEST(GenerateCodeTest, DartReplacementWithGroupIsMapped) {
  const GeneratedCode code = GenerateCode(Language::kDart, Operation::kReplace, Input(Flavor::kJavascript, u"(a)", "g", u"<$1>"));
  EXPECT_TRUE(HasLine(code, "final result = text.replaceAllMapped(re, (m) => '<${m[1] ?? ''}>');")) << code.code;
  const GeneratedCode text = GenerateCode(Language::kDart, Operation::kReplace, Input(Flavor::kJavascript, u"a", "", u"$$x"));
  EXPECT_TRUE(HasLine(text, "final result = text.replaceFirst(re, '\\$x');")) << text.code;
}

// Without u, \d and \w are rewritten to ASCII classes so /u keeps their meaning, while \b gets a
// choice by PCRE version plus a note. With u, \d stays and the delimiter becomes ~ because the
// pattern holds both / and #.
TEST(GenerateCodeTest, PhpAsciiMeaningWithoutU) {
  const GeneratedCode rewritten = GenerateCode(Language::kPhp, Operation::kTest, Input(Flavor::kPcre2, u"\\d[\\w-]"));
  EXPECT_TRUE(HasLine(rewritten, "$pattern = '/[0-9][0-9A-Za-z_-]/u';")) << rewritten.code;
  const GeneratedCode boundary = GenerateCode(Language::kPhp, Operation::kTest, Input(Flavor::kPcre2, u"\\bx", "i"));
  EXPECT_TRUE(HasLine(boundary, "$pattern = (float) PCRE_VERSION >= 10.43 ? '/(?a)\\\\bx/iu' : '/\\\\bx/iu';"))
      << boundary.code;
  EXPECT_FALSE(boundary.notes.empty());
  const GeneratedCode unicode = GenerateCode(Language::kPhp, Operation::kTest, Input(Flavor::kPcre2, u"\\d/#", "u"));
  EXPECT_TRUE(HasLine(unicode, "$pattern = '~\\\\d/#~u';")) << unicode.code;
  // PHP code starts with <?php and a blank line.
  EXPECT_TRUE(unicode.code.starts_with("<?php\n\n$pattern"));
}

// Without g, $1 becomes ${1}, the literal $ and backslash are escaped, and the limit is 1. A $`
// needs a callback that cuts the text before the match by its offset, and $+ is left out with a
// note.
TEST(GenerateCodeTest, PhpReplacementFormOrCallback) {
  const GeneratedCode plain =
      GenerateCode(Language::kPhp, Operation::kReplace, Input(Flavor::kPcre2, u"(a)", "", u"$1$$\\"));
  EXPECT_TRUE(HasLine(plain, "$result = preg_replace($pattern, '${1}\\\\$\\\\\\\\', $text, 1);")) << plain.code;
  const GeneratedCode callback =
      GenerateCode(Language::kPhp, Operation::kReplace, Input(Flavor::kPcre2, u"(a)", "g", u"[$`]$+"));
  EXPECT_TRUE(HasLine(callback, "$result = preg_replace_callback($pattern, fn($m) => \"[\" . substr($text, 0, $m[0][1]) . "
                                "\"]\", $text, flags: PREG_UNMATCHED_AS_NULL | PREG_OFFSET_CAPTURE);"))
      << callback.code;
  EXPECT_NE(std::find(callback.notes.begin(), callback.notes.end(),
                      "PHP has no $+ (the highest group that matched) in replacements, so it is left out here."),
            callback.notes.end());
}

// Two groups need three slots: the whole match plus one per group. The g flag adds nothing to
// regcomp's flags.
TEST(GenerateCodeTest, CFindDeclaresOneMoreMatchThanGroups) {
  const GeneratedCode code = GenerateCode(Language::kC, Operation::kFind, Input(Flavor::kPosixEre, u"(a)(b)", "g"));
  EXPECT_TRUE(HasLine(code, "regmatch_t m[3];")) << code.code;
  EXPECT_TRUE(HasLine(code, "if (regcomp(&re, \"(a)(b)\", REG_EXTENDED) != 0) return 1;"));
}

// The non-capturing group counts in POSIX numbering, so n is read from slot 2.
TEST(GenerateCodeTest, GroupsNumberedAmongAllGroupsForPosix) {
  const GeneratedCode code = GenerateCode(Language::kC, Operation::kFind, Input(Flavor::kPcre2, u"(?:x)(?<n>a)", "g"));
  EXPECT_TRUE(HasLine(code, "regmatch_t m[2];")) << code.code;
  EXPECT_TRUE(Contains(code, "printf(\"  n: %.*s\\n\", (int)(m[2].rm_eo")) << code.code;
}

// The pattern contains /, so sed's s command uses | as its delimiter.
TEST(GenerateCodeTest, ShellSedDelimiterAvoidsThePattern) {
  const GeneratedCode code = GenerateCode(Language::kShell, Operation::kReplace, Input(Flavor::kPosixEre, u"a/b", "g", u"c"));
  EXPECT_TRUE(HasLine(code, "result=$(printf '%s\\n' \"$text\" | sed -E 's|a/b|c|g')")) << code.code;
}

// With no strings in either list, the wrapper writes a comment saying where to add them.
TEST(GenerateCodeTest, UnitTestsWithoutCasesSayHowToAddThem) {
  const GeneratedCode code = GenerateCode(Language::kPython, Operation::kTests, Input(Flavor::kPython, u"a"));
  EXPECT_TRUE(HasLine(code, "# No test cases yet: add strings it should and shouldn’t match in the Tests tab.")) << code.code;
}

// The wrapper builds on the Test code, yet no comment about g appears. Strings are quoted for
// JavaScript with the apostrophe escaped.
TEST(GenerateCodeTest, UnitTestsCarryTheStrings) {
  CodeInput input = Input(Flavor::kJavascript, u"^a", "g");
  input.should_match = {u"ab"};
  input.should_not_match = {u"b'a"};
  const GeneratedCode code = GenerateCode(Language::kJavascript, Operation::kTests, input);
  EXPECT_FALSE(Contains(code, "No g:")) << code.code;
  EXPECT_TRUE(HasLine(code, "  it.each(['ab'])('matches %j', (text) => {"));
  EXPECT_TRUE(HasLine(code, "  it.each(['b\\'a'])('does not match %j', (text) => {"));
}

// The i flag becomes Vim's \c prefix, and the wrapped function matches its argument a:text.
TEST(GenerateCodeTest, VimUnitTestMatchesTheArgument) {
  const GeneratedCode code = GenerateCode(Language::kVim, Operation::kTests, Input(Flavor::kVim, u"a\\+", "i"));
  EXPECT_TRUE(HasLine(code, "  let pattern = '\\ca\\+'")) << code.code;
  EXPECT_TRUE(HasLine(code, "  let matched = match(a:text, pattern) >= 0"));
}

// Inside the unit-test wrapper, a compile failure returns -1 rather than 1.
TEST(GenerateCodeTest, CUnitTestReturnsMinusOneOnCompileError) {
  const GeneratedCode code = GenerateCode(Language::kC, Operation::kTests, Input(Flavor::kPosixEre, u"a"));
  EXPECT_TRUE(HasLine(code, "    if (regcomp(&re, \"a\", REG_EXTENDED) != 0) return -1;")) << code.code;
}

// A pattern holding "# needs the raw string's delimiter widened to ##, the i flag goes inline, and
// the crate note is the last note.
TEST(GenerateCodeTest, RustAlwaysNotesTheCrate) {
  const GeneratedCode code = GenerateCode(Language::kRust, Operation::kTest, Input(Flavor::kRust, u"\"#", "i"));
  EXPECT_TRUE(HasLine(code, "let re = Regex::new(r##\"(?i)\"#\"##).unwrap();")) << code.code;
  ASSERT_FALSE(code.notes.empty());
  EXPECT_EQ(code.notes.back(), "This needs the regex crate: regex = \"1\" under [dependencies] in Cargo.toml");
}

// A named-group reference from JavaScript becomes a closure reading match.output["y"], empty when
// unmatched, and no note mentions replacing(_:with:).
TEST(GenerateCodeTest, SwiftReplacementFromAnotherFlavorIsAClosure) {
  const GeneratedCode code =
      GenerateCode(Language::kSwift, Operation::kReplace, Input(Flavor::kJavascript, u"(?<y>a)", "g", u"[$<y>]"));
  EXPECT_TRUE(HasLine(code, "let result = text.replacing(regex) { match in")) << code.code;
  EXPECT_TRUE(HasLine(code, "    \"[\\(match.output[\"y\"]?.substring ?? \"\")]\""));
  for (const std::string& note : code.notes) EXPECT_EQ(note.find("replacing(_:with:)"), std::string::npos) << note;
}

// Each language and each of the four operations must write a body for a pattern with a named
// group, both quote kinds and a $.
TEST(GenerateCodeTest, EveryLanguageAndOperationWrites) {
  for (const CodeLanguage& language : Languages()) {
    for (Operation operation : {Operation::kTest, Operation::kFind, Operation::kReplace, Operation::kTests}) {
      const GeneratedCode code =
          GenerateCode(language.language, operation, Input(Flavor::kPcre2, u"(?<w>\\w+)'\"$", "gi", u"<$1>"));
      EXPECT_FALSE(code.body.empty()) << language.id;
    }
  }
}

}  // namespace
}  // namespace qx::code
