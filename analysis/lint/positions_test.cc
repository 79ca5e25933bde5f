// Where a quantifier goes: the slot at a position, whether a position takes
// one, and whether a text is one atom.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "analysis/lint/positions.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;

// One row holds a pattern, a caret position and the slot expected there.
struct SlotCase {
  Flavor flavor;
  std::string_view pattern;
  std::uint32_t position;
  Slot slot;
};

TEST(QuantifierSlot, TheQuantifierOfTheAtomAtThePosition) {
  constexpr SlotCase kCases[] = {
      {Flavor::kPcre2, "\\d+x", 1, {2, 3}},  // inside \d: its end, where + is
      {Flavor::kPcre2, "\\d+x", 4, {4, 4}},  // after x: nothing to replace
      {Flavor::kPcre2, "\\d+x", 2, {2, 3}},
      {Flavor::kPcre2, "\\d+x", 3, {2, 3}},
      {Flavor::kPcre2, "\\d+x", 0, {0, 0}},
      {Flavor::kPcre2, "a{2,3}?b", 4, {1, 7}},  // inside the braces
      {Flavor::kPcre2, "[abc]+", 2, {5, 6}},
      {Flavor::kPcre2, "\\p{Lu}*", 3, {6, 7}},
      {Flavor::kPcre2, "(a)\\1?", 4, {5, 6}},
      {Flavor::kPcre2, "(ab)+", 2, {2, 2}},  // inside a literal: the place itself
      {Flavor::kPcre2, "(ab)+", 4, {4, 5}},
      {Flavor::kPosixBre, "a\\{2\\}", 3, {1, 6}},
      {Flavor::kPcre2, "ab", 9, {2, 2}},  // past the end counts as the end
  };
  for (const SlotCase& c : kCases) {
    const std::u16string source = Utf8ToUtf16(c.pattern);
    EXPECT_EQ(QuantifierSlot(tree::ParsePattern(c.flavor, source, u"").root, c.position), c.slot)
        << c.pattern << " @" << c.position;
  }
}

struct PositionCase {
  Flavor flavor;
  std::string_view pattern;
  std::uint32_t position;
  bool takes;
};

TEST(TakesQuantifierAt, AnAtomEndsThere) {
  constexpr PositionCase kCases[] = {
      {Flavor::kPcre2, "ab", 2, true},       {Flavor::kPcre2, "ab", 1, false},
      {Flavor::kPcre2, "ab", 0, false},      {Flavor::kPcre2, "(a)", 3, true},
      {Flavor::kPcre2, "(a)", 2, true},      {Flavor::kPcre2, "a|b", 1, true},
      {Flavor::kPcre2, "^", 1, false},       {Flavor::kPcre2, "(?i)", 4, false},
      {Flavor::kPcre2, "(*SKIP)", 7, false}, {Flavor::kPcre2, "a(?#c)", 6, false},
      {Flavor::kPcre2, "a**", 3, false},     {Flavor::kPcre2, "\\d+", 3, true},
  };
  for (const PositionCase& c : kCases) {
    const std::u16string source = Utf8ToUtf16(c.pattern);
    EXPECT_EQ(TakesQuantifierAt(tree::ParsePattern(c.flavor, source, u"").root, c.position), c.takes)
        << c.pattern << " @" << c.position;
  }
}

TEST(IsSingleAtom, OneItemThatIsAnAtom) {
  struct Case {
    Flavor flavor;
    std::string_view text;
    bool atom;
  };
  constexpr Case kCases[] = {
      {Flavor::kPcre2, "\\d", true},    {Flavor::kPcre2, "[a-z]", true},    {Flavor::kPcre2, "(ab|c)", true},
      {Flavor::kPcre2, "a", true},      {Flavor::kPcre2, "\\1", true},      {Flavor::kPcre2, ".", true},
      {Flavor::kPcre2, "ab", false},    {Flavor::kPcre2, "a+", false},      {Flavor::kPcre2, "a|b", false},
      {Flavor::kPcre2, "^", false},     {Flavor::kPcre2, "", false},        {Flavor::kPcre2, "(?i)", false},
      {Flavor::kPcre2, "\\", false},    {Flavor::kPcre2, "(*FAIL)", false}, {Flavor::kPosixBre, "\\(a\\)", true},
      {Flavor::kPosixBre, "a+", false},  // a literal in BRE
      {Flavor::kPosixEre, "a+", false},
  };
  for (const Case& c : kCases) {
    // The failure message names the flavor id and the text.
    EXPECT_EQ(IsSingleAtom(c.flavor, Utf8ToUtf16(c.text), u""), c.atom) << catalogue::Info(c.flavor).id << " " << c.text;
  }
}

}  // namespace
}  // namespace qx::lint
