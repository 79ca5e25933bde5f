// What the engine package tests share: building a run, reading spans, and
// handing cases to a runtime called directly for the differential checks.

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_TEST_SUPPORT_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_TEST_SUPPORT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::testing_support {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

inline RunInput In(std::u16string_view source, std::u16string_view flags, std::u16string_view text) {
  RunInput input;
  input.source = source;
  input.flags = flags;
  input.text = text;
  return input;
}

inline Spans SpansOf(const protocol::RunAnswer& answer) {
  Spans spans;
  if (!answer.ok()) return spans;
  for (const auto& m : answer.value().matches) spans.emplace_back(m.start, m.end);
  return spans;
}

// "3-4 g1:3-4 5-7": each match, then each group that took part.
inline std::string DescribeSpans(const protocol::RunAnswer& answer) {
  std::string out;
  for (const auto& m : answer.value().matches) {
    if (!out.empty()) out += ' ';
    out += std::to_string(m.start) + "-" + std::to_string(m.end);
    for (const auto& g : m.groups) {
      out += " g" + std::to_string(g.index) + ":" + std::to_string(g.start) + "-" +
             std::to_string(g.end);
    }
  }
  return out;
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// A string literal of hex digits for a program that decodes it itself, so no
// quoting rule of the other language can bend a case.
inline std::string PyHex(std::u16string_view text) { return "'" + Hex(Utf16ToUtf8(text)) + "'"; }

struct DiffCase {
  std::u16string source;
  std::u16string flags;
  std::u16string text;
  std::u16string replacement;
};

}  // namespace qx::adapters::testing_support

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_TEST_SUPPORT_H_
