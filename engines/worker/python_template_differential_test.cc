// Python's templates through a real worker against re.sub run directly
// (python3 -c): generated templates of group references by number and by
// name, to groups that exist and to groups that don't, on texts with and
// without a match. re.sub reads the whole template before it searches, so a
// reference to no group is refused even where nothing matches.

#include <gtest/gtest.h>

#include "engines/worker/differences_test_support.h"

namespace qx::worker::differences {
namespace {

constexpr char kReference[] = R"(/usr/bin/python3 -I -S -c '
import re, sys
for line in sys.stdin:
    pattern, text, template = (bytes.fromhex(p).decode() for p in line.split())
    try:
        out = re.sub(pattern, template, text)
    except (re.error, IndexError) as error:
        print("error", error)
    else:
        print("ok", out.encode().hex())
')";

TEST(PythonTemplate, AgreesWithReSubOnGeneratedReferences) {
  WorkerRuns worker;
  ASSERT_TRUE(worker.started()) << worker.start_error();
  const std::vector<std::u16string> patterns = {u"a", u"(a)(b)?", u"(?P<n>a)", u"(?P<n>a)|(c)"};
  const std::vector<std::u16string> texts = {u"b", u"xab ac"};
  const std::vector<std::u16string> templates = Sequences(
      {u"\\1", u"\\2", u"\\3", u"\\g<1>", u"\\g<0>", u"\\g<n>", u"\\g<x>", u"\\g<9>", u"-", u"\\n", u"\\\\"}, 2);

  struct Case {
    std::u16string pattern, text, replacement;
  };
  std::vector<Case> cases;
  std::vector<std::string> lines;
  for (const auto& pattern : patterns) {
    for (const auto& text : texts) {
      for (const auto& replacement : templates) {
        cases.push_back({pattern, text, replacement});
        lines.push_back(Hex(Utf16ToUtf8(pattern)) + " " + Hex(Utf16ToUtf8(text)) + " " +
                        Hex(Utf16ToUtf8(replacement)));
      }
    }
  }
  const std::vector<std::string> expected = RunBatch(kReference, lines);
  ASSERT_EQ(expected.size(), cases.size()) << "python3 didn't answer every case";
  int refused = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Answer answer = worker.Run(u"python", c.pattern, u"g", c.text, c.replacement);
    const std::string where = "pattern " + Utf16ToUtf8(c.pattern) + ", text " + Utf16ToUtf8(c.text) +
                              ", template " + Utf16ToUtf8(c.replacement);
    if (expected[i].rfind("error ", 0) == 0) {
      ++refused;
      const std::string message = expected[i].substr(6);
      EXPECT_FALSE(answer.ok) << where << ": Python says " << message;
      EXPECT_NE(answer.error.find(message), std::string::npos) << where << ": " << answer.error;
    } else {
      ASSERT_EQ(expected[i].rfind("ok ", 0), 0u) << expected[i];
      ASSERT_TRUE(answer.ok) << where << ": " << answer.error;
      ASSERT_TRUE(answer.replaced.has_value()) << where;
      EXPECT_EQ(Utf16ToUtf8(*answer.replaced), Unhex(expected[i].substr(3))) << where;
    }
  }
  EXPECT_GT(refused, 100) << "the generated templates should reach Python's refusals";
}

}  // namespace
}  // namespace qx::worker::differences
