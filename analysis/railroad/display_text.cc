#include "analysis/railroad/display_text.h"

#include <cmath>
#include <cstdio>

#include "base/utf16.h"

namespace qx::railroad {
namespace {

// The code point at `*pos`, advancing past it; a lone surrogate comes back
// as itself.
char32_t NextCodePoint(std::u16string_view text, std::size_t* pos) {
  const char32_t unit = text[(*pos)++];
  if (IsHighSurrogate(unit) && *pos < text.size() && IsLowSurrogate(text[*pos])) {
    const char32_t low = text[(*pos)++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return unit;
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::u16string DisplayText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = NextCodePoint(text, &pos);
    switch (c) {
      case U' ': out += u"␣"; continue;
      case 0xA0: out += u"⍽"; continue;
      case U'\n': out += u"\\n"; continue;
      case U'\r': out += u"\\r"; continue;
      case U'\t': out += u"\\t"; continue;
      case U'\f': out += u"\\f"; continue;
      case U'\v': out += u"\\v"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      out += u"\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (IsSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      out += char16_t{0xFFFD};
    } else {
      AppendUtf16(out, c);
    }
  }
  return out;
}

std::u16string CutText(std::u16string_view text) {
  std::size_t pos = 0;
  std::size_t count = 0;
  std::size_t cut_at = 0;  // the end of the 27th code point
  while (pos < text.size()) {
    NextCodePoint(text, &pos);
    ++count;
    if (count == kMaxShownCharacters - 1) cut_at = pos;
    if (count > kMaxShownCharacters) return std::u16string(text.substr(0, cut_at)) + u"…";
  }
  return std::u16string(text);
}

std::size_t TextCells(std::u16string_view text) {
  std::size_t cells = 0;
  std::size_t pos = 0;
  while (pos < text.size()) cells += IsWide(NextCodePoint(text, &pos)) ? 2 : 1;
  return cells;
}

void AppendXmlEscaped(std::u16string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'&': out += u"&amp;"; continue;
      case u'<': out += u"&lt;"; continue;
      case u'>': out += u"&gt;"; continue;
      case u'"': out += u"&quot;"; continue;
      default: break;
    }
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += unit;
      out += text[++i];
    } else if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || IsSurrogate(unit) ||
               unit == 0xFFFE || unit == 0xFFFF) {
      out += char16_t{0xFFFD};  // no XML file may hold it
    } else {
      out += unit;
    }
  }
}

void AppendNumber(std::u16string& out, double value) {
  // Written by hand: printf's float formatting was most of a diagram's time.
  const double hundredths = std::round(value * 100);
  if (!(std::fabs(hundredths) < 9e15)) {  // beyond exact integers (or not a number): let printf say it
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.0f", value);
    for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i) out += static_cast<char16_t>(buffer[i]);
    return;
  }
  long long units = static_cast<long long>(hundredths);
  if (units < 0) {
    out += u'-';
    units = -units;
  }
  char16_t digits[24];
  int count = 0;
  long long whole = units / 100;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  while (count > 0) out += digits[--count];
  const int fraction = static_cast<int>(units % 100);
  if (fraction == 0) return;
  out += u'.';
  out += static_cast<char16_t>(u'0' + fraction / 10);
  if (fraction % 10 != 0) out += static_cast<char16_t>(u'0' + fraction % 10);
}

}  // namespace qx::railroad
