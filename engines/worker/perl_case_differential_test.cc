// Perl's case changes through a real worker against s///gr run directly
// (engines/perl/reference.pl): generated templates of \u \l \U \L \Q \E
// around groups that took part, groups that didn't (empty) and plain text.
// Perl's lexer makes each letter a function over what follows it, so a \u
// before an empty group capitalises the next character there is.

#include <gtest/gtest.h>

#include "engines/worker/differences_test_support.h"

namespace qx::worker::differences {
namespace {

TEST(PerlCase, AgreesWithPerlOnGeneratedCaseChanges) {
  WorkerRuns worker;
  ASSERT_TRUE(worker.started()) << worker.start_error();
  // Group 1 takes no part in the first match and "b" in the second.
  const std::u16string pattern = u"(b)?(a|A)";
  const std::u16string text = u"a bA";
  const std::vector<std::u16string> templates = Sequences(
      {u"\\u", u"\\l", u"\\U", u"\\L", u"\\E", u"\\Q", u"${1}", u"$2", u"x", u"Y", u"."}, 3);
  std::vector<std::string> lines;
  for (const std::u16string& replacement : templates) {
    lines.push_back("x" + Hex(Utf16ToUtf8(pattern)) + " x x" + Hex(Utf16ToUtf8(text)) + " x" +
                    Hex(Utf16ToUtf8(replacement)));
  }
  const std::vector<std::string> expected = RunBatch("/usr/bin/perl " QX_TEST_PERL_REFERENCE, lines);
  ASSERT_EQ(expected.size(), templates.size()) << "perl didn't answer every case";
  int differ = 0, refusals = 0;
  for (std::size_t i = 0; i < templates.size(); ++i) {
    const std::size_t tab = expected[i].find('\t');
    ASSERT_NE(tab, std::string::npos) << expected[i];
    const Answer answer = worker.Run(u"perl", pattern, u"g", text, templates[i]);
    // Perl refuses a letter closed with nothing after it, as in "\U\U".
    const bool refused = expected[i].substr(0, tab) == "error";
    if (refused) ++refusals;
    const std::string perl = refused ? "(refused)" : Unhex(expected[i].substr(tab + 1));
    const std::string quilvex = answer.ok ? Utf16ToUtf8(answer.replaced.value_or(u"")) : "(refused)";
    if (!answer.ok && !refused) ADD_FAILURE() << answer.error;
    if (quilvex != perl && ++differ <= 20) {
      ADD_FAILURE() << "template " << Utf16ToUtf8(templates[i]) << ": Perl " << perl << ", Quilvex " << quilvex;
    }
  }
  EXPECT_EQ(differ, 0) << "of " << templates.size() << " templates";
  EXPECT_GT(refusals, 0) << "the generated templates should reach Perl's refusals";
}

}  // namespace
}  // namespace qx::worker::differences
