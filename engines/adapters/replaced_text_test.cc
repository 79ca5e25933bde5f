#include "engines/adapters/replaced_text.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace qx::adapters
