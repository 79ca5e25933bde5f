/*
 * Tests the python flavor through SharedPackageTest, which is built on LoadPythonAdapter and gives
 * the tests Run and adapter_. The cases check UTF-16 offsets around characters of one and two
 * units, the flag letters, re's own error messages, templates that read their own escapes, and the
 * shared limit and test checks. One test compares every result with re run directly in a separate
 * interpreter. The version and failed-load tests stand outside the fixture.
 */
#include "engines/adapters/packages/python_adapter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/test_support.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::python {
namespace {

using testing_support::In;
using testing_support::Spans;
using testing_support::SpansOf;

using PythonTest = testing_support::SharedPackageTest<&LoadPythonAdapter>;

// Matches: é at 3–4, the emoji at 5–7, the emoji again at 9–11, and é at 11–12.
TEST_F(PythonTest, OffsetsAreUtf16AroundAccentsAndEmoji) {
  // "é" is one unit, the emoji two: Python counts both as one code point.
  const std::u16string text = u"café \U0001F600 x\U0001F600é";
  RunInput input = In(u"(?P<e>é)|(\U0001F600)", u"g", text);
  const std::u16string replacement = u"<\\g<0>>";
  input.replacement = replacement;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(SpansOf(answer), (Spans{{3, 4}, {5, 7}, {9, 11}, {11, 12}}));
  const auto& first = answer.value().matches[0];
  ASSERT_EQ(first.groups.size(), 1u);
  EXPECT_EQ(first.groups[0].index, 1u);
  EXPECT_EQ(first.groups[0].name, std::u16string(u"e"));
  const auto& second = answer.value().matches[1];
  ASSERT_EQ(second.groups.size(), 1u);
  EXPECT_EQ(second.groups[0].index, 2u);
  // The second match comes from group 2, which has no name.
  EXPECT_FALSE(second.groups[0].name.has_value());
  ASSERT_TRUE(answer.value().replaced.has_value());
  const protocol::ReplacedText& replaced = *answer.value().replaced;
  EXPECT_EQ(replaced.text, u"caf<é> <\U0001F600> x<\U0001F600><é>");
  EXPECT_EQ(replaced.count, 4u);
  ASSERT_EQ(replaced.spans.size(), 4u);
  // In the replaced text, "caf<é> " takes units 0–6, so "<😀>" runs from 7 to 11: '<' is 7, the
  // emoji is 8–9 and '>' is 10.
  EXPECT_EQ(replaced.spans[1], (protocol::Span{7, 11}));
}

// In a*, after the match at 1–2 an empty match is still allowed at 2, and another at 3. The lone
// surrogate 0xD800 becomes U+FFFD, so each unit stays one character.
TEST_F(PythonTest, FlagsAndTheFirstMatch) {
  const std::u16string lone{u'a', 0xD800, u'b'};
  const struct {
    const char* what;
    std::u16string_view source, flags, text;
    Spans spans;
  } kCases[] = {
      {"without g, search finds the first only", u"\\d", u"", u"a1b2", {{1, 2}}},
      {"i", u"É", u"gi", u"éÉ", {{0, 1}, {1, 2}}},
      {"\\w knows é by default", u"\\w+", u"g", u"né x", {{0, 2}, {3, 4}}},
      {"a keeps \\w to ASCII", u"\\w+", u"ga", u"né x", {{0, 1}, {3, 4}}},
      {"m", u"^b", u"gm", u"a\nb", {{2, 3}}},
      {"s", u"a.b", u"gs", u"a\nb", {{0, 3}}},
      {"x", u"a b # c", u"gx", u"ab", {{0, 2}}},
      {"letters Python lacks are ignored", u"a", u"gzU", u"aa", {{0, 1}, {1, 2}}},
      {"empty matches advance by one", u"a*", u"g", u"bab", {{0, 0}, {1, 2}, {2, 2}, {3, 3}}},
      {"a lone surrogate is one character (U+FFFD)", u".", u"g", lone, {{0, 1}, {1, 2}, {2, 3}}},
  };
  for (const auto& c : kCases) {
    const protocol::RunAnswer answer = Run(In(c.source, c.flags, c.text));
    ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error().message;
    EXPECT_EQ(SpansOf(answer), c.spans) << c.what;
  }
}

TEST_F(PythonTest, MessagesOfReAndOfTheTemplate) {
  const struct {
    const char* what;
    std::u16string_view source, replacement;
    bool escapes;
    std::string error;
  } kCases[] = {
      {"syntax error, first letter upper-cased", u"(a", u"", false,
       "Missing ), unterminated subpattern at position 0"},
      {"unknown group in the template", u"(a)", u"\\2", false,
       "Replacement: invalid group reference 2 at position 1"},
      {"unknown name in the template", u"(a)", u"\\g<x>", false,
       "Replacement: unknown group name 'x'"},
      // The shared decoding would make "A" of it; Python reads it itself.
      {"escapes are Python's own", u"a", u"\\u0041", true, "Replacement: bad escape \\u at position 0"},
  };
  for (const auto& c : kCases) {
    RunInput input = In(c.source, u"g", u"a");
    if (!c.replacement.empty()) input.replacement = c.replacement;
    input.replacement_escapes = c.escapes;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_FALSE(answer.ok()) << c.what;
    EXPECT_EQ(answer.error().message, c.error) << c.what;
  }
}

// For a1, \g<n> gives 1, \1 gives a and \n a newline, so the result is "1a\n". The unmatched space
// stays, and b2 gives "2b\n".
TEST_F(PythonTest, TemplatesReadTheirOwnEscapesAndGroups) {
  RunInput input = In(u"(\\w)(?P<n>\\d)", u"g", u"a1 b2");
  const std::u16string replacement = u"\\g<n>\\1\\n";
  input.replacement = replacement;
  input.replacement_escapes = true;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().replaced->text, u"1a\n 2b\n");
}

TEST_F(PythonTest, LimitsAndTests) { testing_support::ExpectLimitsAndTests(*adapter_); }

// The same cases through the adapter and through re called directly in the
// interpreter, with UTF-16 offsets worked out on the Python side.
TEST_F(PythonTest, AgreesWithReCalledDirectly) {
  // Each case holds a pattern, flags, text and replacement.
  const std::vector<testing_support::DiffCase> cases = {
      {u"\\b\\w+\\b", u"g", u"Grüße, 世界 \U0001F600 ok", u"[\\g<0>]"},
      {u"(?P<y>\\d{4})-(\\d\\d)?", u"g", u"2024- 1999-12 é2001-0", u"\\2/\\g<y>"},
      {u"(?i)straße|Σ", u"g", u"STRASSE straße σς", u"#"},
      {u"(a)|(b)", u"g", u"abcab", u"<\\1>"},
      {u"^.*$", u"gm", u"line one\nline \U0001F600\n\nend", u"(\\g<0>)"},
      {u"(?<=\U0001F600)\\w", u"g", u"\U0001F600a b\U0001F600c", u"_"},
      {u"x*", u"g", u"\U0001F600x\U0001F600", u"-"},
      {u"[[:alpha:]]", u"g", u"a:b", u"!"},
      {u"\\d+", u"", u"ab 12 34", u"N"},
      {u"(?x) a  b  # comment", u"gi", u"AB ab", u"\\n"},
  };
  // Each case arrives as hex of its UTF-8 (PyHex), so any character survives the command line. The
  // script prints one spans line, with offsets in UTF-16 units worked out by encoding each prefix
  // as UTF-16-LE and halving, and one hex line of the replaced text. Without g it uses search and
  // count=1.
  std::ostringstream script;
  script << "import re, warnings\nwarnings.simplefilter('ignore')\n"
            "def u16(s): return len(s.encode('utf-16-le')) // 2\n"
            "def h(s): return s.encode('utf-8').hex()\n"
            "F = {'i': re.I, 'm': re.M, 's': re.S, 'x': re.X, 'a': re.A}\n"
            "def case(p, f, t, r):\n"
            "  p, f, t, r = (bytes.fromhex(v).decode() for v in (p, f, t, r))\n"
            "  c = re.compile(p, sum(F.get(l, 0) for l in set(f)))\n"
            "  ms = list(c.finditer(t)) if 'g' in f else [m for m in [c.search(t)] if m]\n"
            "  out = []\n"
            "  for m in ms:\n"
            "    out.append('%d-%d' % (u16(t[:m.start()]), u16(t[:m.end()])))\n"
            "    for g in range(1, c.groups + 1):\n"
            "      if m.start(g) >= 0: out.append('g%d:%d-%d' % (g, u16(t[:m.start(g)]), u16(t[:m.end(g)])))\n"
            "  print(' '.join(out))\n"
            "  print(h(c.sub(r, t, count=0 if 'g' in f else 1)))\n";
  for (const auto& c : cases) {
    script << "case(" << testing_support::PyHex(c.source) << ", " << testing_support::PyHex(c.flags)
           << ", " << testing_support::PyHex(c.text) << ", "
           << testing_support::PyHex(c.replacement) << ")\n";
  }
  // One interpreter runs every case, so its output is read two lines per case, in order.
  const std::optional<std::string> direct = OutputOf({kInterpreter, "-I", "-S", "-c", script.str()});
  ASSERT_TRUE(direct.has_value());
  std::istringstream lines(*direct);
  for (const auto& c : cases) {
    std::string spans_line, replaced_line;
    ASSERT_TRUE(std::getline(lines, spans_line));
    ASSERT_TRUE(std::getline(lines, replaced_line));
    RunInput input = In(c.source, c.flags, c.text);
    input.replacement = c.replacement;
    const protocol::RunAnswer answer = Run(input);
    ASSERT_TRUE(answer.ok()) << Utf16ToUtf8(c.source) << ": " << answer.error().message;
    EXPECT_EQ(testing_support::DescribeSpans(answer), spans_line) << Utf16ToUtf8(c.source);
    // Both sides are compared as hex, so a difference in an invisible character still shows.
    EXPECT_EQ(testing_support::Hex(Utf16ToUtf8(answer.value().replaced->text)), replaced_line)
        << Utf16ToUtf8(c.source);
  }
}

// The version must begin sys.version followed by a dot, as "3.11" begins "3.11.4 …".
TEST(PythonVersion, IsTheInterpretersMajorAndMinor) {
  const std::optional<std::string> full =
      OutputOf({kInterpreter, "-I", "-S", "-c", "import sys; print(sys.version)"});
  ASSERT_TRUE(full.has_value());
  const std::string version = PythonVersion();
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(full->rfind(version + ".", 0), 0u) << *full;
}

TEST(PythonInWorker, AFailedLoadIsTriedAgain) {
  // python3 ends with status 2 when it can't open its program.
  testing_support::ExpectLoadRetried("python", "Python", "2", &LoadPythonAdapter,
                                     {"python/quilvex_re.py"});
}

}  // namespace
}  // namespace qx::adapters::python
