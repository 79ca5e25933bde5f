// The POSIX flavors' replacement, sed's, through a real worker against GNU
// sed run directly on patterns that glibc's regex and musl's read alike:
// generated templates of &, group references, \n, \t and quoted characters.
//
// Two readings are the flavor's own and differ from GNU sed on purpose, as
// the flavor's replacement rules say: a reference beyond the pattern's group
// count is empty (sed refuses the command: "invalid reference \1 on `s'
// command's RHS"), and \0 is the character 0 (a GNU extension makes it the
// match). Each generated template is also run through sed with those pieces
// written the flavor's way, and Quilvex must give exactly that; sed's own
// refusal and its \0 are checked too, so the listed differences stay true.

#include <gtest/gtest.h>

#include "engines/worker/differences_test_support.h"

namespace qx::worker::differences {
namespace {

// Cases "E|B pattern text template", hex; answers "ok hex" or "error".
constexpr char kReference[] = R"(LC_ALL=C.UTF-8 /usr/bin/python3 -I -S -c '
import subprocess, sys
for line in sys.stdin:
    syntax, pattern, text, template = (bytes.fromhex(p) for p in line.rstrip("\n").split(" "))
    command = ["sed"] + (["-E"] if syntax == b"E" else []) + ["-e", (b"s\x01" + pattern + b"\x01" + template + b"\x01g").decode()]
    done = subprocess.run(command, input=text, capture_output=True)
    print("ok " + done.stdout.hex() if done.returncode == 0 else "error")
')";

struct Piece {
  std::u16string text;  // as typed
  std::u16string flavor_way;  // the same for sed, as the flavor reads it
  bool beyond = false;        // a reference beyond the group count
};

TEST(SedTemplate, AgreesWithSedWhereTheFlavorsRulesDo) {
  WorkerRuns worker;
  ASSERT_TRUE(worker.started()) << worker.start_error();
  struct Pattern {
    std::u16string flavor, syntax, source;
    int groups;
  };
  const std::vector<Pattern> patterns = {
      {u"posix-ere", u"E", u"a", 0},
      {u"posix-ere", u"E", u"(a)(b)?", 2},
      {u"posix-bre", u"B", u"\\(a\\)b*", 1},
  };
  const std::u16string text = u"ab a é";
  for (const Pattern& pattern : patterns) {
    std::vector<Piece> pieces = {{u"&", u"&"},       {u"\\0", u"0"},  {u"\\n", u"\\n"}, {u"\\t", u"\\t"},
                                 {u"\\\\", u"\\\\"}, {u"\\&", u"\\&"}, {u"\\é", u"\\é"}, {u"\\-", u"\\-"},
                                 {u"x", u"x"},       {u"é", u"é"}};
    for (int n = 1; n <= 3; ++n) {
      const std::u16string ref = u"\\" + std::u16string(1, static_cast<char16_t>(u'0' + n));
      pieces.push_back({ref, n <= pattern.groups ? ref : u"", n > pattern.groups});
    }
    // Every sequence of one or two pieces.
    std::vector<std::vector<std::size_t>> sequences;
    for (std::size_t a = 0; a < pieces.size(); ++a) {
      sequences.push_back({a});
      for (std::size_t b = 0; b < pieces.size(); ++b) sequences.push_back({a, b});
    }
    std::vector<std::string> lines;
    std::vector<std::u16string> templates;
    for (const auto& sequence : sequences) {
      std::u16string typed, flavor_way;
      for (std::size_t i : sequence) {
        typed += pieces[i].text;
        flavor_way += pieces[i].flavor_way;
      }
      templates.push_back(typed);
      const std::string start = Hex(Utf16ToUtf8(pattern.syntax)) + " " + Hex(Utf16ToUtf8(pattern.source)) + " " +
                                Hex(Utf16ToUtf8(text) + "\n") + " ";
      lines.push_back(start + Hex(Utf16ToUtf8(typed)));
      lines.push_back(start + Hex(Utf16ToUtf8(flavor_way)));
    }
    const std::vector<std::string> sed = RunBatch(kReference, lines);
    ASSERT_EQ(sed.size(), lines.size()) << "sed didn't answer every case";
    for (std::size_t k = 0; k < sequences.size(); ++k) {
      const std::string where = Utf16ToUtf8(pattern.flavor) + " " + Utf16ToUtf8(pattern.source) + ", template " +
                                Utf16ToUtf8(templates[k]);
      bool beyond = false, zero = false;
      for (std::size_t i : sequences[k]) {
        beyond = beyond || pieces[i].beyond;
        zero = zero || pieces[i].text == u"\\0";
      }
      const std::string& as_typed = sed[2 * k];
      const std::string& flavor_way = sed[2 * k + 1];
      EXPECT_EQ(as_typed == "error", beyond) << where << ": sed said " << as_typed;
      if (!beyond && !zero) EXPECT_EQ(as_typed, flavor_way) << where;
      ASSERT_EQ(flavor_way.rfind("ok ", 0), 0u) << where << ": " << flavor_way;
      const Answer answer = worker.Run(pattern.flavor, pattern.source, u"g", text, templates[k]);
      ASSERT_TRUE(answer.ok) << where << ": " << answer.error;
      EXPECT_EQ(Utf16ToUtf8(answer.replaced.value_or(u"")) + "\n", Unhex(flavor_way.substr(3))) << where;
    }
  }
}

}  // namespace
}  // namespace qx::worker::differences
