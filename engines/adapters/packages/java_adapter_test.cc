/*
 * Tests the java flavor through the JavaTest fixture, whose adapter_ and Run the cases use. The
 * cases cover UTF-16 offsets, each flag letter, the rules and messages of
 * Matcher.appendReplacement, and lone surrogates. They also check that the Compile and Find path
 * agrees with whole runs, and that the answers match java.util.regex run directly by a program
 * this file generates. Two tests stand outside the fixture: one compares the reported version with
 * the running JVM's, and one checks that a failed load is tried again.
 */
#include "engines/adapters/packages/java_adapter.h"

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
#include "engines/adapters/run_compiled_engine.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::java {
namespace {

using testing_support::In;
using testing_support::Spans;
using testing_support::SpansOf;

using JavaTest = testing_support::SharedPackageTest<&LoadJavaAdapter>;

// Traced in units: c0 a1 f2 é3 space4, the emoji at 5–7, space7 x8, the emoji at 9–11, é11, which
// gives spans {3,4} {5,7} {9,11} {11,12}. A group that did not take part is left out, so each
// match lists one group. For the emoji, ${e} expands to nothing, giving "<😀>". In the replaced
// text that piece starts after "caf<éé> " at unit 8 and ends at 12.
TEST_F(JavaTest, OffsetsAreUtf16AroundAccentsAndEmoji) {
  const std::u16string text = u"café \U0001F600 x\U0001F600é";
  RunInput input = In(u"(?<e>é)|(\U0001F600)", u"g", text);
  const std::u16string replacement = u"<$0${e}>";
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(SpansOf(answer), (Spans{{3, 4}, {5, 7}, {9, 11}, {11, 12}}));
  const auto& first = answer.value().matches[0];
  ASSERT_EQ(first.groups.size(), 1u);
  EXPECT_EQ(first.groups[0].name, std::u16string(u"e"));
  const auto& second = answer.value().matches[1];
  ASSERT_EQ(second.groups.size(), 1u);
  EXPECT_EQ(second.groups[0].index, 2u);
  EXPECT_FALSE(second.groups[0].name.has_value());
  const protocol::ReplacedText& replaced = *answer.value().replaced;
  EXPECT_EQ(replaced.text, u"caf<éé> <\U0001F600> x<\U0001F600><éé>");
  ASSERT_EQ(replaced.spans.size(), 4u);
  EXPECT_EQ(replaced.spans[1], (protocol::Span{8, 12}));
}

// Each row turns on a flag letter and shows where the result differs from java.util.regex's
// default. The letters match the Pattern constants that the Direct program below sets for them: U
// is UNICODE_CHARACTER_CLASS, u is UNICODE_CASE, d is UNIX_LINES. Without g, only the first match
// is listed.
TEST_F(JavaTest, TheCataloguesFlags) {
  const std::u16string lone{u'a', 0xD800, u'b'};
  const struct {
    const char* what;
    std::u16string_view source, flags, text;
    Spans spans;
  } kCases[] = {
      {"without g, the first match only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"\\w is ASCII without U", u"\\w+", u"g", u"né x", {{0, 1}, {3, 4}}},
      {"U: \\w knows é", u"\\w+", u"gU", u"né x", {{0, 2}, {3, 4}}},
      {"U: \\p{L} and \\b", u"\\b\\p{L}+\\b", u"gU", u"Grüße, мир", {{0, 5}, {7, 10}}},
      {"i alone folds ASCII only", u"é", u"gi", u"É", {}},
      {"iu folds é", u"é", u"giu", u"É", {{0, 1}}},
      {"\\r ends a line", u"^b", u"gm", u"a\rb", {{2, 3}}},
      {"d: only \\n ends a line", u"^b", u"gmd", u"a\rb", {}},
      {"d: . matches \\r", u"a.b", u"gd", u"a\rb", {{0, 3}}},
      {"s", u"a.b", u"gs", u"a\nb", {{0, 3}}},
      {"x", u"a b # c", u"gx", u"ab", {{0, 2}}},
      {"a lone surrogate is a character", u".", u"g", lone, {{0, 1}, {1, 2}, {2, 3}}},
  };
  for (const auto& c : kCases) {
    // Every row runs on its own fresh input; none of them has a replacement.
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

TEST_F(JavaTest, AppendReplacementsRulesAndMessages) {
  const struct {
    const char* what;
    std::u16string_view source, replacement;
    bool escapes;
    std::u16string text;  // the replaced text, or empty when `error` is expected
    std::string error;
  } kCases[] = {
      {"groups by number and name", u"(a)(?<n>b)", u"${n}$1", false, u"ba c", ""},
      {"a backslash quotes the next character", u"(a)b", u"\\$1\\\\", false, u"$1\\ c", ""},
      {"\\t is Java's t without the escapes switch", u"ab", u"\\t", false, u"t c", ""},
      {"the switch decodes it first", u"ab", u"\\t$0", true, u"\tab c", ""},
      {"syntax error", u"(a", u"", false, u"", "Unclosed group near index 2"},
      {"no such group", u"(a)", u"$2", false, u"", "Replacement: No group 2"},
      {"no such name", u"(a)", u"${x}", false, u"", "Replacement: No group with name {x}"},
      {"a trailing backslash", u"(a)", u"x\\", false, u"", "Replacement: character to be escaped is missing"},
  };
  for (const auto& c : kCases) {
    RunInput input = In(c.source, u"g", u"ab c");
    // An empty replacement in the table means none is set, which is how the syntax-error row
    // reaches compilation without a replacement.
    if (!c.replacement.empty()) input.replacement = c.replacement;
    // With the switch on, \t is decoded to a tab before Java reads the replacement; with it off,
    // Java's own rule makes "\t" a literal t.
    input.replacement_escapes = c.escapes;
    const protocol::RunAnswer answer = Run(input);
    // Error rows compare the message text exactly and skip the replaced text.
    if (!c.error.empty()) {
      ASSERT_FALSE(answer.ok()) << c.what;
      EXPECT_EQ(answer.error().message, c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(answer.value().replaced->text, c.text) << c.what;
  }
}

// The unpaired high surrogate in the text and the unpaired low one in the replacement must come
// back as the same code units, not as substitutes.
TEST_F(JavaTest, LoneSurrogatesSurviveTheReplacedText) {
  const std::u16string text{u'a', 0xD800, u'b'};
  RunInput input = In(u"b", u"g", text);
  const std::u16string replacement{u'c', 0xDC00};
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().replaced->text, (std::u16string{u'a', 0xD800, u'c', 0xDC00}));
}

TEST_F(JavaTest, LimitsAndTests) { testing_support::ExpectLimitsAndTests(*adapter_); }

// Compile and Find give what a whole run gives.
TEST_F(JavaTest, ThePiecesAgreeWithTheWholeRun) {
  const std::u16string text = u"x1 é22 \U0001F600333";
  const std::u16string replacement = u"[$1]";
  // Tries both with g and without it, so the first-match-only path is compared too.
  for (std::u16string_view flags : {u"g", u""}) {
    RunInput input = In(u"(\\d)+", flags, text);
    input.replacement = replacement;
    const protocol::RunAnswer whole = Run(input);
    // RunCompiledEngine builds the answer from the adapter's Compile and Find instead of one whole
    // run.
    const protocol::RunAnswer pieces = RunCompiledEngine(*adapter_, input, protocol::kMaxMatches);
    ASSERT_TRUE(whole.ok() && pieces.ok());
    EXPECT_EQ(whole.value().matches, pieces.value().matches);
    EXPECT_EQ(whole.value().replaced->text, pieces.value().replaced->text);
  }
  Result<CompiledGroups> groups = adapter_->Compile(u"(a)(?<n>b)", u"", u"");
  ASSERT_TRUE(groups.ok());
  // Names are indexed by group number: group 0 and the unnamed group 1 give "", and group 2 gives
  // "n".
  EXPECT_EQ(groups.value().names, (std::vector<std::u16string>{u"", u"", u"n"}));
}

// The same cases through the adapter and through java.util.regex called
// directly (a source program run by the same JVM), with replaceAll and
// replaceFirst making the replaced text their own way.
TEST_F(JavaTest, AgreesWithJavaCalledDirectly) {
  // Each case is a source, flag letters, a text and a replacement; the emoji, combining and Greek
  // texts exercise surrogate pairs and Unicode classes.
  const std::vector<testing_support::DiffCase> cases = {
      {u"\\b\\w+\\b", u"gU", u"Grüße, 世界 \U0001F600 ok", u"[$0]"},
      {u"(?<y>\\d{4})-(\\d\\d)?", u"g", u"2024- 1999-12 é2001-0", u"$2/${y}"},
      {u"(?iu)straße|Σ", u"g", u"STRASSE straße σς", u"#"},
      {u"(a)|(b)", u"g", u"abcab", u"<$1>"},
      {u"^.*$", u"gm", u"line one\r\nline \U0001F600\n\nend", u"($0)"},
      {u"(?<=\U0001F600)\\w", u"g", u"\U0001F600a b\U0001F600c", u"_"},
      {u"x*", u"g", u"\U0001F600x\U0001F600", u"-"},
      {u"\\p{IsGreek}+|\\p{Lu}", u"g", u"Αθήνα Rome", u"!"},
      {u"\\d+", u"", u"ab 12 34", u"N"},
      {u"a b # comment", u"gix", u"AB ab", u"\\$"},
      {u"(?:a|b)*c", u"g", u"abababc abd c", u"<$0>"},
  };
  // The Direct program gets every string as hex of its UTF-8, so no character needs escaping in
  // Java source. For each case it prints two lines: the spans as "start-end" plus "gN:start-end"
  // for each group that took part, then the replaced text as four hex digits per UTF-16 unit.
  std::ostringstream program;
  program << R"(import java.util.regex.*;
import java.nio.charset.StandardCharsets;
public class Direct {
  static String d(String h) {
    byte[] b = new byte[h.length() / 2];
    for (int i = 0; i < b.length; i++) b[i] = (byte) Integer.parseInt(h.substring(2 * i, 2 * i + 2), 16);
    return new String(b, StandardCharsets.UTF_8);
  }
  static String hex16(String s) {
    StringBuilder o = new StringBuilder();
    for (char x : s.toCharArray()) o.append(String.format("%04x", (int) x));
    return o.toString();
  }
  static void c(String p, String f, String t, String r) {
    p = d(p); f = d(f); t = d(t); r = d(r);
    int bits = 0;
    for (char l : f.toCharArray()) {
      if (l == 'i') bits |= Pattern.CASE_INSENSITIVE;
      if (l == 'm') bits |= Pattern.MULTILINE;
      if (l == 's') bits |= Pattern.DOTALL;
      if (l == 'x') bits |= Pattern.COMMENTS;
      if (l == 'u') bits |= Pattern.UNICODE_CASE;
      if (l == 'U') bits |= Pattern.UNICODE_CHARACTER_CLASS;
      if (l == 'd') bits |= Pattern.UNIX_LINES;
    }
    boolean g = f.indexOf('g') >= 0;
    Pattern pattern = Pattern.compile(p, bits);
    Matcher m = pattern.matcher(t);
    StringBuilder out = new StringBuilder();
    while (m.find()) {
      if (out.length() > 0) out.append(' ');
      out.append(m.start() + "-" + m.end());
      for (int i = 1; i <= m.groupCount(); i++)
        if (m.start(i) >= 0) out.append(" g" + i + ":" + m.start(i) + "-" + m.end(i));
      if (!g) break;
    }
    System.out.println(out);
    Matcher all = pattern.matcher(t);
    System.out.println(hex16(g ? all.replaceAll(r) : all.replaceFirst(r)));
  }
  public static void main(String[] args) {
)";
  for (const auto& c : cases) {
    // One c(...) call per case, in the same order that the lines are read back below.
    program << "    c(\"" << testing_support::Hex(Utf16ToUtf8(c.source)) << "\", \""
            << testing_support::Hex(Utf16ToUtf8(c.flags)) << "\", \""
            << testing_support::Hex(Utf16ToUtf8(c.text)) << "\", \""
            << testing_support::Hex(Utf16ToUtf8(c.replacement)) << "\");\n";
  }
  program << "  }\n}\n";
  // The process id in the file name keeps test processes running at the same time from overwriting
  // each other's source.
  const std::filesystem::path source =
      std::filesystem::temp_directory_path() / ("qx-java-direct-" + std::to_string(::getpid()) + ".java");
  std::ofstream(source) << program.str();
  // The launcher given a single .java file compiles and runs it. OutputOf fails unless it exits
  // with status 0.
  const std::optional<std::string> direct = OutputOf({kJava, source.string()});
  std::filesystem::remove(source);
  ASSERT_TRUE(direct.has_value());
  std::istringstream lines(*direct);
  for (const auto& c : cases) {
    std::string spans_line, replaced_line;
    // Each case consumes exactly two lines; running out of output fails the test rather than
    // comparing against nothing.
    ASSERT_TRUE(std::getline(lines, spans_line));
    ASSERT_TRUE(std::getline(lines, replaced_line));
    RunInput input = In(c.source, c.flags, c.text);
    input.replacement = c.replacement;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << Utf16ToUtf8(c.source) << ": " << answer.error().message;
    EXPECT_EQ(testing_support::DescribeSpans(answer), spans_line) << Utf16ToUtf8(c.source);
    // The replaced text is compared as hex of its UTF-16 units, so lone surrogates and exact units
    // are compared, not a UTF-8 rendering.
    EXPECT_EQ(testing_support::Hex16(answer.value().replaced->text), replaced_line)
        << Utf16ToUtf8(c.source);
  }
}

TEST(JavaVersion, IsTheVersionOfTheJvmThatRuns) {
  // Starts the JVM on the package by hand, without an adapter, to read its ready frame.
  PackageProcess process("Java", JavaCommand(), JavaFolder(QX_TEST_ENGINES_FOLDER));
  ASSERT_FALSE(process.Start().has_value());
  EXPECT_FALSE(JavaVersion().empty());
  // The ready frame's payload is the runtime's own version; it must equal what JavaVersion reads
  // from the release file without starting a JVM.
  EXPECT_EQ(process.ready_text(), JavaVersion());
}

TEST(JavaInWorker, AFailedLoadIsTriedAgain) {
  // The JVM runs in the package's folder: its absence is ENOENT (2).
  testing_support::ExpectLoadRetried("java", "Java", "2", &LoadJavaAdapter,
                                     {"java/quilvex-java.jar", "java/quilvex-java.jsa"});
}

}  // namespace
}  // namespace qx::adapters::java
