#include "engines/adapters/replaced_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx::adapters {
namespace {

constexpr std::size_t kLimit = protocol::kReplacedTextLimit;

// Each piece of a replaced text on each side of the limit: exactly the limit
// is made, one unit more is refused with the message.
TEST(ReplacedTextBuilder, MakesExactlyTheLimitAndRefusesOneMore) {
  for (const std::size_t size : {kLimit, kLimit + 1}) {
    const bool fits = size == kLimit;
    const std::u16string long_text(size, u'a');
    {
      // The gap before a match at the very end.
      ReplacedTextBuilder builder(long_text);
      const std::optional<Error> added = builder.Add(size, size, u"", true);
      EXPECT_EQ(!added.has_value(), fits) << "gap of " << size;
      if (fits) {
        EXPECT_EQ(std::move(builder).Finish().value().text.size(), kLimit);
      } else {
        EXPECT_EQ(added->message, protocol::TooLongMessage());
      }
    }
    {
      // An expansion.
      ReplacedTextBuilder builder(u"");
      const std::optional<Error> added = builder.Add(0, 0, long_text, false);
      EXPECT_EQ(!added.has_value(), fits) << "expansion of " << size;
    }
    {
      // The tail after the last match.
      ReplacedTextBuilder builder(long_text);
      Result<protocol::ReplacedText> finished = std::move(builder).Finish();
      EXPECT_EQ(finished.ok(), fits) << "tail of " << size;
      if (!fits) {
        EXPECT_EQ(finished.error().message, protocol::TooLongMessage());
      }
    }
  }
}

// A byte engine's replaced text is its bytes decoded once: pieces of one
// character put back together are that character, and bytes the engine
// left ill-formed show as U+FFFD. Spans that take part of a character
// cover it.
TEST(Utf8ReplacedTextBuilder, DecodesTheEnginesBytesOnce) {
  struct Piece {
    std::size_t start, end;
    std::string expansion;
  };
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::u16string expected;
    std::vector<protocol::Span> spans;
  };
  const Case kCases[] = {
      // "." over each byte of é, replaced by itself.
      {"\xC3\xA9", {{0, 1, "\xC3"}, {1, 2, "\xA9"}}, u"\u00e9", {{0, 1}, {0, 1}}},
      // "-" at each byte of é: the engine's own output is ill-formed.
      {"\xC3\xA9", {{0, 0, "-"}, {1, 1, "-"}, {2, 2, "-"}}, u"-\uFFFD-\uFFFD-", {{0, 1}, {2, 3}, {4, 5}}},
      // Lua's "a." with "%0%0" on "aé": "a" and half of é, twice.
      {"a\xC3\xA9", {{0, 2, "a\xC3" "a\xC3"}}, u"a\uFFFDa\u00e9", {{0, 4}}},
      // An empty insertion inside a character stays empty at its start.
      {"\xC3\xA9", {{1, 1, ""}}, u"\u00e9", {{0, 0}}},
      // Four bytes, two UTF-16 units.
      {"\xF0\x9F\x98\x80", {{0, 2, "\xF0\x9F"}}, u"\U0001F600", {{0, 2}}},
      // No match: the text as it was.
      {"ab", {}, u"ab", {}},
  };
  for (const Case& c : kCases) {
    Utf8ReplacedTextBuilder builder(c.text);
    for (const Piece& piece : c.pieces) {
      ASSERT_FALSE(builder.Add(piece.start, piece.end, piece.expansion, true).has_value());
    }
    Result<protocol::ReplacedText> replaced = std::move(builder).Finish();
    ASSERT_TRUE(replaced.ok());
    EXPECT_EQ(replaced.value().text, c.expected) << c.text;
    EXPECT_EQ(replaced.value().spans, c.spans) << c.text;
    EXPECT_EQ(replaced.value().count, c.pieces.size());
  }
}

TEST(Utf8ReplacedTextBuilder, RefusesPastTheLimit) {
  // Three-byte characters: the limit in UTF-16 units is three times as many bytes.
  std::string euros;
  for (std::size_t i = 0; i < kLimit; ++i) euros += "\xE2\x82\xAC";
  {
    Utf8ReplacedTextBuilder builder(euros);
    Result<protocol::ReplacedText> finished = std::move(builder).Finish();
    ASSERT_TRUE(finished.ok());
    EXPECT_EQ(finished.value().text.size(), kLimit);
  }
  {
    Utf8ReplacedTextBuilder builder(euros);
    ASSERT_FALSE(builder.Add(0, 0, "x", false).has_value());
    Result<protocol::ReplacedText> finished = std::move(builder).Finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().message, protocol::TooLongMessage());
  }
  {
    Utf8ReplacedTextBuilder builder("");
    const std::string bytes(3 * kLimit + 1, 'a');
    const std::optional<Error> added = builder.Add(0, 0, bytes, false);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->message, protocol::TooLongMessage());
  }
}

}  // namespace
}  // namespace qx::adapters
