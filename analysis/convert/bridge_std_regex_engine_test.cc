// The std::regex bridge against libc++'s std::wregex itself (a small probe
// built with clang and libc++, as the engine's helper is): JavaScript
// patterns written for each grammar find what PCRE2 finds with the original
// whenever nothing was lost, or else a note says they may differ; and each
// grammar's own patterns converted to PCRE2 find what std::regex finds.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/convert/bridge_test_support.h"
#include "analysis/convert/bridges.h"
#include "base/utf16.h"

namespace qx::convert {
namespace {

using bridge::testing::Utf8;
using catalogue::Flavor;

// Compiles a UTF-16 pattern with only i, m and s mapped to options and returns the first match
// from offset 0 as "start end" in UTF-16 units. No match gives "-1 -1" and a failed compile gives
// "error"; these strings are compared as they are with the probe's answer lines.
std::string Pcre2First(const std::string& pattern, std::string_view flags, const std::string& text) {
  const std::u16string p = Utf8ToUtf16(pattern);
  const std::u16string t = Utf8ToUtf16(text);
  uint32_t options = 0;
  if (flags.find('i') != std::string_view::npos) options |= PCRE2_CASELESS;
  if (flags.find('m') != std::string_view::npos) options |= PCRE2_MULTILINE;
  if (flags.find('s') != std::string_view::npos) options |= PCRE2_DOTALL;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(p.data()), p.size(), options,
                                         &error, &offset, nullptr);
  if (code == nullptr) return "error";
  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
  std::string span = "-1 -1";
  if (pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(t.data()), t.size(), 0, 0, data,
                     nullptr) > 0) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    span = std::to_string(ov[0]) + " " + std::to_string(ov[1]);
  }
  pcre2_match_data_free_16(data);
  pcre2_code_free_16(code);
  return span;
}

// The letter the probe reads to choose a grammar; ECMAScript and any other flavor send E.
char GrammarLetter(Flavor grammar) {
  switch (grammar) {
    case Flavor::kCppBasic: return 'b';
    case Flavor::kCppExtended: return 'x';
    case Flavor::kCppAwk: return 'a';
    case Flavor::kCppGrep: return 'g';
    case Flavor::kCppEgrep: return 'e';
    default: return 'E';
  }
}

// One probe run: a grammar, a UTF-8 pattern, whether to ignore case, and the text to search.
struct Record {
  Flavor grammar;
  std::string pattern;
  bool icase;
  std::string text;
};

// Writes each record as grammar letter, '1' or '0' for case, then pattern and text, each ended by
// a NUL so either can hold a line break, as "ab\ncd" does. Runs the probe through the shell and
// returns its output lines, one per record in the same order; callers check the count.
std::vector<std::string> RunProbe(const std::vector<Record>& records) {
  const std::string in = ::testing::TempDir() + "bridge_std_regex_probe.in";
  const std::string out = ::testing::TempDir() + "bridge_std_regex_probe.out";
  {
    std::ofstream file(in, std::ios::binary);
    for (const Record& r : records) {
      file << GrammarLetter(r.grammar) << (r.icase ? '1' : '0') << r.pattern << '\0' << r.text
           << '\0';
    }
  }
  const std::string command = std::string(QX_BRIDGE_STD_REGEX_PROBE) + " < '" + in + "' > '" + out + "'";
  // A failed run only fails the expectation; the output file is still read and the count check
  // catches missing answers.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> answers;
  std::ifstream file(out);
  for (std::string line; std::getline(file, line);) answers.push_back(line);
  return answers;
}

struct Probe {
  const char* pattern;
  const char* flags;
  std::vector<const char*> texts;
};

const Flavor kGrammars[] = {Flavor::kCppEcmascript, Flavor::kCppBasic, Flavor::kCppExtended,
                            Flavor::kCppAwk,        Flavor::kCppGrep,  Flavor::kCppEgrep};

// Converts each JavaScript probe (its flags plus w) to every grammar and skips any conversion with
// a kLost note. The converted pattern runs in std::regex, and the JavaScript pattern it came from
// runs in PCRE2. A differing answer is allowed only when a kDiffers note came with the conversion.
TEST(StdRegexBridgeAgainstLibcxx, WrittenPatternsFindWhatPcre2Finds) {
  const Probe probes[] = {
      {"a+b", "", {"xaaab", "b"}},
      {"(?:ab)*c", "", {"ababc", "abac"}},
      {"[^a-c]x", "", {"ax dx", "cx"}},
      {"(a|bc)+d", "", {"abcad", "bcbd"}},
      {"x{2,3}", "", {"xxxx", "x"}},
      {R"(\d+\.\d*)", "", {"pi 3.14", "7."}},
      {R"((a)\1)", "", {"xaay"}},
      {"^ab", "", {"abc", "cab"}},
      {"ab$", "", {"cab", "abc"}},
      {R"(\s+x)", "", {"a  x"}},
      {"a|b", "", {"xxb", "ax"}},
      {"abc", "i", {"xAbC"}},
      {R"(a\tb)", "", {"a\tb"}},
      {"(?<y>a)b", "", {"cab"}},
      {"a.c", "", {"abc", "a\nc"}},
      {R"(\w+)", "", {"--ab1-"}},
      {"colou?r", "", {"color"}},
  };
  std::vector<Record> records;
  std::vector<std::string> expected, labels;
  std::vector<bool> may_differ;
  for (Flavor grammar : kGrammars) {
    for (const Probe& probe : probes) {
      ConversionInput input{Utf8ToUtf16(probe.pattern), std::string(probe.flags) + "w", std::nullopt,
                            false};
      Conversion c = ConvertThroughBridge(input, Flavor::kJavascript, grammar);
      const bool lost = std::any_of(c.notes.begin(), c.notes.end(), [](const ConversionNote& n) {
        return n.severity == NoteSeverity::kLost;
      });
      if (lost) continue;
      const bool differs = std::any_of(c.notes.begin(), c.notes.end(), [](const ConversionNote& n) {
        return n.severity == NoteSeverity::kDiffers;
      });
      for (const char* text : probe.texts) {
        may_differ.push_back(differs);
        // The probe takes case-insensitivity as its own field, so the i flag is read off the
        // converted flags.
        records.push_back({grammar, Utf8(c.pattern), c.flags.find('i') != std::string::npos, text});
        expected.push_back(Pcre2First(probe.pattern, probe.flags, text));
        labels.push_back(catalogue::Info(grammar).id + ": " + probe.pattern + " as " +
                         Utf8(c.pattern) + " /" + c.flags + " on \"" + text + "\"");
      }
    }
  }
  // Six grammars over seventeen probes give up to 144 records; needing more than 80 keeps
  // widespread skipping from passing unnoticed.
  ASSERT_GT(records.size(), 80u);
  const std::vector<std::string> answers = RunProbe(records);
  ASSERT_EQ(answers.size(), records.size());
  int same = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (answers[i] == expected[i]) {
      ++same;
    } else {
      EXPECT_TRUE(may_differ[i]) << labels[i] << ": std::regex finds " << answers[i]
                                 << ", PCRE2 " << expected[i] << ", and no note says so";
    }
  }
  // Integer arithmetic: with 100 records more than 90 must agree, notes or not.
  EXPECT_GT(same, static_cast<int>(records.size()) * 9 / 10);
}

// The reverse direction: each grammar's own pattern runs in std::regex and its PCRE2 conversion
// runs in PCRE2, and the answers must match exactly, whatever the notes say.
TEST(StdRegexBridgeAgainstLibcxx, GrammarPatternsFindInPcre2WhatStdRegexFinds) {
  struct Row {
    Flavor grammar;
    const char* pattern;
    std::vector<const char*> texts;
  };
  const Row rows[] = {
      {Flavor::kCppBasic, R"(\(ab\)*c)", {"xababc"}},
      {Flavor::kCppBasic, R"(a\{2,\}b)", {"aaab ab"}},
      {Flavor::kCppBasic, R"(\(a\)\1)", {"xaa"}},
      {Flavor::kCppBasic, "a*b", {"aab"}},
      {Flavor::kCppExtended, "(ab|c)+d", {"abcd"}},
      {Flavor::kCppExtended, "[[:digit:]]+", {"ab12"}},
      {Flavor::kCppAwk, R"(a\101)", {"aA"}},
      {Flavor::kCppAwk, R"(a\tb)", {"a\tb"}},
      {Flavor::kCppGrep, "ab\ncd", {"xcd", "ab"}},
      {Flavor::kCppEgrep, "ab\ncd|e", {"xe"}},
      {Flavor::kCppEcmascript, R"((\d+)-\1)", {"1-2 3-3"}},
      {Flavor::kCppEcmascript, R"(\u0041+)", {"xAA"}},
      {Flavor::kCppEcmascript, R"(a(?=b))", {"acab"}},
  };
  std::vector<Record> records;
  std::vector<std::string> expected, labels;
  for (const Row& r : rows) {
    ConversionInput input{Utf8ToUtf16(r.pattern), "w", std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, r.grammar, Flavor::kPcre2);
    for (const char* text : r.texts) {
      records.push_back({r.grammar, r.pattern, false, text});
      expected.push_back(Pcre2First(Utf8(c.pattern), c.flags, text));
      labels.push_back(catalogue::Info(r.grammar).id + ": " + r.pattern + " as " + Utf8(c.pattern) +
                       " /" + c.flags + " on \"" + text + "\"");
    }
  }
  const std::vector<std::string> answers = RunProbe(records);
  ASSERT_EQ(answers.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(expected[i], answers[i]) << labels[i];
}

}  // namespace
}  // namespace qx::convert
