#include "engines/adapters/packages/python_adapter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/test_support.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_session.h"

namespace qx::adapters::python {
namespace {

using testing_support::In;
using testing_support::Spans;
using testing_support::SpansOf;

class PythonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Result<std::unique_ptr<EngineAdapter>> loaded = LoadPythonAdapter(QX_TEST_ENGINES_FOLDER);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    adapter_ = std::move(loaded).value().release();
  }
  static void TearDownTestSuite() {
    delete adapter_;
    adapter_ = nullptr;
  }
  static protocol::RunAnswer Run(const RunInput& input) {
    return adapter_->Run(input, protocol::kMaxMatches);
  }
  static EngineAdapter* adapter_;
};
EngineAdapter* PythonTest::adapter_ = nullptr;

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
  EXPECT_FALSE(second.groups[0].name.has_value());
  ASSERT_TRUE(answer.value().replaced.has_value());
  const protocol::ReplacedText& replaced = *answer.value().replaced;
  EXPECT_EQ(replaced.text, u"caf<é> <\U0001F600> x<\U0001F600><é>");
  EXPECT_EQ(replaced.count, 4u);
  ASSERT_EQ(replaced.spans.size(), 4u);
  EXPECT_EQ(replaced.spans[1], (protocol::Span{7, 11}));
}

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

TEST_F(PythonTest, TemplatesReadTheirOwnEscapesAndGroups) {
  RunInput input = In(u"(\\w)(?P<n>\\d)", u"g", u"a1 b2");
  const std::u16string replacement = u"\\g<n>\\1\\n";
  input.replacement = replacement;
  input.replacement_escapes = true;
  const protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().replaced->text, u"1a\n 2b\n");
}

TEST_F(PythonTest, LimitsAndTests) {
  // 30,000 matches: 20,000 listed, all replaced.
  const std::u16string text(30000, u'a');
  RunInput input = In(u"a", u"g", text);
  const std::u16string replacement = u"b";
  input.replacement = replacement;
  protocol::RunAnswer answer = Run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().matches.size(), protocol::kMaxMatches);
  EXPECT_TRUE(answer.value().truncated);
  EXPECT_EQ(answer.value().replaced->count, 30000u);
  EXPECT_EQ(answer.value().replaced->text, std::u16string(30000, u'b'));

  // An empty-matching pattern with a long replacement would pass the limit.
  const std::u16string wide(40000, u'x');
  const std::u16string long_replacement(2000, u'y');
  RunInput too_long = In(u"", u"g", wide);
  too_long.replacement = long_replacement;
  answer = Run(too_long);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());

  // Test strings don't replace the text the package keeps between runs.
  const std::u16string main_text = u"xx ab xx";
  const std::vector<std::u16string> tests = {u"ab", u"zz", u"\U0001F600ab"};
  RunInput with_tests = In(u"ab", u"g", main_text);
  with_tests.tests = std::span<const std::u16string>(tests);
  for (int round = 0; round < 2; ++round) {
    answer = Run(with_tests);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(SpansOf(answer), (Spans{{3, 5}})) << round;
    ASSERT_TRUE(answer.value().tests.has_value());
    const auto& outcomes = *answer.value().tests;
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0], (protocol::Span{0, 2}));
    EXPECT_FALSE(outcomes[1].has_value());
    EXPECT_EQ(outcomes[2], (protocol::Span{2, 4}));
  }
  // Same length, other content: searched afresh.
  answer = Run(In(u"ab", u"g", u"ab xxxxxx"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(SpansOf(answer), (Spans{{0, 2}}));
}

// The same cases through the adapter and through re called directly in the
// interpreter, with UTF-16 offsets worked out on the Python side.
TEST_F(PythonTest, AgreesWithReCalledDirectly) {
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
    EXPECT_EQ(testing_support::Hex(Utf16ToUtf8(answer.value().replaced->text)), replaced_line)
        << Utf16ToUtf8(c.source);
  }
}

TEST(PythonVersion, IsTheInterpretersMajorAndMinor) {
  const std::optional<std::string> full =
      OutputOf({kInterpreter, "-I", "-S", "-c", "import sys; print(sys.version)"});
  ASSERT_TRUE(full.has_value());
  const std::string version = PythonVersion();
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(full->rfind(version + ".", 0), 0u) << *full;
}

// A worker whose package is missing at first says why, and loads it on the
// next run once it is there; notices come only while it loads.
TEST(PythonInWorker, AFailedLoadIsTriedAgain) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qx-python-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "python");
  worker::WorkerSession session({{"Python", {"python"},
                                  [folder] { return LoadPythonAdapter(folder.string()); },
                                  &PythonVersion}});
  const auto send = [&session](std::string_view message) {
    std::vector<std::string> posted;
    session.Handle(message, [&](std::string_view m) { posted.emplace_back(m); });
    return posted;
  };
  const char* request = R"({"id":1,"flavor":"python","source":"é","flags":"g","text":"aé"})";
  EXPECT_EQ(send(request),
            (std::vector<std::string>{
                R"({"id":1,"loading":"python"})",
                // python3 ends with status 2 when it can't open its program.
                R"x({"id":1,"ok":false,"error":"Couldn’t load the Python engine (2)"})x"}));
  std::filesystem::copy_file(std::filesystem::path(QX_TEST_ENGINES_FOLDER) / "python/quilvex_re.py",
                             folder / "python/quilvex_re.py");
  const std::vector<std::string> second = send(request);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0], R"({"id":1,"loading":"python"})");
  EXPECT_EQ(second[1], R"({"id":1,"loaded":true})");
  EXPECT_EQ(second[2].substr(0, 62), R"({"id":1,"ok":true,"matches":[{"start":1,"end":2,"groups":[]}],)");
  EXPECT_EQ(send(request).size(), 1u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qx::adapters::python
