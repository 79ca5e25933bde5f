// The Emacs regular-expression reader, and FirstEmacsError.

#include "analysis/readers/emacs_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

std::string FirstError(std::string_view pattern) {
  const std::optional<std::u16string> error =
      readers::FirstEmacsError(ParsePattern(Flavor::kEmacs, Utf8ToUtf16(pattern), u""));
  return error ? Utf16ToUtf8(*error) : "(none)";
}

// Each case gives the flavor, an unused flavor-option field, the pattern and the expected tree
// dump. These cases cover syntax classes (\s, \S), categories (\c, \C), symbol bounds and buffer
// anchors. An escaped letter Emacs gives no meaning to, such as \n or \d, reads as the letter
// itself and joins its neighbours in one literal.
TEST(EmacsReader, EscapesOnlyEmacsHas) {
  constexpr TreeCase kCases[] = {
      {Flavor::kEmacs, "", "\\_<foo\\_>", "anchor{symbolStart} lit{foo} anchor{symbolEnd}"},
      {Flavor::kEmacs, "", "\\sw\\S-\\w\\W", "sh{sw} sh{S-} sh{w} sh{W}"},
      {Flavor::kEmacs, "", "\\cC\\Cg+", "sh{cC} rep{1,inf sh{Cg}}"},
      {Flavor::kEmacs, "", "\\`a\\'\\=", "anchor{textStart} char{a} anchor{textEnd} anchor{searchStart}"},
      {Flavor::kEmacs, "", "\\b\\B\\<\\>", "anchor{boundary} anchor{nonBoundary} anchor{wordStart} anchor{wordEnd}"},
      // Any other escaped character is itself.
      {Flavor::kEmacs, "", "\\n\\d\\.", "lit{nd.}"},
  };
  ExpectTrees(kCases);
}

// An explicit \(?3: raises the count, so the next plain group is 4 and \4 refers to it. The same
// number may repeat across siblings, but a group nested in one of the same number is an error. So
// are \(?0: and an unknown \(? form, and each of these leaves the closing \) unmatched. An
// unterminated group is shown with ! and gets no error node of its own.
TEST(EmacsReader, Groups) {
  constexpr TreeCase kCases[] = {
      {Flavor::kEmacs, "", "\\(a\\|b\\)", "capture#1{alt{seq{char{a}}|seq{char{b}}}}"},
      {Flavor::kEmacs, "", "\\(?:a\\)\\(b\\)", "noncapture{seq{char{a}}} capture#1{seq{char{b}}}"},
      {Flavor::kEmacs, "", "\\(?3:a\\)\\(b\\)\\4", "capture#3{seq{char{a}}} capture#4{seq{char{b}}} backref{4}"},
      {Flavor::kEmacs, "", "\\(?1:a\\)\\(?1:b\\)", "capture#1{seq{char{a}}} capture#1{seq{char{b}}}"},
      {Flavor::kEmacs, "", "\\(?1:\\(?1:a\\)\\)", "capture#1{seq{err{Invalid regular expression} char{a}}} err{Unmatched ) or \\)}"},
      {Flavor::kEmacs, "", "\\(?0:a\\)", "err{Invalid regular expression} lit{0:a} err{Unmatched ) or \\)}"},
      {Flavor::kEmacs, "", "\\(?x\\)", "err{Invalid regular expression} char{x} err{Unmatched ) or \\)}"},
      {Flavor::kEmacs, "", "a\\)", "char{a} err{Unmatched ) or \\)}"},
      {Flavor::kEmacs, "", "\\(a", "capture#1!{seq{char{a}}}"},
      // "\(?" needs two characters after it; "\(?1" runs into the end.
      {Flavor::kEmacs, "", "\\(?", "capture#1!{seq{char{?}}}"},
      {Flavor::kEmacs, "", "\\(?12", "capture#12!{seq{}}"},
      // References: only to groups numbered so far and closed.
      {Flavor::kEmacs, "", "\\(a\\1\\)", "capture#1{seq{char{a} err{Invalid back reference}}}"},
      {Flavor::kEmacs, "", "\\2\\(a\\)", "err{Invalid back reference} capture#1{seq{char{a}}}"},
  };
  ExpectTrees(kCases);
  // The groups are numbered 3, 4, 1 and 1 in pattern order, and the list comes back sorted by
  // number as "1 1 3 4".
  const ParsedPattern parsed =
      ParsePattern(Flavor::kEmacs, u"\\(?3:a\\)\\(b\\)\\(?1:c\\)\\(?1:d\\)", u"");
  EXPECT_EQ(DumpGroups(parsed), "1 1 3 4");
}

// A repetition operator with nothing repeatable before it reads as a literal character: at the
// start, after ^ or \`, or at the start of a group or alternative. ^ and $ are anchors only at the
// start or end of a sequence or alternative; elsewhere they are literal.
TEST(EmacsReader, RepetitionNeedsSomethingBefore) {
  constexpr TreeCase kCases[] = {
      {Flavor::kEmacs, "", "*a", "lit{*a}"},
      {Flavor::kEmacs, "", "^*a", "anchor{start} lit{*a}"},
      {Flavor::kEmacs, "", "\\`+", "anchor{textStart} char{+}"},
      {Flavor::kEmacs, "", "\\(*\\|?\\)", "capture#1{alt{seq{char{*}}|seq{char{?}}}}"},
      {Flavor::kEmacs, "", "a^b", "lit{a^b}"},
      {Flavor::kEmacs, "", "\\(^a\\|^b$\\)$", "capture#1{alt{seq{anchor{start} char{a}}|seq{anchor{start} char{b} anchor{end}}}} anchor{end}"},
      {Flavor::kEmacs, "", "a$b", "lit{a$b}"},
      // A run of operators is one repetition; ? after another makes it lazy.
      {Flavor::kEmacs, "", "a*?b+?c??", "rep{0,inf? char{a}} rep{1,inf? char{b}} rep{0,1? char{c}}"},
      {Flavor::kEmacs, "", "a+*", "rep{0,inf char{a}}"},
      {Flavor::kEmacs, "", "a?+", "rep{0,inf char{a}}"},
      // An interval applies to the repetition before it.
      {Flavor::kEmacs, "", "a*\\{2\\}", "rep{2,2 rep{0,inf char{a}}}"},
  };
  ExpectTrees(kCases);
  // The spans run in code units: the lazy repetition covers 1-4, taking in both operator
  // characters, while its target b keeps 1-2.
  constexpr TreeCase kSpans[] = {
      {Flavor::kEmacs, "", "ab*?", "char{a}@0-1 rep{0,inf? char{b}@1-2}@1-4@0-4"},
  };
  ExpectTrees(kSpans, /*spans=*/true);
}

// \{\} means exactly zero. 65535 is accepted as a bound but 65536 is refused, and so is a minimum
// above the maximum. A well-formed interval at the start reads as its characters, while a
// malformed one there is still an error. An error node takes the interval's place and reading
// resumes at the next character.
TEST(EmacsReader, Intervals) {
  constexpr TreeCase kCases[] = {
      {Flavor::kEmacs, "", "a\\{2,3\\}", "rep{2,3 char{a}}"},
      {Flavor::kEmacs, "", "a\\{2\\}", "rep{2,2 char{a}}"},
      {Flavor::kEmacs, "", "a\\{2,\\}", "rep{2,inf char{a}}"},
      {Flavor::kEmacs, "", "a\\{,2\\}", "rep{0,2 char{a}}"},
      {Flavor::kEmacs, "", "a\\{\\}", "rep{0,0 char{a}}"},
      {Flavor::kEmacs, "", "a\\{65535\\}", "rep{65535,65535 char{a}}"},
      // At the start, a valid interval is its characters.
      {Flavor::kEmacs, "", "\\{2\\}", "lit{{2}}"},
      {Flavor::kEmacs, "", "a\\{3,2\\}", "char{a} err{Invalid content of \\{\\}}"},
      {Flavor::kEmacs, "", "a\\{65536\\}", "char{a} err{Invalid content of \\{\\}}"},
      {Flavor::kEmacs, "", "a\\{2x\\}b", "char{a} err{Invalid content of \\{\\}} char{b}"},
      {Flavor::kEmacs, "", "a\\{2", "char{a} err{Unmatched \\{}"},
      {Flavor::kEmacs, "", "a\\{2\\", "char{a} err{Trailing backslash}"},
      {Flavor::kEmacs, "", "\\{x", "err{Invalid content of \\{\\}}"},
  };
  ExpectTrees(kCases);
}

// A ] right after [ or [^ is a member, a backslash is an ordinary member, a reversed range like
// z-a is kept as a range, and a trailing - is a member. An unknown class name is an error inside
// the class. An unclosed class becomes one error, whose message depends on whether input ended
// inside a range.
TEST(EmacsReader, Classes) {
  constexpr TreeCase kCases[] = {
      {Flavor::kEmacs, "", "[]a]", "cls{char{]} char{a}}"},
      {Flavor::kEmacs, "", "[^]-a]", "cls^{range{]-a}}"},
      {Flavor::kEmacs, "", "[[:word:][:nonascii:]z-a]", "cls{posix{word} posix{nonascii} range{z-a}}"},
      {Flavor::kEmacs, "", "[a-]", "cls{char{a} char{-}}"},
      {Flavor::kEmacs, "", "[\\]", "cls{char{\\}}"},
      {Flavor::kEmacs, "", "[[:foo:]]", "cls{err{Invalid character class name}}"},
      {Flavor::kEmacs, "", "[a-", "err{Premature end of regular expression}"},
      {Flavor::kEmacs, "", "[a", "err{Unmatched [ or [^}"},
      {Flavor::kEmacs, "", "[", "err{Unmatched [ or [^}"},
  };
  ExpectTrees(kCases);
}

// \s and \_ both need a character after them, and \_ takes only < or > there.
TEST(EmacsReader, EscapeFaults) {
  constexpr TreeCase kCases[] = {
      {Flavor::kEmacs, "", "a\\", "char{a} err{Trailing backslash}"},
      {Flavor::kEmacs, "", "\\s", "err{Premature end of regular expression}"},
      {Flavor::kEmacs, "", "\\_", "err{Premature end of regular expression}"},
      {Flavor::kEmacs, "", "\\_a", "err{Invalid regular expression}"},
  };
  ExpectTrees(kCases);
}

// An error node anywhere wins over an unterminated group: the third case reports the bad interval
// inside an open group. Shy groups get no number, so \1 after \(?:y\) refers to nothing, while \2
// after a closed \(?2: group is fine.
TEST(FirstEmacsError, FirstErrorInTheWalkElseAnOpenGroup) {
  const struct {
    std::string_view pattern;
    std::string_view error;
  } kCases[] = {
      {"\\(a", "Unmatched ( or \\("},
      {"a\\{", "Unmatched \\{"},
      {"\\(a\\{3,2\\}", "Invalid content of \\{\\}"},
      {"[[:foo:]]\\_a", "Invalid character class name"},
      {"x*\\(?:y\\)\\1", "Invalid back reference"},
      {"\\(?2:a\\)\\2", "(none)"},
  };
  // Streaming the pattern into the failure message names the case that failed.
  for (const auto& c : kCases) EXPECT_EQ(FirstError(c.pattern), c.error) << c.pattern;
}

// 50000 nested shy groups would exhaust the call stack of a reader that recursed per group.
// EmacsReader keeps its open groups in frames_, so this pattern must parse with no error.
TEST(EmacsReader, DeepNestingReadsWithoutRecursion) {
  std::u16string pattern;
  for (int i = 0; i < 50000; ++i) pattern += u"\\(?:";
  pattern += u"a";
  for (int i = 0; i < 50000; ++i) pattern += u"\\)";
  EXPECT_TRUE(ParsesCleanly(Flavor::kEmacs, pattern, u""));
}

}  // namespace
}  // namespace qx::tree
