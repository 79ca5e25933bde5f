#include "engines/protocol/replacement_escapes.h"

#include <gtest/gtest.h>

#include "base/utf16.h"

namespace qx::protocol {
namespace {

TEST(ReplacementEscapes, DecodesAndNamesEachForm) {
  const struct {
    std::u16string_view text;
    std::u16string value;
    std::string_view name;
  } kCases[] = {
      {uR"(\n)", u"\n", "line feed"},
      {uR"(\r)", u"\r", "carriage return"},
      {uR"(\t)", u"\t", "tab"},
      {uR"(\v)", u"\v", "vertical tab"},
      {uR"(\f)", u"\f", "form feed"},
      {uR"(\0)", std::u16string(1, u'\0'), "null character"},
      {uR"(\\)", u"\\", "backslash"},
      {uR"(\x41)", u"A", "character U+0041"},
      {uR"(\x00)", std::u16string(1, u'\0'), "character U+0000"},
      {uR"(\u00e9)", u"\u00e9", "character U+00E9"},
      {uR"(\uD800)", std::u16string{0xD800}, "character U+D800"},  // a lone surrogate
      {uR"(\u{41})", u"A", "character U+0041"},
      {uR"(\u{1F600})", std::u16string{0xD83D, 0xDE00}, "character U+1F600"},
      {uR"(\u{00000A})", u"\n", "character U+000A"},
      {uR"(\u{10FFFF})", std::u16string{0xDBFF, 0xDFFF}, "character U+10FFFF"},
      // The ends of each hex digit range, in both cases.
      {uR"(\xff)", u"\u00ff", "character U+00FF"},
      {uR"(\xFF)", u"\u00ff", "character U+00FF"},
      {uR"(\x0a)", u"\n", "character U+000A"},
      {uR"(\x9A)", u"\u009a", "character U+009A"},
      {uR"(\u{1f600})", std::u16string{0xD83D, 0xDE00}, "character U+1F600"},
      {uR"(\uabcf)", u"\uabcf", "character U+ABCF"},
      {uR"(\uABCF)", u"\uabcf", "character U+ABCF"},
  };
  for (const auto& c : kCases) {
    const std::string label = Utf16ToUtf8(c.text);
    EXPECT_EQ(DecodeReplacementEscapes(c.text), c.value) << label;
    const std::vector<ReplacementEscape> escapes = ScanReplacementEscapes(c.text);
    ASSERT_EQ(escapes.size(), 1u) << label;
    EXPECT_EQ(escapes[0].start, 0u) << label;
    EXPECT_EQ(escapes[0].end, c.text.size()) << label;
    EXPECT_EQ(escapes[0].value, c.value) << label;
    EXPECT_EQ(escapes[0].name, c.name) << label;
  }
}

// Text that looks like an escape but is not one stays exactly as written.
TEST(ReplacementEscapes, LeavesEverythingElseAsItIs) {
  const struct {
    std::u16string_view text;
    std::u16string_view decoded;
  } kCases[] = {
      {uR"(\q)", uR"(\q)"},
      {uR"(\x4)", uR"(\x4)"},            // \x takes exactly two digits
      {uR"(\x4g)", uR"(\x4g)"},
      {uR"(\x414)", u"A4"},              // and no more
      {uR"(\u12)", uR"(\u12)"},          // \u takes exactly four
      {uR"(\u00e9f)", u"\u00e9f"},
      {uR"(\u{110000})", uR"(\u{110000})"},  // past U+10FFFF
      {uR"(\u{})", uR"(\u{})"},
      {uR"(\u{1234567})", uR"(\u{1234567})"},  // seven digits
      {uR"(\u{0000041})", uR"(\u{0000041})"},  // even when the value would fit
      {uR"(\u{41)", uR"(\u{41)"},        // no closing brace
      {uR"(\u{4x})", uR"(\u{4x})"},
      {uR"(\x24&)", u"$&"},              // decoded, not a reference
      {uR"(a\)", uR"(a\)"},              // a lone backslash at the end
      {uR"(\\n)", uR"(\n)"},             // backslash, then n
      {uR"(\\\n)", u"\\\n"},             // backslash, then a line feed
      {uR"(\q\t)", u"\\q\t"},            // a non-escape does not swallow the next one
      {uR"(\N)", uR"(\N)"},              // case matters
      {u"", u""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DecodeReplacementEscapes(c.text), c.decoded) << Utf16ToUtf8(c.text);
  }
}

TEST(ReplacementEscapes, ScanGivesOffsetsInUtf16Units) {
  // "é😀" before the escapes: 1 + 2 units.
  const std::u16string text = u"\u00e9\U0001F600\\t-\\\\n\\x24\\z";
  const std::vector<ReplacementEscape> escapes = ScanReplacementEscapes(text);
  ASSERT_EQ(escapes.size(), 3u);
  EXPECT_EQ(escapes[0].start, 3u);
  EXPECT_EQ(escapes[0].end, 5u);
  EXPECT_EQ(escapes[0].name, "tab");
  EXPECT_EQ(escapes[1].start, 6u);
  EXPECT_EQ(escapes[1].end, 8u);
  EXPECT_EQ(escapes[1].name, "backslash");
  EXPECT_EQ(escapes[2].start, 9u);
  EXPECT_EQ(escapes[2].end, 13u);
  EXPECT_EQ(escapes[2].value, u"$");
}

TEST(ReplacementEscapes, ReadAtAPositionOnly) {
  EXPECT_FALSE(ReadReplacementEscape(u"a\\n", 0));
  EXPECT_TRUE(ReadReplacementEscape(u"a\\n", 1));
  EXPECT_FALSE(ReadReplacementEscape(u"a\\n", 3));
}

}  // namespace
}  // namespace qx::protocol
