/*
 * Tests the .NET adapter against one shared Mono process: UTF-16 offsets around accents and
 * characters outside the BMP, the flags, balancing groups, substitution rules, parser messages and
 * lone surrogates. One test writes a C# program that calls Regex directly, builds it with mcs,
 * runs it under the same Mono and compares its spans and replaced text line by line with the
 * adapter's. Other tests check that DotnetVersion keeps only the major and minor of the running
 * Mono and that a failed load is retried.
 */
#include "engines/adapters/packages/dotnet_adapter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/test_support.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::dotnet {
namespace {

using testing_support::In;
using testing_support::Spans;
using testing_support::SpansOf;

using DotnetTest = testing_support::SharedPackageTest<&LoadDotnetAdapter>;

TEST_F(DotnetTest, OffsetsAreUtf16AroundAccentsAndEmoji) {
  // Units: c a f é at 3, space, 😀 at 5-6, space, x at 8, 😀 at 9-10 and é at 11, which gives the
  // spans checked below.
  const std::u16string text = u"café \U0001F600 x\U0001F600é";
  RunInput input = In(u"(?<e>é)|(\U0001F600)", u"g", text);
  const std::u16string replacement = u"<$0${e}>";
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(SpansOf(answer), (Spans{{3, 4}, {5, 7}, {9, 11}, {11, 12}}));
  // .NET numbers unnamed groups first: (😀) is 1, e is 2.
  const auto& first = answer.value().matches[0];
  // Only a group that took part is listed; group 1 (😀) did not match here.
  ASSERT_EQ(first.groups.size(), 1u);
  EXPECT_EQ(first.groups[0].index, 2u);
  EXPECT_EQ(first.groups[0].name, std::u16string(u"e"));
  const auto& second = answer.value().matches[1];
  ASSERT_EQ(second.groups.size(), 1u);
  EXPECT_EQ(second.groups[0].index, 1u);
  EXPECT_FALSE(second.groups[0].name.has_value());
  const protocol::ReplacedText& replaced = *answer.value().replaced;
  // $0${e} doubles é, while for 😀 the group e is empty, so only $0 shows.
  EXPECT_EQ(replaced.text, u"caf<éé> <\U0001F600> x<\U0001F600><éé>");
  ASSERT_EQ(replaced.spans.size(), 4u);
  // Spans are in the replaced text: "caf<éé> " is 8 units, so "<😀>" lies at 8-12.
  EXPECT_EQ(replaced.spans[1], (protocol::Span{8, 12}));
}

TEST_F(DotnetTest, TheCataloguesFlagsAndBalancingGroups) {
  // Matches only text whose parentheses balance. (?<-open>…) pops a capture of open and fails when
  // none is left, and the final conditional fails if any capture remains.
  const std::u16string_view balanced = u"^(?:(?<open>\\()|(?<-open>\\))|[^()])*(?(open)(?!))$";
  const struct {
    const char* what;
    std::u16string_view source, flags, text;
    Spans spans;
  } kCases[] = {
      {"without g, the first match only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"r without g: the last match", u"\\d", u"r", u"a1b2", {{3, 4}}},
      {"r with g: every match, listed in text order", u"\\d+", u"gr", u"a12 345 6",
       {{1, 3}, {4, 7}, {8, 9}}},
      {"r: a lazy quantifier grows leftwards", u"\\d+?", u"r", u"a12", {{2, 3}}},
      {"a balancing group pairs parentheses", u"(?<open>\\()(?<-open>\\))", u"g", u"x()(y)", {{1, 3}}},
      {"balanced", balanced, u"", u"(a(b)c)", {{0, 7}}},
      {"unbalanced", balanced, u"", u"(a(b)c", {}},
      {"i", u"É", u"gi", u"éÉ", {{0, 1}, {1, 2}}},
      {"m", u"^b", u"gm", u"a\nb", {{2, 3}}},
      {"s", u"a.b", u"gs", u"a\nb", {{0, 3}}},
      {"x", u"a b # c", u"gx", u"ab", {{0, 2}}},
      {". takes each half of a pair", u".", u"g", u"\U0001F600", {{0, 1}, {1, 2}}},
      {"\\p{L}", u"\\p{L}+", u"g", u"né 12 мир", {{0, 2}, {6, 9}}},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

TEST_F(DotnetTest, ExplicitCaptureKeepsNamedGroupsOnly) {
  // With n (ExplicitCapture), (a) captures nothing, so the named group b becomes group 1.
  const protocol::RunAnswer answer = Run(In(u"(a)(?<b>b)", u"gn", u"ab"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  ASSERT_EQ(answer.value().matches.size(), 1u);
  const auto& groups = answer.value().matches[0].groups;
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].index, 1u);
  EXPECT_EQ(groups[0].name, std::u16string(u"b"));
}

TEST_F(DotnetTest, SubstitutionRulesAndMessages) {
  const struct {
    const char* what;
    std::u16string_view source, flags, replacement;
    bool escapes;
    std::u16string text;  // the replaced text, or empty when `error` is expected
    std::string error;
  } kCases[] = {
      {"groups by number and name", u"(a)(?<n>b)", u"g", u"${n}$1", false, u"ba c", ""},
      {"an unknown group stays as it is", u"(a)", u"g", u"$2${x}", false, u"$2${x}b c", ""},
      {"$$, $_, $` and $'", u"b", u"g", u"[$$|$_|$`|$']", false, u"a[$|ab c|a| c] c", ""},
      {"$+ is the last group", u"(a)(b)?", u"g", u"<$+>", false, u"<b> c", ""},
      {"\\t is no escape to .NET", u"ab", u"g", u"\\t", false, u"\\t c", ""},
      {"the switch decodes it first", u"ab", u"g", u"\\t$0", true, u"\tab c", ""},
      {"r replaces in text order", u"[a-c]", u"gr", u"<$0>", false, u"<a><b> <c>", ""},
      {"syntax error", u"(a", u"g", u"", false, u"", "Parsing \"(a\" - Not enough )'s."},
  };
  for (const auto& c : kCases) {
    RunInput input = In(c.source, c.flags, u"ab c");
    // An empty replacement in the table leaves the input without one; only the syntax-error case
    // has it.
    if (!c.replacement.empty()) input.replacement = c.replacement;
    input.replacement_escapes = c.escapes;
    const protocol::RunAnswer answer = Run(input);
    // A non-empty error means the run must fail with exactly that message from .NET's parser.
    if (!c.error.empty()) {
      ASSERT_FALSE(answer.ok()) << c.what;
      EXPECT_EQ(answer.error().message, c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    // The text is "ab c"; for example, $` and $' around b are "a" and " c".
    EXPECT_EQ(answer.value().replaced->text, c.text) << c.what;
  }
}

TEST_F(DotnetTest, LoneSurrogatesSurviveBothWays) {
  // A text with a lone surrogate, and a replacement that splits a pair.
  const std::u16string text{u'a', 0xD800, u'\xD83D', u'\xDE00'};
  RunInput input = In(u"[\\uD800\\uDE00]", u"g", text);
  const std::u16string replacement = u"-";
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // The lone D800 at 1 and the pair's low half at 3 match, but the pair's high half at 2 is
  // outside the class.
  EXPECT_EQ(SpansOf(answer), (Spans{{1, 2}, {3, 4}}));
  // Replacing only the low half leaves the pair's high half 0xD83D as a lone surrogate in the
  // result.
  EXPECT_EQ(answer.value().replaced->text, (std::u16string{u'a', u'-', 0xD83D, u'-'}));
}

// Runs the shared limit and test checks on this adapter.
TEST_F(DotnetTest, LimitsAndTests) { testing_support::ExpectLimitsAndTests(*adapter_); }

// The same cases through the adapter and through Regex called directly (a
// program compiled now by mcs and run by the same Mono), with Regex.Replace
// making the replaced text its own way.
TEST_F(DotnetTest, AgreesWithDotnetCalledDirectly) {
  // Each case gives source, flags, text and replacement, used by both the direct program and the
  // adapter.
  const std::vector<testing_support::DiffCase> cases = {
      {u"\\b\\w+\\b", u"g", u"Grüße, 世界 \U0001F600 ok", u"[$0]"},
      {u"(?<y>\\d{4})-(\\d\\d)?", u"g", u"2024- 1999-12 é2001-0", u"$1/${y}"},
      {u"straße|Σ", u"gi", u"STRASSE straße σς", u"#"},
      {u"(a)|(b)", u"g", u"abcab", u"<$1>"},
      {u"^.*$", u"gm", u"line one\nline \U0001F600\n\nend", u"($0)"},
      {u"(?<=\U0001F600)\\w", u"g", u"\U0001F600a b\U0001F600c", u"_"},
      {u"x*", u"g", u"\U0001F600x\U0001F600", u"-"},
      {u"\\d+", u"gr", u"ab 12 34 5", u"<$0>"},
      {u"(?<w>\\w)\\k<w>", u"gn", u"aa bc dd", u"${w}"},
      {u"\\d+", u"", u"ab 12 34", u"N"},
      {u"a b # comment", u"gix", u"AB ab", u"$$"},
      {u"(?<o>\\()|(?<-o>\\))", u"g", u"(a)(b))", u"[$+]"},
  };
  std::ostringstream program;
  // The C# program decodes each hex argument from UTF-8 and maps flag letters to RegexOptions. It
  // keeps only the first match without g and sorts matches by index, so r lists them in text
  // order. For each case it prints one line of spans, with each group that took part, and one line
  // of the replaced text as 4-digit hex UTF-16 units.
  program << R"(using System; using System.Text; using System.Text.RegularExpressions;
static class Direct {
  static string D(string h) {
    var b = new byte[h.Length / 2];
    for (int i = 0; i < b.Length; i++) b[i] = Convert.ToByte(h.Substring(2 * i, 2), 16);
    return Encoding.UTF8.GetString(b);
  }
  static string Hex16(string s) {
    var o = new StringBuilder();
    foreach (char x in s) o.Append(((int)x).ToString("x4"));
    return o.ToString();
  }
  static void C(string p, string f, string t, string r) {
    p = D(p); f = D(f); t = D(t); r = D(r);
    var o = RegexOptions.None;
    foreach (char l in f) {
      if (l == 'i') o |= RegexOptions.IgnoreCase;
      if (l == 'm') o |= RegexOptions.Multiline;
      if (l == 's') o |= RegexOptions.Singleline;
      if (l == 'x') o |= RegexOptions.IgnorePatternWhitespace;
      if (l == 'n') o |= RegexOptions.ExplicitCapture;
      if (l == 'r') o |= RegexOptions.RightToLeft;
    }
    bool g = f.IndexOf('g') >= 0;
    var re = new Regex(p, o);
    var found = new System.Collections.Generic.List<Match>();
    foreach (Match m in re.Matches(t)) { found.Add(m); if (!g) break; }
    found.Sort((a, b) => a.Index.CompareTo(b.Index));
    var line = new StringBuilder();
    foreach (Match m in found) {
      if (line.Length > 0) line.Append(' ');
      line.Append(m.Index + "-" + (m.Index + m.Length));
      foreach (int n in re.GetGroupNumbers()) {
        if (n == 0 || !m.Groups[n].Success) continue;
        line.Append(" g" + n + ":" + m.Groups[n].Index + "-" + (m.Groups[n].Index + m.Groups[n].Length));
      }
    }
    Console.WriteLine(line);
    Console.WriteLine(Hex16(g ? re.Replace(t, r) : re.Replace(t, r, 1)));
  }
  static void Main() {
)";
  for (const auto& c : cases) {
    // Arguments are written as hex of their UTF-8, so no character in a case can break the C#
    // string literal.
    program << "    C(\"" << testing_support::Hex(Utf16ToUtf8(c.source)) << "\", \""
            << testing_support::Hex(Utf16ToUtf8(c.flags)) << "\", \""
            << testing_support::Hex(Utf16ToUtf8(c.text)) << "\", \""
            << testing_support::Hex(Utf16ToUtf8(c.replacement)) << "\");\n";
  }
  program << "  }\n}\n";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qx-dotnet-direct-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Direct.cs") << program.str();
  const std::optional<std::string> built =
      OutputOf({"/usr/bin/mcs", "-nologo", "-out:" + (folder / "Direct.exe").string(),
                (folder / "Direct.cs").string()});
  ASSERT_TRUE(built.has_value());
  const std::optional<std::string> direct = OutputOf({kMono, (folder / "Direct.exe").string()});
  // The folder is removed right after the run, before its output is checked.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(direct.has_value());
  std::istringstream lines(*direct);
  // The program prints two lines per case, in case order, so they are read back in the same order.
  for (const auto& c : cases) {
    std::string spans_line, replaced_line;
    // A missing line means the direct program stopped before this case.
    ASSERT_TRUE(std::getline(lines, spans_line));
    ASSERT_TRUE(std::getline(lines, replaced_line));
    RunInput input = In(c.source, c.flags, c.text);
    input.replacement = c.replacement;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << Utf16ToUtf8(c.source) << ": " << answer.error().message;
    EXPECT_EQ(testing_support::DescribeSpans(answer), spans_line) << Utf16ToUtf8(c.source);
    // Both sides are compared as hex of UTF-16 units, so lone surrogates in the replaced text
    // compare exactly.
    EXPECT_EQ(testing_support::Hex16(answer.value().replaced->text), replaced_line)
        << Utf16ToUtf8(c.source);
  }
}

TEST(DotnetVersion, IsTheVersionOfTheMonoThatRuns) {
  // Starts Mono on the package directly, to read the full release it reports when ready.
  PackageProcess process(".NET", {kMono, std::string(QX_TEST_ENGINES_FOLDER) + "/dotnet/QuilvexRegex.exe"});
  ASSERT_FALSE(process.Start().has_value());
  const std::string version = DotnetVersion();
  ASSERT_FALSE(version.empty());
  // Equal first and last dot positions mean at most one dot.
  EXPECT_EQ(version.find('.'), version.rfind('.')) << "major and minor only: " << version;
  // Engine.Version gives the whole release ("6.8.0.105").
  EXPECT_EQ(process.ready_text().rfind(version + ".", 0), 0u) << process.ready_text();
}

TEST(DotnetInWorker, AFailedLoadIsTriedAgain) {
  // Mono ends with status 2 when it can't open the assembly.
  testing_support::ExpectLoadRetried("dotnet", ".NET", "2", &LoadDotnetAdapter,
                                     {"dotnet/QuilvexRegex.exe"});
}

}  // namespace
}  // namespace qx::adapters::dotnet
