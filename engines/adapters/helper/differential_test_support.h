// For differential tests of an engine adapter against its library run
// directly: a reference program (engines/go/reference, engines/rust/examples)
// reads cases and prints every match in UTF-16 offsets and the replaced text
// the library itself makes; the adapter's run must say the same.

#ifndef QX_ENGINES_ADAPTERS_HELPER_DIFFERENTIAL_TEST_SUPPORT_H_
#define QX_ENGINES_ADAPTERS_HELPER_DIFFERENTIAL_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::testing {

struct DifferentialCase {
  std::u16string pattern;
  std::u16string flags;  // without g: every case runs globally
  std::u16string text;
  std::u16string replacement;
};

// Patterns × texts × replacements, each pattern with its flags.
inline std::vector<DifferentialCase> CrossProduct(
    const std::vector<std::pair<std::u16string, std::u16string>>& patterns,
    const std::vector<std::u16string>& texts, const std::vector<std::u16string>& replacements) {
  std::vector<DifferentialCase> cases;
  for (const auto& [pattern, flags] : patterns) {
    for (const std::u16string& text : texts) {
      for (const std::u16string& replacement : replacements) cases.push_back({pattern, flags, text, replacement});
    }
  }
  return cases;
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "x";
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// The adapter's answer in the reference's words.
inline std::string AdapterLine(EngineAdapter& adapter, const DifferentialCase& c) {
  const std::u16string flags = u"g" + c.flags;
  Result<CompiledGroups> compiled = adapter.Compile(c.pattern, flags, u"");
  if (!compiled.ok()) return "error\t";
  RunInput input;
  input.source = c.pattern;
  input.flags = flags;
  input.text = c.text;
  input.replacement = c.replacement;
  const protocol::RunAnswer answer = adapter.Run(input, protocol::kMaxMatches);
  if (!answer.ok()) return "error\t";
  std::string spans;
  for (const protocol::MatchSpan& m : answer.value().matches) {
    if (!spans.empty()) spans += ' ';
    spans += std::to_string(m.start) + "-" + std::to_string(m.end);
    // Every group, "_" for one that took part in nothing.
    std::size_t listed = 0;
    for (std::uint32_t group = 1; group <= compiled.value().group_count; ++group) {
      if (listed < m.groups.size() && m.groups[listed].index == group) {
        spans += "/" + std::to_string(m.groups[listed].start) + "-" + std::to_string(m.groups[listed].end);
        ++listed;
      } else {
        spans += "/_";
      }
    }
  }
  if (spans.empty()) spans = "none";
  return spans + "\t" + Hex(Utf16ToUtf8(answer.value().replaced->text)).substr(1);
}

// Runs every case through `reference` and the adapter; expects the same.
inline void ExpectSameAsReference(EngineAdapter& adapter, const std::string& reference,
                                  const std::vector<DifferentialCase>& cases) {
  const std::string input_path = ::testing::TempDir() + "differential-cases.txt";
  {
    std::ofstream input(input_path);
    for (const DifferentialCase& c : cases) {
      input << Hex(Utf16ToUtf8(c.pattern)) << ' ' << Hex(Utf16ToUtf8(c.flags)) << ' '
            << Hex(Utf16ToUtf8(c.text)) << ' ' << Hex(Utf16ToUtf8(c.replacement)) << '\n';
    }
  }
  std::vector<std::string> expected;
  if (FILE* pipe = ::popen((reference + " < " + input_path).c_str(), "r")) {
    std::string line;
    for (int ch; (ch = std::fgetc(pipe)) != EOF;) {
      if (ch == '\n') expected.push_back(std::exchange(line, std::string()));
      else line.push_back(static_cast<char>(ch));
    }
    ::pclose(pipe);
  }
  ASSERT_EQ(expected.size(), cases.size()) << "the reference program " << reference << " didn't answer";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(AdapterLine(adapter, cases[i]), expected[i])
        << "pattern " << Utf16ToUtf8(cases[i].pattern) << ", flags " << Utf16ToUtf8(cases[i].flags)
        << ", text " << Utf16ToUtf8(cases[i].text) << ", replacement " << Utf16ToUtf8(cases[i].replacement);
  }
}

}  // namespace qx::adapters::testing

#endif  // QX_ENGINES_ADAPTERS_HELPER_DIFFERENTIAL_TEST_SUPPORT_H_
