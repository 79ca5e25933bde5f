#include "base/utf16.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Utf8ToUtf16, DecodesWellFormedText) {
  EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
            (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
}

// Ill-formed bytes become U+FFFD, one per maximal ill-formed subsequence.
TEST(Utf8ToUtf16, ReplacesIllFormedSequences) {
  constexpr char16_t R = 0xFFFD;
  const struct {
    std::string_view bytes;
    std::u16string expected;
  } kCases[] = {
      {"\xC0\x80", {R, R}},                   // overlong NUL: C0 is never a lead byte
      {"\xE0\x80\x80", {R, R, R}},            // overlong three-byte form
      {"\xED\xA0\x80", {R, R, R}},            // an encoded surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},     // beyond U+10FFFF
      {"\xE2\x82", {R}},                      // truncated at the end
      {"\xE2\x82x", {R, u'x'}},               // truncated before ASCII
      {"\x80x", {R, u'x'}},                   // a stray continuation byte
      {"\xF0\x9F\x98", {R}},                  // truncated four-byte form
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(Utf16ToUtf8, JoinsPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00, 0xD800}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(AppendUtf16, WritesPairsAboveTheBasicPlane) {
  std::u16string out;
  AppendUtf16(out, 0x41);
  AppendUtf16(out, 0x1F600);
  AppendUtf16(out, 0x10FFFF);
  AppendUtf16(out, 0xD800);
  EXPECT_EQ(out, (std::u16string{0x41, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF, 0xD800}));
}

TEST(EqualsAscii, ComparesUnitsWithoutWidening) {
  EXPECT_TRUE(EqualsAscii(u"pcre2", "pcre2"));
  EXPECT_FALSE(EqualsAscii(u"PCRE2", "pcre2"));
  EXPECT_FALSE(EqualsAscii(u"pcre", "pcre2"));
  EXPECT_FALSE(EqualsAscii(std::u16string{0xE9}, "\xE9"));
}

}  // namespace
}  // namespace qx
