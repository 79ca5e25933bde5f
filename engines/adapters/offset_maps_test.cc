#include "engines/adapters/offset_maps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16.h"

namespace qx::adapters {
namespace {

// Each case: a text, then (engine offset, UTF-16 offset) pairs that must hold.
struct Case {
  std::u16string text;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

TEST(Utf8OffsetMap, MapsEveryByteOfACharacterToItsStart) {
  const Case kCases[] = {
      // ASCII: the identity, clamped at the end.
      {u"abc", {{0, 0}, {2, 2}, {3, 3}, {9, 3}}},
      // é is two bytes, € three, 😀 four (one surrogate pair).
      {u"a\u00e9b", {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}}},
      {u"\u20ac!", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}}},
      {u"x\U0001F600y", {{1, 1}, {2, 1}, {4, 1}, {5, 3}, {6, 4}, {100, 4}}},
      // A lone surrogate reaches a UTF-8 engine as U+FFFD: three bytes.
      {std::u16string{u'a', 0xD800, u'b'}, {{1, 1}, {3, 1}, {4, 2}, {5, 3}}},
  };
  for (const Case& c : kCases) {
    const Utf8OffsetMap map(c.text);
    // The map must agree with the encoder the UTF-8 adapters use.
    ASSERT_EQ(map.ToUtf16(Utf16ToUtf8(c.text).size()), c.text.size());
    for (auto [byte, unit] : c.pairs) {
      EXPECT_EQ(map.ToUtf16(byte), unit) << Utf16ToUtf8(c.text) << " byte " << byte;
    }
  }
  EXPECT_TRUE(Utf8OffsetMap(u"plain").identity());
  EXPECT_FALSE(Utf8OffsetMap(u"caf\u00e9").identity());
}

// The byte engines' one rule: a span that takes part of a character covers
// it; an empty one stays empty at its character's start.
TEST(Utf8OffsetMap, SpansInsideACharacterCoverIt) {
  struct SpanCase {
    std::u16string text;
    std::size_t start, end;
    std::pair<std::size_t, std::size_t> expected;
  };
  const SpanCase kCases[] = {
      {u"\u00e9", 0, 1, {0, 1}},            // the first byte of é
      {u"\u00e9", 1, 2, {0, 1}},            // its second byte
      {u"\u00e9", 1, 1, {0, 0}},            // empty, between its bytes
      {u"a\u00e9b", 0, 2, {0, 2}},          // a and half of é
      {u"a\u00e9b", 2, 4, {1, 3}},          // the rest of é and b
      {u"\u20ac!", 1, 2, {0, 1}},           // the middle byte of €
      {u"x\U0001F600y", 2, 3, {1, 3}},      // inside the emoji: both units
      {u"x\U0001F600y", 3, 5, {1, 3}},
      {u"x\U0001F600y", 5, 6, {3, 4}},      // on boundaries: unchanged
      {u"abc", 1, 2, {1, 2}},                // ASCII
      {u"\u00e9", 1, 9, {0, 1}},            // an end past the text
  };
  for (const SpanCase& c : kCases) {
    EXPECT_EQ(Utf8OffsetMap(c.text).ToUtf16Span(c.start, c.end), c.expected)
        << Utf16ToUtf8(c.text) << " " << c.start << "-" << c.end;
  }
}

// Each character at an encoding boundary, before an "x" whose offset is
// checked: one past the character in its engine's units is one past it in
// UTF-16 units.
struct Boundary {
  const char* what;
  std::u16string character;
  std::size_t utf8_bytes;
  std::size_t code_points;
};

const Boundary kBoundaries[] = {
    {"U+007F, the last one-byte character", u"\u007f", 1, 1},
    {"U+0080, the first two-byte character", u"\u0080", 2, 1},
    {"U+07FF, the last two-byte character", u"\u07ff", 2, 1},
    {"U+0800, the first three-byte character", u"\u0800", 3, 1},
    {"U+D7FF, just below the surrogates", u"\ud7ff", 3, 1},
    {"U+E000, just above the surrogates", u"\ue000", 3, 1},
    {"U+FFFF, the last three-byte character", u"\uffff", 3, 1},
    {"U+10000, the first pair", u"\U00010000", 4, 1},
    {"U+10FFFF, the last pair", u"\U0010FFFF", 4, 1},
    {"a lone high surrogate (U+FFFD in UTF-8)", std::u16string{0xD800}, 3, 1},
    {"a lone low surrogate", std::u16string{0xDFFF}, 3, 1},
};

TEST(Utf8OffsetMap, EachEncodingBoundaryLandsOnTheNextCharacter) {
  for (const Boundary& b : kBoundaries) {
    const std::u16string text = b.character + u"x";
    const Utf8OffsetMap map(text);
    const std::size_t x = b.character.size();
    EXPECT_EQ(map.ToUtf16(b.utf8_bytes), x) << b.what;
    EXPECT_EQ(map.ToUtf16(b.utf8_bytes + 1), x + 1) << b.what;
    EXPECT_EQ(map.ToUtf16(b.utf8_bytes - 1), 0u) << b.what << ": inside the character is its start";
  }
}

TEST(CodePointOffsetMap, EachEncodingBoundaryLandsOnTheNextCharacter) {
  for (const Boundary& b : kBoundaries) {
    const std::u16string text = b.character + u"x";
    const CodePointOffsetMap map(text);
    EXPECT_EQ(map.ToUtf16(b.code_points), b.character.size()) << b.what;
    EXPECT_EQ(map.ToUtf16(b.code_points + 1), b.character.size() + 1) << b.what;
  }
}

TEST(CodePointOffsetMap, CountsAPairAsOneCodePoint) {
  const Case kCases[] = {
      {u"ab\u00e9", {{0, 0}, {3, 3}, {7, 3}}},
      {u"\U0001F600a\U0001F600", {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 5}}},
      // A lone surrogate is one code point, and does not hide the pair after it.
      {std::u16string{0xDC00, 0xD83D, 0xDE00, u'z'}, {{1, 1}, {2, 3}, {3, 4}}},
  };
  for (const Case& c : kCases) {
    const CodePointOffsetMap map(c.text);
    for (auto [index, unit] : c.pairs) {
      EXPECT_EQ(map.ToUtf16(index), unit) << Utf16ToUtf8(c.text) << " index " << index;
    }
  }
  EXPECT_TRUE(CodePointOffsetMap(u"caf\u00e9 \u20ac").identity());
}

TEST(HasLoneSurrogate, TellsPairsFromHalves) {
  EXPECT_FALSE(HasLoneSurrogate(u"a\U0001F600b"));
  EXPECT_FALSE(HasLoneSurrogate(u""));
  EXPECT_TRUE(HasLoneSurrogate(std::u16string{u'a', 0xD800}));
  EXPECT_TRUE(HasLoneSurrogate(std::u16string{0xDC00, 0xD800}));  // halves in the wrong order
  EXPECT_TRUE(HasLoneSurrogate(std::u16string{0xD83D, 0xDE00, 0xDE00}));
}

}  // namespace
}  // namespace qx::adapters
