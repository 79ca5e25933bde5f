/*
 * Turns engine positions (UTF-8 byte offsets or code-point indexes) into UTF-16 code-unit offsets,
 * keeping no table when the mapping is the identity. Utf8OffsetMap stores, for each UTF-8 byte,
 * the UTF-16 offset of the character that byte belongs to, plus one end entry. ToUtf16Span builds
 * on ToUtf16 and rounds a span's end up to the next character. CodePointOffsetMap stores each code
 * point's UTF-16 start. A map reads its text only in its constructor.
 */
#include "engines/adapters/offset_maps.h"

#include <algorithm>

#include "base/utf16.h"

namespace qx::adapters {
namespace {

bool IsPairAt(std::u16string_view text, std::size_t i) {
  // The high-surrogate test reads text[i] before the bounds check, so i must already be in range;
  // a high surrogate in the last unit is not a pair.
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
}

// Bytes of one UTF-16 unit (or of the pair starting at it) in UTF-8.
std::size_t Utf8Length(char16_t unit) {
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  // A valid pair never reaches here, because the constructor counts it as 4 bytes itself.
  return 3;  // the rest of the BMP, and a lone surrogate as U+FFFD
}

}  // namespace

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsSurrogate(text[i])) continue;
    if (!IsPairAt(text, i)) return true;
    // Skips the pair's low half so it isn't seen again as a lone surrogate.
    ++i;
  }
  return false;
}

Utf8OffsetMap::Utf8OffsetMap(std::u16string_view text) : utf16_length_(text.size()) {
  // In all-ASCII text each unit is one byte, so the empty table makes ToUtf16 the identity.
  if (std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; })) return;
  table_.reserve(text.size() * 3 + 1);
  for (std::size_t i = 0; i < text.size();) {
    const bool pair = IsPairAt(text, i);
    const std::size_t bytes = pair ? 4 : Utf8Length(text[i]);
    // Each byte of the character gets the character's start; for example "aé" gives entries 0, 1,
    // 1 and then the end entry 2.
    table_.insert(table_.end(), bytes, static_cast<std::uint32_t>(i));
    i += pair ? 2 : 1;
  }
  table_.push_back(static_cast<std::uint32_t>(text.size()));
}

std::size_t Utf8OffsetMap::ToUtf16(std::size_t byte) const {
  // The identity map clamps byte offsets past the end to the length.
  if (table_.empty()) return std::min(byte, utf16_length_);
  return byte < table_.size() ? table_[byte] : utf16_length_;
}

std::pair<std::size_t, std::size_t> Utf8OffsetMap::ToUtf16Span(std::size_t start, std::size_t end) const {
  const std::size_t from = ToUtf16(start);
  if (end <= start) return {from, from};
  // An end at or past the end entry needs no rounding, because ToUtf16 clamps it to the length.
  if (table_.empty() || end >= table_.size()) return {from, ToUtf16(end)};
  // The first byte of the next character: where the table's value changes.
  std::size_t at = end;
  while (at > 0 && at < table_.size() - 1 && table_[at] == table_[at - 1]) ++at;
  // The loop walks forward while a byte continues the previous character. For "é" with end 1, the
  // table is {0,0,1}; table[1]==table[0], so at becomes 2 and the end maps to 1.
  return {from, table_[at]};
}

CodePointOffsetMap::CodePointOffsetMap(std::u16string_view text) : utf16_length_(text.size()) {
  bool has_pair = false;
  // Stops at the first pair; without one, every unit is a code point and no table is built.
  for (std::size_t i = 0; i < text.size() && !has_pair; ++i) has_pair = IsPairAt(text, i);
  if (!has_pair) return;
  table_.reserve(text.size() + 1);
  // A pair advances two units and a lone surrogate one, so each gets exactly one entry.
  for (std::size_t i = 0; i < text.size(); i += IsPairAt(text, i) ? 2 : 1) {
    table_.push_back(static_cast<std::uint32_t>(i));
  }
  table_.push_back(static_cast<std::uint32_t>(text.size()));
}

std::size_t CodePointOffsetMap::ToUtf16(std::size_t index) const {
  if (table_.empty()) return std::min(index, utf16_length_);
  return index < table_.size() ? table_[index] : utf16_length_;
}

}  // namespace qx::adapters
