// Differential check of the std::regex readers against libc++'s std::regex
// itself (std_regex_probe, built with clang and libc++): for generated and
// hand-picked patterns in each of the six grammars, ParsesCleanly must agree
// with whether std::wregex compiles the pattern. The agreement per grammar is
// printed; the disagreements that remain are listed with their reason, and
// any other fails the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/readers/probe_differential.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;
using Grammar = readers::testing::ProbeDialect;

const std::vector<std::string> kBracketed = {
    "[a-z]", "[^a]", "[]a]", "[^]a]", "[[:alpha:]]", "[[:w:]]", "[[:nope:]]", "[[.a.]]", "[[.ab.]]",
    "[[=e=]]", "[[=ab=]]", "[a-]", "[z-a]", "[[.-.]-z]", "[\\t]", "[\\q]", "[a", "[]", "[[:alpha:]",
};
const std::vector<std::string> kBre = {
    "a", "b", "é", ".", "^", "$", "*", "+", "?", "{", "}", "(", ")", "|", "\\.", "\\*", "\\[", "\\$",
    "\\^", "\\\\", "\\1", "\\2", "\\q", "\\)", "\\|", "\\+", "\\{2\\}", "\\{2,\\}", "\\{2,3\\}",
    "\\{3,2\\}", "\\{,2\\}", "\\{2", "\\{x\\}", "\\}", "\\n", "\\",
};
const std::vector<std::string> kEre = {
    "a", "b", "é", ".", "^", "$", "*", "+", "?", "{", "}", ")", "]", "|", "\\.", "\\*", "\\(", "\\)",
    "\\|", "\\{", "\\}", "\\+", "\\1", "\\2", "\\q", "\\n", "\\t", "\\101", "\\0", "\\\"", "\\/",
    "\\\\", "\\y", "{2}", "{2,}", "{2,3}", "{3,2}", "{,2}", "{2", "{x}", "{2x}", "{2,x}", "\\",
};
const std::vector<std::string> kEcmascript = {
    "a", "b", ".", "^", "$", "*", "+?", "{", "}", "]", "|", "a{2}", "a{2,3}", "a{3,2}", "a{,2}",
    "(?=a)", "(?!a)", "(?<=a)", "(?<!a)", "(?<n>a)", "\\k<n>", "(?:a)", "(?i:a)", "\\d", "\\W", "\\b",
    "\\B", "\\p{L}", "\\x41", "\\x4", "\\u0041", "\\u{41}", "\\cA", "\\c1", "\\0", "\\q", "\\-",
    "\\$", "\\/", "\\1", "\\2", "[\\q]", "[a-z]", "[\\b]", "(a)", "\\", "(?=a)*", "^*",
    "\\8", "\\_", "\\k", "\\u{41}", "[\\0]", "[\\c1]", "[\\cj]", "[\\B]", "[\\-]", "[^]", "[]",
    "[\\d-z]", "[a-\\d]", "[\\w-]", "[a-z-\\d]", "[--\\d]", "[\\w-.]", "[z-a]", "a{2}?", "a{2,}?", ".*?", "\\b*", "(?!a)?", "\\s", "\\n",
    "\\cj", "\\f\\v", "\\é", "é", "(?<n>a)|\\k<n>", "\\1(a)", "a??", "a{2,1}", "\\0",
};

std::vector<Grammar> Grammars() {
  const std::vector<std::string> bre_hand = {
      "", "a**", "*a", "^*a$", "\\(a\\)\\1", "\\1\\(a\\)", "\\(a$\\)", "\\(a$", "a\\{1,\\}",
      "[[.space.]]", "\\(\\)", "\\(*\\)",
  };
  const std::vector<std::string> ere_hand = {
      "", "a**", "a|", "()", "(a|)", "a)", "^*", "(a)\\1", "\\1(a)", "a{2}{3}", "x(a\\q)", "(",
      "a|*", "[[.space.]]",
  };
  std::vector<Grammar> grammars;
  grammars.push_back({Flavor::kCppBasic, 'b', kBre, {"\\("}, "\\)", "", bre_hand});
  grammars.push_back({Flavor::kCppGrep, 'g', kBre, {"\\("}, "\\)", "\n", bre_hand});
  grammars.push_back({Flavor::kCppExtended, 'x', kEre, {"("}, ")", "|", ere_hand});
  grammars.push_back({Flavor::kCppAwk, 'a', kEre, {"("}, ")", "|", ere_hand});
  std::vector<std::string> egrep_hand = ere_hand;
  for (const char* extra : {"ab\\qc", "a**|b\nc", "a\n*", "\n", "a\n\nb"}) egrep_hand.push_back(extra);
  grammars.push_back({Flavor::kCppEgrep, 'e', kEre, {"(", "\n"}, ")", "|", egrep_hand});
  grammars.push_back({Flavor::kCppEcmascript, 'E', kEcmascript, {"(", "(?:", "(?="}, ")", "|",
                      {"", "a{", "a}", "]", "\\$", "(?<n>a)\\k<n>", "\\1(a)", "(a\\1)", "(a)\\2", "(a)(?=\\1)",
                       "(?=(a)\\1)", "(a)(?=(b)\\1)", "(a)(?=(b)\\2)", "(?=(a))\\1", "(a)(?=(?=\\1))"}});
  for (Grammar& g : grammars) {
    if (g.flavor != Flavor::kCppEcmascript) g.atoms.insert(g.atoms.end(), kBracketed.begin(), kBracketed.end());
  }
  return grammars;
}

// Why the reader and libc++ may still disagree about a pattern; empty when
// there is no known reason.
std::string KnownReason(Flavor flavor, const std::string& pattern, bool clean) {
  if (flavor != Flavor::kCppEcmascript && !clean && pattern.find("[[.space.]]") != std::string::npos) {
    return "libc++ also knows characters by their POSIX names ([.space.], [.hyphen.]); the reader takes one "
           "character only";
  }
  return "";
}

TEST(StdRegexDifferential, AgreesWithLibcxx) {
  readers::testing::ExpectAgreementWithProbe(QX_STD_REGEX_PROBE, "libc++", Grammars(), KnownReason);
}

}  // namespace
}  // namespace qx::tree
