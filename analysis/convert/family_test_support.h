// What the family core's tests share: one conversion written as UTF-8 text,
// so a table row states the whole expected result.

#ifndef QX_ANALYSIS_CONVERT_FAMILY_TEST_SUPPORT_H_
#define QX_ANALYSIS_CONVERT_FAMILY_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/convert/conversion.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::testing {

// Lone surrogates cannot be UTF-8, so they are shown as \uHHHH.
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

// A note as "differs: message" or "lost: message".
inline std::vector<std::string> Notes(const std::vector<ConversionNote>& notes) {
  std::vector<std::string> out;
  for (const ConversionNote& note : notes) {
    out.push_back(std::string(note.severity == NoteSeverity::kLost ? "lost: " : "differs: ") + Utf8(note.message));
  }
  return out;
}

inline catalogue::Flavor F(const char* id) {
  std::optional<catalogue::Flavor> flavor = catalogue::FlavorFromId(id);
  EXPECT_TRUE(flavor.has_value()) << id;
  return flavor.value_or(catalogue::Flavor::kPcre2);
}

inline Conversion Family(const char* from, const char* to, const char* pattern, const char* flags = "",
                         std::optional<const char*> replacement = std::nullopt, bool escapes = false) {
  ConversionInput input;
  input.pattern = Utf8ToUtf16(pattern);
  input.flags = flags;
  if (replacement) input.replacement = Utf8ToUtf16(*replacement);
  input.replacement_escapes = escapes;
  return ConvertFamily(input, F(from), F(to));
}

// One row: a pattern and flags from one flavor to another, and the whole
// expected answer (pattern, flags, notes in order).
struct Row {
  const char* from;
  const char* to;
  const char* pattern;
  const char* flags;
  const char* want;
  const char* want_flags;
  std::vector<std::string> notes;
};

inline void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.from) + " → " + row.to + ": " + row.pattern + " /" + row.flags);
    const Conversion c = Family(row.from, row.to, row.pattern, row.flags);
    EXPECT_EQ(Utf8(c.pattern), row.want);
    EXPECT_EQ(c.flags, row.want_flags);
    EXPECT_EQ(Notes(c.notes), row.notes);
  }
}

}  // namespace qx::convert::testing

#endif  // QX_ANALYSIS_CONVERT_FAMILY_TEST_SUPPORT_H_
