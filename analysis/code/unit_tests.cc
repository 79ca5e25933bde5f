// The Test code wrapped as unit tests in each language's usual framework.

#include <algorithm>

#include "analysis/code/code_support.h"

namespace qx::code {

namespace {

constexpr std::string_view kNone = "No test cases yet: add strings it should and shouldn’t match in the Tests tab.";

// Collects the output lines in order; Indented prefixes only non-empty lines, so blank lines of
// the body carry no trailing whitespace.
struct Writer {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  void Add(std::initializer_list<std::string> more) { lines.insert(lines.end(), more); }
  void Indented(const std::vector<std::string>& body, std::string_view indent) {
    for (const std::string& line : body) lines.push_back(line.empty() ? line : std::string(indent) + line);
  }
  void Append(const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); }
};

// Renders each test string as a literal of the target language through Lit, keeping the input
// order.
std::vector<std::string> Literals(const SnippetInput& in, const std::vector<std::string>& strings) {
  std::vector<std::string> out;
  for (const std::string& s : strings) out.push_back(Lit(in, s));
  return out;
}

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not rescanned and replaced again; for example, one "!= 0) return 1;" in a line is
// rewritten once.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// Builds a complete test file around the snippet body, which must leave its result in a variable
// named matched: each case wraps the body in a matches function returning it, then adds one
// parametrized test for should_match and one for should_not_match, each only when its list is
// non-empty.
std::vector<std::string> WrapUnitTests(const SnippetInput& in, const Snippet& test) {
  std::vector<std::string> body = test.body;
  // Works on a copy so test.body is untouched; lines starting with "// No g:" are dropped from
  // every language's output.
  std::erase_if(body, [](const std::string& line) { return line.starts_with("// No g:"); });
  const std::vector<std::string> yes_list = Literals(in, in.should_match);
  const std::vector<std::string> no_list = Literals(in, in.should_not_match);
  const std::string yes = Join(yes_list, ", ");
  const std::string no = Join(no_list, ", ");
  // The literal lists decide which tests are written, so an input with only should_not_match
  // strings gets only the negative test.
  const bool has_yes = !yes_list.empty();
  const bool has_no = !no_list.empty();
  // Exactly one of the two lists being non-empty never triggers the kNone text; it appears only
  // when there are no cases at all.
  const bool none = !has_yes && !has_no;
  const std::string none_text(kNone);
  Writer w;
  switch (in.language) {
    // JavaScript and TypeScript share one layout; TypeScript differs only in the typed signature
    // of matches.
    case Language::kJavascript:
    case Language::kTypescript: {
      const bool ts = in.language == Language::kTypescript;
      w.Add("import { describe, expect, it } from 'vitest' // Jest: leave this line out");
      w.Append(test.imports);
      w.Add("");
      w.Add(ts ? "function matches(text: string): boolean {" : "function matches(text) {");
      w.Indented(body, "  ");
      w.Add({"  return matched", "}", "", "describe('the pattern', () => {"});
      // %j puts each case into the test title as JSON, so strings with quotes or newlines stay
      // readable.
      if (has_yes) w.Add({"  it.each([" + yes + "])('matches %j', (text) => {", "    expect(matches(text)).toBe(true)", "  })"});
      if (has_no) {
        w.Add({"  it.each([" + no + "])('does not match %j', (text) => {", "    expect(matches(text)).toBe(false)", "  })"});
      }
      // The message is quoted with single quotes to match the other generated string literals.
      if (none) w.Add("  it.todo(" + QuotedLiteral(none_text, '\'') + ")");
      w.Add("})");
      break;
    }
    // Dart imports go first, before the test package import.
    case Language::kDart:
      w.Append(test.imports);
      w.Add({"import 'package:test/test.dart';", "", "bool matches(String text) {"});
      w.Indented(body, "  ");
      w.Add({"  return matched;", "}", "", "void main() {"});
      if (has_yes) {
        w.Add({"  for (final text in [" + yes + "]) {", "    test('matches $text', () => expect(matches(text), isTrue));", "  }"});
      }
      if (has_no) {
        w.Add({"  for (final text in [" + no + "]) {",
               "    test('does not match $text', () => expect(matches(text), isFalse));", "  }"});
      }
      if (none) w.Add("  // " + none_text);
      w.Add("}");
      break;
    // The blank separator after imports is added only when there are imports, so an empty list
    // does not start the file with a blank line.
    case Language::kPython:
      w.Append(test.imports);
      if (!test.imports.empty()) w.Add("");
      w.Add({"import pytest", "", "", "def matches(text):"});
      w.Indented(body, "    ");
      w.Add("    return matched");
      if (has_yes) {
        w.Add({"", "", "@pytest.mark.parametrize('text', [" + yes + "])", "def test_matches(text):", "    assert matches(text)"});
      }
      if (has_no) {
        w.Add({"", "", "@pytest.mark.parametrize('text', [" + no + "])", "def test_does_not_match(text):",
               "    assert not matches(text)"});
      }
      if (none) w.Add({"", "", "# " + none_text});
      break;
    // PHP opens with <?php before anything else, so snippet imports are placed after it.
    case Language::kPhp: {
      w.Add({"<?php", ""});
      w.Append(test.imports);
      w.Add({"use PHPUnit\\Framework\\Attributes\\DataProvider;", "use PHPUnit\\Framework\\TestCase;", "",
             "final class PatternTest extends TestCase", "{", "    private static function matches(string $text): bool",
             "    {"});
      w.Indented(body, "        ");
      w.Add({"        return $matched;", "    }"});
      // Captures w by reference so each call appends a static data provider and a test method
      // bound to it through the DataProvider attribute; each literal becomes a one-element row, so
      // literals 'a' and 'b' give return [['a'], ['b']].
      auto provider = [&](const std::vector<std::string>& list, const char* provider_name, const char* test_name,
                          const char* assertion) {
        std::vector<std::string> rows;
        for (const std::string& s : list) rows.push_back("[" + s + "]");
        w.Add({"", std::string("    public static function ") + provider_name + "(): array", "    {",
               "        return [" + Join(rows, ", ") + "];", "    }", "",
               std::string("    #[DataProvider('") + provider_name + "')]",
               std::string("    public function ") + test_name + "(string $text): void", "    {",
               std::string("        $this->") + assertion + "(self::matches($text));", "    }"});
      };
      if (has_yes) provider(yes_list, "shouldMatch", "testMatches", "assertTrue");
      if (has_no) provider(no_list, "shouldNotMatch", "testDoesNotMatch", "assertFalse");
      if (none) w.Add({"", "    // " + none_text});
      w.Add("}");
      break;
    }
    // Perl writes one ok() per string instead of a list loop, each with a description built by
    // quoting the raw text with Lit.
    case Language::kPerl:
      w.Add({"use strict;", "use warnings;"});
      w.Append(test.imports);
      w.Add({"use Test::More;", "", "sub matches {", "    my ($text) = @_;"});
      w.Indented(body, "    ");
      w.Add({"    return $matched;", "}", ""});
      for (const std::string& s : in.should_match) {
        // Lit is applied to the raw string joined to the description, not to the already quoted
        // literal, so the description is quoted once.
        w.Add("ok(matches(" + Lit(in, s) + "), " + Lit(in, "matches " + s) + ");");
      }
      for (const std::string& s : in.should_not_match) {
        w.Add("ok(!matches(" + Lit(in, s) + "), " + Lit(in, "does not match " + s) + ");");
      }
      if (none) w.Add("# " + none_text);
      w.Add({"", "done_testing();"});
      break;
    // Ruby returns matched as the method's last expression, so no return keyword is needed.
    case Language::kRuby:
      w.Append(test.imports);
      w.Add({"require 'minitest/autorun'", "", "class PatternTest < Minitest::Test", "  def matches(text)"});
      w.Indented(body, "    ");
      w.Add({"    matched", "  end"});
      if (has_yes) {
        w.Add({"", "  def test_matches",
               "    [" + yes + "].each { |text| assert matches(text), \"should match #{text.inspect}\" }", "  end"});
      }
      if (has_no) {
        w.Add({"", "  def test_does_not_match",
               "    [" + no + "].each { |text| refute matches(text), \"should not match #{text.inspect}\" }", "  end"});
      }
      if (none) w.Add("  # " + none_text);
      w.Add("end");
      break;
    // JUnit 5 ValueSource takes the literals in braces, one parametrized run per string.
    case Language::kJava:
      w.Append(test.imports);
      w.Add({"import org.junit.jupiter.params.ParameterizedTest;", "import org.junit.jupiter.params.provider.ValueSource;",
             "", "import static org.junit.jupiter.api.Assertions.assertFalse;",
             "import static org.junit.jupiter.api.Assertions.assertTrue;", "", "class PatternTest {",
             "    static boolean matches(String text) {"});
      w.Indented(body, "        ");
      w.Add({"        return matched;", "    }"});
      if (has_yes) {
        w.Add({"", "    @ParameterizedTest", "    @ValueSource(strings = {" + yes + "})", "    void shouldMatch(String text) {",
               "        assertTrue(matches(text));", "    }"});
      }
      if (has_no) {
        w.Add({"", "    @ParameterizedTest", "    @ValueSource(strings = {" + no + "})",
               "    void shouldNotMatch(String text) {", "        assertFalse(matches(text));", "    }"});
      }
      if (none) w.Add("    // " + none_text);
      w.Add("}");
      break;
    // Kotlin annotation arguments take an array literal in square brackets, unlike Java's braces.
    case Language::kKotlin:
      w.Append(test.imports);
      w.Add({"import org.junit.jupiter.api.Assertions.assertFalse", "import org.junit.jupiter.api.Assertions.assertTrue",
             "import org.junit.jupiter.params.ParameterizedTest", "import org.junit.jupiter.params.provider.ValueSource", "",
             "class PatternTest {", "    private fun matches(text: String): Boolean {"});
      w.Indented(body, "        ");
      w.Add({"        return matched", "    }"});
      if (has_yes) {
        w.Add({"", "    @ParameterizedTest", "    @ValueSource(strings = [" + yes + "])",
               "    fun shouldMatch(text: String) = assertTrue(matches(text))"});
      }
      if (has_no) {
        w.Add({"", "    @ParameterizedTest", "    @ValueSource(strings = [" + no + "])",
               "    fun shouldNotMatch(text: String) = assertFalse(matches(text))"});
      }
      if (none) w.Add("    // " + none_text);
      w.Add("}");
      break;
    // xUnit gets one InlineData attribute per case on a single Theory.
    case Language::kCsharp:
      w.Append(test.imports);
      w.Add({"using Xunit;", "", "public class PatternTests", "{", "    private static bool Matches(string text)", "    {"});
      w.Indented(body, "        ");
      w.Add({"        return matched;", "    }"});
      if (has_yes) {
        w.Add({"", "    [Theory]"});
        for (const std::string& s : yes_list) w.Add("    [InlineData(" + s + ")]");
        w.Add("    public void ShouldMatch(string text) => Assert.True(Matches(text));");
      }
      if (has_no) {
        w.Add({"", "    [Theory]"});
        for (const std::string& s : no_list) w.Add("    [InlineData(" + s + ")]");
        w.Add("    public void ShouldNotMatch(string text) => Assert.False(Matches(text));");
      }
      if (none) w.Add("    // " + none_text);
      w.Add("}");
      break;
    // The F# module line must come first, so imports follow it.
    case Language::kFsharp:
      w.Add({"module PatternTests", ""});
      w.Append(test.imports);
      w.Add({"open Xunit", "", "let matches (text: string) ="});
      w.Indented(body, "    ");
      w.Add("    matched");
      if (has_yes) {
        w.Add({"", "[<Theory>]"});
        for (const std::string& s : yes_list) w.Add("[<InlineData(" + s + ")>]");
        w.Add("let ``should match`` (text: string) = Assert.True(matches text)");
      }
      if (has_no) {
        w.Add({"", "[<Theory>]"});
        for (const std::string& s : no_list) w.Add("[<InlineData(" + s + ")>]");
        w.Add("let ``should not match`` (text: string) = Assert.False(matches text)");
      }
      if (none) w.Add("// " + none_text);
      break;
    case Language::kVb:
      w.Append(test.imports);
      w.Add({"Imports Xunit", "", "Public Class PatternTests", "    Private Shared Function Matches(text As String) As Boolean"});
      w.Indented(body, "        ");
      w.Add({"        Return matched", "    End Function"});
      if (has_yes) {
        w.Add({"", "    <Theory>"});
        for (const std::string& s : yes_list) w.Add("    <InlineData(" + s + ")>");
        w.Add({"    Public Sub ShouldMatch(text As String)", "        Assert.True(Matches(text))", "    End Sub"});
      }
      if (has_no) {
        w.Add({"", "    <Theory>"});
        for (const std::string& s : no_list) w.Add("    <InlineData(" + s + ")>");
        w.Add({"    Public Sub ShouldNotMatch(text As String)", "        Assert.False(Matches(text))", "    End Sub"});
      }
      if (none) w.Add("    ' " + none_text);
      w.Add("End Class");
      break;
    // VBA emits no imports; both loops share the one Variant text declared before them.
    case Language::kVba:
      w.Add("Private Function Matches(ByVal text As String) As Boolean");
      w.Indented(body, "    ");
      w.Add({"    Matches = matched", "End Function", "", "Public Sub TestPattern()", "    Dim text As Variant"});
      if (has_yes) w.Add({"    For Each text In Array(" + yes + ")", "        Debug.Assert Matches(text)", "    Next"});
      if (has_no) w.Add({"    For Each text In Array(" + no + ")", "        Debug.Assert Not Matches(text)", "    Next"});
      if (none) w.Add("    ' " + none_text);
      w.Add("End Sub");
      break;
    // VBScript has no assertion, so failing cases are echoed and the script goes on.
    case Language::kVbscript:
      w.Add("Function Matches(text)");
      w.Indented(body, "    ");
      w.Add({"    Matches = matched", "End Function", "", "Dim text"});
      if (has_yes) {
        w.Add({"For Each text In Array(" + yes + ")", "    If Not Matches(text) Then WScript.Echo \"Should match: \" & text",
               "Next"});
      }
      if (has_no) {
        w.Add({"For Each text In Array(" + no + ")", "    If Matches(text) Then WScript.Echo \"Should not match: \" & text",
               "Next"});
      }
      if (none) w.Add("' " + none_text);
      break;
    // The function is defined inside BeforeAll so the It blocks can call it in Pester 5.
    case Language::kPowershell:
      w.Add({"# Pester 5: Invoke-Pester on this file.", "Describe 'the pattern' {", "    BeforeAll {",
             "        function Test-Matches([string] $text) {"});
      w.Indented(body, "            ");
      w.Add({"            return $matched", "        }", "    }"});
      if (has_yes) {
        w.Add({"", "    It 'matches <_>' -ForEach @(" + yes + ") {", "        Test-Matches $_ | Should -BeTrue", "    }"});
      }
      if (has_no) {
        w.Add({"", "    It 'does not match <_>' -ForEach @(" + no + ") {", "        Test-Matches $_ | Should -BeFalse",
               "    }"});
      }
      if (none) w.Add("    # " + none_text);
      w.Add("}");
      break;
    // The snippet's imports are copied, joined by testing and sorted; with no snippet imports the
    // single-line import "testing" form is used, while imports {"regexp"} become a parenthesized
    // block of "regexp" then "testing".
    case Language::kGo: {
      w.Add({"// In a file ending in _test.go, in the package the pattern is used in.", "package main", ""});
      std::vector<std::string> imports = test.imports;
      imports.push_back("testing");
      std::sort(imports.begin(), imports.end());
      if (imports.size() == 1) {
        w.Add("import \"" + imports[0] + "\"");
      } else {
        w.Add("import (");
        for (const std::string& path : imports) w.Add("\t\"" + path + "\"");
        w.Add(")");
      }
      w.Add({"", "func matches(text string) bool {"});
      w.Indented(body, "\t");
      w.Add({"\treturn matched", "}"});
      if (has_yes) {
        w.Add({"", "func TestPatternMatches(t *testing.T) {", "\tfor _, text := range []string{" + yes + "} {",
               "\t\tif !matches(text) {", "\t\t\tt.Errorf(\"should match %q\", text)", "\t\t}", "\t}", "}"});
      }
      if (has_no) {
        w.Add({"", "func TestPatternDoesNotMatch(t *testing.T) {", "\tfor _, text := range []string{" + no + "} {",
               "\t\tif matches(text) {", "\t\t\tt.Errorf(\"should not match %q\", text)", "\t\t}", "\t}", "}"});
      }
      if (none) w.Add("// " + none_text);
      break;
    }
    // matches stays at file level and the test module reaches it through use super::*.
    case Language::kRust:
      w.Append(test.imports);
      w.Add({"", "fn matches(text: &str) -> bool {"});
      w.Indented(body, "    ");
      w.Add({"    matched", "}", "", "#[cfg(test)]", "mod tests {", "    use super::*;"});
      if (has_yes) {
        w.Add({"", "    #[test]", "    fn should_match() {", "        for text in [" + yes + "] {",
               "            assert!(matches(text), \"should match {text:?}\");", "        }", "    }"});
      }
      if (has_no) {
        w.Add({"", "    #[test]", "    fn should_not_match() {", "        for text in [" + no + "] {",
               "            assert!(!matches(text), \"should not match {text:?}\");", "        }", "    }"});
      }
      if (none) w.Add("    // " + none_text);
      w.Add("}");
      break;
    // Swift interpolates the failing text with \(text) in each assertion message.
    case Language::kSwift:
      w.Append(test.imports);
      w.Add({"import XCTest", "", "final class PatternTests: XCTestCase {", "    func matches(_ text: String) -> Bool {"});
      w.Indented(body, "        ");
      w.Add({"        return matched", "    }"});
      if (has_yes) {
        w.Add({"", "    func testShouldMatch() {", "        for text in [" + yes + "] {",
               "            XCTAssertTrue(matches(text), \"should match \\(text)\")", "        }", "    }"});
      }
      if (has_no) {
        w.Add({"", "    func testShouldNotMatch() {", "        for text in [" + no + "] {",
               "            XCTAssertFalse(matches(text), \"should not match \\(text)\")", "        }", "    }"});
      }
      if (none) w.Add("    // " + none_text);
      w.Add("}");
      break;
    // cassert is always included first, so an identical include line from the snippet is skipped
    // rather than written twice.
    case Language::kCpp:
      w.Add({"// Plain asserts, no framework (and not built with NDEBUG, which turns them off).", "#include <cassert>"});
      for (const std::string& line : test.imports) {
        if (line != "#include <cassert>") w.Add(line);
      }
      w.Add({"", "static bool matches(const std::string& text) {"});
      w.Indented(body, "    ");
      w.Add({"    return matched;", "}", "", "int main() {"});
      // Each literal in the braced list becomes a std::string before matches is called.
      if (has_yes) w.Add("    for (const std::string text : {" + yes + "}) assert(matches(text));");
      if (has_no) w.Add("    for (const std::string text : {" + no + "}) assert(!matches(text));");
      if (none) w.Add("    // " + none_text);
      w.Add("}");
      break;
    // An early return 1 after a nonzero check in the body is rewritten to return -1, so it cannot
    // pass for a match: the asserts below accept only exactly 1 or exactly 0.
    case Language::kC:
      for (std::string& line : body) line = ReplaceAll(line, "!= 0) return 1;", "!= 0) return -1;");
      w.Add({"/* Plain asserts, no framework (and not built with NDEBUG, which turns them off). */", "#include <assert.h>",
             "#include <stddef.h>"});
      w.Append(test.imports);
      w.Add({"", "static int matches(const char *text) {"});
      w.Indented(body, "    ");
      w.Add({"    return matched;", "}", "", "int main(void) {"});
      // The element count comes from sizeof the array over sizeof one element.
      if (has_yes) {
        w.Add({"    const char *should_match[] = {" + yes + "};",
               "    for (size_t i = 0; i < sizeof should_match / sizeof *should_match; i++) assert(matches(should_match[i]) == 1);"});
      }
      if (has_no) {
        w.Add({"    const char *should_not_match[] = {" + no + "};",
               "    for (size_t i = 0; i < sizeof should_not_match / sizeof *should_not_match; i++) "
               "assert(matches(should_not_match[i]) == 0);"});
      }
      if (none) w.Add("    /* " + none_text + " */");
      w.Add({"    return 0;", "}"});
      break;
    // The shell body is not copied in; its last line shaped like if COND; then echo "matched"; fi
    // gives COND, which becomes the whole matches function so its exit status is the result, and
    // without such a line the condition stays false.
    case Language::kShell: {
      std::string condition = "false";
      for (const std::string& line : body) {
        if (line.starts_with("if ") && line.ends_with("; then echo \"matched\"; fi")) {
          // For example, if [ -n "$x" ]; then echo "matched"; fi drops the three-character "if "
          // prefix and the suffix, leaving [ -n "$x" ].
          condition = line.substr(3, line.size() - 3 - std::string_view("; then echo \"matched\"; fi").size());
        }
      }
      w.Add({"#!/bin/sh", "# Exits 1 if a case fails.", "matches() {", "  text=$1", "  " + condition, "}", "", "failed=0"});
      if (has_yes) {
        // Shell literals are joined by spaces because for takes separate words, not a comma list.
        w.Add({"for text in " + Join(yes_list, " ") + "; do", "  matches \"$text\" || { echo \"should match: $text\"; failed=1; }",
               "done"});
      }
      if (has_no) {
        w.Add({"for text in " + Join(no_list, " ") + "; do",
               "  if matches \"$text\"; then echo \"should not match: $text\"; failed=1; fi", "done"});
      }
      if (none) w.Add("# " + none_text);
      w.Add("exit $failed");
      break;
    }
    // Lua assertions concatenate the text into the message with the .. operator.
    case Language::kLua:
      w.Add({"-- Plain asserts, no framework.", "local function matches(text)"});
      w.Indented(body, "  ");
      w.Add({"  return matched", "end", ""});
      if (has_yes) w.Add({"for _, text in ipairs({ " + yes + " }) do", "  assert(matches(text), 'should match ' .. text)", "end"});
      if (has_no) {
        w.Add({"for _, text in ipairs({ " + no + " }) do", "  assert(not matches(text), 'should not match ' .. text)", "end"});
      }
      if (none) w.Add("-- " + none_text);
      break;
    // Vim body lines are indented by hand because a line starting with let matched = is rewritten
    // to test a:text against pattern, a variable the body must set earlier; match returns -1 when
    // nothing matches, so >= 0 gives the boolean.
    case Language::kVim:
      w.Add({"\" Vim's own test way: :call Test_pattern(), then see v:errors.", "function! s:Matches(text) abort"});
      for (const std::string& line : body) {
        w.Add("  " + (line.starts_with("let matched = ") ? std::string("let matched = match(a:text, pattern) >= 0") : line));
      }
      w.Add({"  return matched", "endfunction", "", "function! Test_pattern() abort"});
      if (has_yes) {
        w.Add({"  for text in [" + yes + "]", "    call assert_true(s:Matches(text), 'should match ' . text)", "  endfor"});
      }
      if (has_no) {
        w.Add({"  for text in [" + no + "]", "    call assert_false(s:Matches(text), 'should not match ' . text)", "  endfor"});
      }
      if (none) w.Add("  \" " + none_text);
      w.Add("endfunction");
      break;
    // The body runs inside a let binding matched, and the two closing parentheses after matched
    // end both the let and the defun.
    case Language::kElisp:
      w.Add({"(require 'ert)", "", "(defun pattern-matches (text)", "  (let (matched)"});
      w.Indented(body, "    ");
      w.Add("    matched))");
      if (has_yes) {
        // Elisp lists are space-separated, so the literals are joined with spaces as in the shell
        // case.
        w.Add({"", "(ert-deftest pattern-matches ()", "  (dolist (text (list " + Join(yes_list, " ") + "))",
               "    (should (pattern-matches text))))"});
      }
      if (has_no) {
        w.Add({"", "(ert-deftest pattern-does-not-match ()", "  (dolist (text (list " + Join(no_list, " ") + "))",
               "    (should-not (pattern-matches text))))"});
      }
      if (none) w.Add(";; " + none_text);
      break;
  }
  // Lines are returned without newlines; joining them is left to the caller.
  return w.lines;
}

}  // namespace qx::code
