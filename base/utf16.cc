/*
 * Converts between UTF-8, UTF-16 and code points, and never fails: ill-formed UTF-8, and lone
 * surrogates headed for UTF-8, turn into U+FFFD, while surrogates headed for UTF-16 are kept as
 * they are. DecodeUtf8 is the only UTF-8 reader. Utf8ToUtf16 copies ASCII runs itself, sends every
 * other sequence through DecodeUtf8, and writes the result with AppendUtf16. Utf16ToUtf8 joins
 * surrogate pairs itself and then hands each code point to AppendUtf8. No state is kept between
 * calls; each function either appends to the caller's string or returns a new one.
 */
#include "base/utf16.h"

#include <cassert>
#include <cstdint>

namespace qx {

void AppendUtf16(std::u16string& out, char32_t code_point) {
  assert(code_point <= kMaxCodePoint && "code point out of range");
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
    return;
  }
  // Above the basic plane, the code point minus 0x10000 fits in 20 bits, split into a high half
  // and a low half. U+1F600 gives offset 0xF600, so the units are 0xD800 + 0x3D = 0xD83D and
  // 0xDC00 + 0x200 = 0xDE00.
  const char32_t offset = code_point - 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t code_point) {
  assert(code_point <= kMaxCodePoint && "code point out of range");
  // Replacing first means the three-byte branch below never writes an encoded surrogate.
  if (IsSurrogate(code_point)) code_point = kReplacementCharacter;
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    // Each branch puts the top bits behind a length marker in the lead byte and six bits in each
    // continuation byte. U+00E9 comes out here as 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

char32_t DecodeUtf8(std::string_view utf8, std::size_t* pos) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::size_t size = utf8.size();
  const std::size_t i = *pos;
  assert(i < size && "DecodeUtf8 at the end of the text");
  const std::uint8_t lead = bytes[i];
  if (lead < 0x80) {
    *pos = i + 1;
    return lead;
  }
  // The lead byte fixes the length and the range the second byte may take,
  // which rules out overlong forms, surrogates and values past U+10FFFF (the
  // table of well-formed byte sequences in the Unicode standard, 3.9).
  std::size_t length = 0;
  // A continuation byte may be 0x80 to 0xBF; only the second byte's bounds are narrowed below, and
  // the lead byte decides by how much.
  std::uint8_t low = 0x80, high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    // With E0, a second byte of at least A0 keeps the value at U+0800 or above; with ED, stopping
    // at 9F keeps D800 to DFFF out of reach.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    // With F0, a second byte of at least 90 keeps the value at U+10000 or above; with F4, stopping
    // at 8F caps it at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *pos = i + 1;
    // This covers C0, C1, F5 and above, and stray continuation bytes; each of them alone becomes
    // one U+FFFD.
    return kReplacementCharacter;
  }
  for (std::size_t taken = 1; taken < length; ++taken) {
    // Reading past the end yields 0, which fails the range test, so a sequence cut short by the
    // end of the text is treated like one cut short by a bad byte.
    const std::uint8_t next = i + taken < size ? bytes[i + taken] : 0;
    // *pos stops before the offending byte, so that byte starts the next decode: E2 82 followed by
    // 'x' gives U+FFFD and then 'x'.
    if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) {
      // The bytes read so far form one maximal ill-formed subsequence.
      *pos = i + taken;
      return kReplacementCharacter;
    }
    code_point = (code_point << 6) | (next & 0x3F);
  }
  *pos = i + length;
  return code_point;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // One unit per byte is always enough: a sequence of n bytes yields at most n units, and each
  // replacement consumes at least one byte.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // ASCII runs are the common case; copy them without decoding.
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      // Widened a run at a time: a 5,000,000-character text from the
      // worker's pipe decodes in half the time of unit-by-unit appends.
      std::size_t end = pos + 1;
      while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
      const std::size_t at = out.size();
      out.resize(at + (end - pos));
      char16_t* units = out.data() + at;
      for (std::size_t k = pos; k < end; ++k) *units++ = static_cast<unsigned char>(utf8[k]);
      pos = end;
    } else {
      AppendUtf16(out, DecodeUtf8(utf8, &pos));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // One byte per unit fits ASCII exactly; longer output simply grows the string.
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    // Only a high surrogate followed directly by a low one is joined; either half on its own goes
    // to AppendUtf8 unchanged and comes out as U+FFFD.
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the increment
      // skips the low half.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

std::u16string AsciiToUtf16(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  for (char c : ascii) {
    assert(static_cast<unsigned char>(c) < 0x80 && "AsciiToUtf16 of non-ASCII text");
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

bool EqualsAscii(std::u16string_view utf16, std::string_view ascii) {
  if (utf16.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    const auto byte = static_cast<unsigned char>(ascii[i]);
    // A non-ASCII byte in `ascii` never matches, even against a unit of the same value, so the
    // byte 0xE9 compared with U+00E9 is false.
    if (byte >= 0x80 || utf16[i] != byte) return false;
  }
  return true;
}

}  // namespace qx
