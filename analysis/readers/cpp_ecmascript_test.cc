// std::regex's ECMAScript grammar: JavaScript's reading with libc++'s
// refusals on top.

#include "analysis/readers/cpp_ecmascript.h"

#include <gtest/gtest.h>

#include "analysis/tree/testing/tree_cases.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

TEST(CppEcmascript, ReadsWhatBothAcceptAsJavascriptDoes) {
  constexpr const char* kPatterns[] = {
      "(a|b)+?\\d\\b(?:c)(?=d)\\1",
      "\\x41\\u0042\\cC\\0\\-\\/\\.",
      "[\\]{}\\d-]",
  };
  for (const char* pattern : kPatterns) {
    const std::string cpp = DumpParse(Flavor::kCppEcmascript, pattern);
    EXPECT_EQ(cpp, DumpParse(Flavor::kJavascript, pattern)) << pattern;
    EXPECT_EQ(cpp.find("err{"), std::string::npos) << cpp;
  }
}

TEST(CppEcmascript, RefusesWhatLibcxxLacks) {
  constexpr TreeCase kCases[] = {
      {Flavor::kCppEcmascript, "", "(?<=a)b(?<!c)", "err{std::regex’s ECMAScript has no lookbehind} char{b} "
                                                    "err{std::regex’s ECMAScript has no lookbehind}"},
      {Flavor::kCppEcmascript, "", "(?<n>a)\\k<n>",
       "err{std::regex has no named groups: (?<name>…) is a plain group, numbered} "
       "err{std::regex has no named backreferences like \\k<name>}"},
      {Flavor::kCppEcmascript, "", "(?i:a)", "err{std::regex has no modes for a part, as (?i:…)}"},
      {Flavor::kCppEcmascript, "", "\\1(a)",
       "err{\\1 refers to a group that hasn’t begun yet: std::regex needs it opened first} capture#1{seq{char{a}}}"},
      {Flavor::kCppEcmascript, "", "(a\\1)", "capture#1{seq{char{a} backref{1}}}"},
      {Flavor::kCppEcmascript, "", "(?=a)*b", "err{std::regex repeats no anchor or lookahead} char{b}"},
      {Flavor::kCppEcmascript, "", "\\q", "err{std::regex’s ECMAScript has no \\q: only punctuation may be escaped}"},
      {Flavor::kCppEcmascript, "", "\\c1", "err{std::regex’s ECMAScript has no \\c: only punctuation may be escaped}"},
      {Flavor::kCppEcmascript, "", "a{", "err{std::regex reads { as the start of a repetition like {2,3}: write \\{ for the brace itself}"},
      {Flavor::kCppEcmascript, "", "a}", "err{std::regex’s ECMAScript wants a lone } escaped: \\}}"},
      {Flavor::kCppEcmascript, "", "a]b*", "err{std::regex’s ECMAScript wants a lone ] escaped: \\]} rep{0,inf char{b}}"},
  };
  ExpectTrees(kCases);
}

// Where libc++ parts from ECMAScript's own rules, the check follows libc++:
// its differential test holds it to the library.
TEST(CppEcmascript, FollowsLibcxxWhereItPartsFromEcmascript) {
  constexpr TreeCase kCases[] = {
      // Any escaped character but an ASCII letter, digit or _ is itself.
      {Flavor::kCppEcmascript, "", "\\$\\é", "lit{$é}"},
      {Flavor::kCppEcmascript, "", "\\_", "err{std::regex’s ECMAScript has no \\_: only punctuation may be escaped}"},
      // Escapes in a class go by the same rule.
      {Flavor::kCppEcmascript, "", "[a\\q\\b\\0\\-]",
       "cls{char{a} err{std::regex’s ECMAScript has no \\q: only punctuation may be escaped} "
       "char{U+0008~backspace character} char{U+0000~null character} char{-}}"},
      // A range can't start or end in a class escape; a - after a range is itself.
      {Flavor::kCppEcmascript, "", "[\\w-.]",
       "cls{err{std::regex makes no range from a class like \\d: write the - first or last for the character itself}}"},
      {Flavor::kCppEcmascript, "", "[a-z-\\d\\w-]", "cls{range{a-z} char{-} sh{d} sh{w} char{-}}"},
      // A lookahead is compiled on its own and counts only its own groups.
      {Flavor::kCppEcmascript, "", "(a)(?=\\1)",
       "capture#1{seq{char{a}}} lookahead{seq{err{\\1 refers to a group outside the lookahead it’s in: std::regex reads "
       "a lookahead on its own, counting only the groups opened inside it}}}"},
      {Flavor::kCppEcmascript, "", "(?=(a)\\1)\\1", "lookahead{seq{capture#1{seq{char{a}}} backref{1}}} backref{1}"},
  };
  ExpectTrees(kCases);
}

TEST(CppEcmascript, IgnoresTheFlagsStdRegexLacks) {
  // Under u, JavaScript reads \p{L} as a property and refuses \q; without it
  // both are characters. std::regex has neither reading, so u is dropped.
  EXPECT_EQ(DumpParse(Flavor::kCppEcmascript, "\\u{41}", "u"), DumpParse(Flavor::kCppEcmascript, "\\u{41}", ""));
  EXPECT_EQ(DumpParse(Flavor::kCppEcmascript, "a.b", "s"), "char{a} dot char{b}");
}

}  // namespace
}  // namespace qx::tree
