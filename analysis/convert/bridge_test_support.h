// Helpers the bridge tests share: UTF-8 views of results and one table row.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_TEST_SUPPORT_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_TEST_SUPPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/convert/conversion.h"
#include "base/utf16.h"

namespace qx::convert::bridge::testing {

// Joins each valid high/low surrogate pair into one code point before encoding it. For example,
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate is handed to
// AppendUtf8 on its own.
inline std::string Utf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Gives one UTF-8 string per note, in the notes' order, so a note list compares as plain strings
// in EXPECT_EQ.
inline std::vector<std::string> Messages(const std::vector<ConversionNote>& notes) {
  std::vector<std::string> out;
  for (const ConversionNote& n : notes) out.push_back(Utf8(n.message));
  return out;
}

// One table row: the input pattern and flags, the expected output pattern and flags, and the
// expected note messages in order.
struct Case {
  const char* pattern;
  const char* flags;
  const char* want;
  const char* want_flags;
  std::vector<std::string> notes;
};

}  // namespace qx::convert::bridge::testing

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_TEST_SUPPORT_H_
