/*
 * Finds backslash escapes in a UTF-16 replacement template and turns them into the code units they
 * stand for. ReadReplacementEscape recognises the one escape that starts at a given offset.
 * ScanReplacementEscapes walks the backslashes left to right, resuming just past each escape it
 * finds. DecodeReplacementEscapes splices each escape's value between the untouched runs of text.
 * The named forms carry a fixed name, and the numeric forms a "character U+…" name built from the
 * code point.
 */
#include "engines/protocol/replacement_escapes.h"

#include <cassert>

#include "base/utf16.h"

namespace qx::protocol {
namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads exactly `count` hexadecimal digits at `at`, or gives nullopt.
std::optional<char32_t> ReadHex(std::u16string_view text, std::size_t at, std::size_t count) {
  // Written as size < at + count, so a short tail such as "\x4" at the end gives nullopt instead
  // of reading past the view.
  if (text.size() < at + count) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = HexValue(text[at + i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

std::string CharacterName(char32_t code_point) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Digits are prepended from the lowest nibble up: 0x1F600 gives "1F600" and 0x41 gives "41".
  // Zero gives an empty string, which the padding below turns into "0000".
  for (char32_t rest = code_point; rest != 0; rest >>= 4) hex.insert(hex.begin(), kDigits[rest & 0xF]);
  if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
  return "character U+" + hex;
}

ReplacementEscape Named(std::size_t start, std::size_t end, char16_t unit, std::string_view name) {
  return ReplacementEscape{start, end, std::u16string(1, unit), std::string(name)};
}

ReplacementEscape Numeric(std::size_t start, std::size_t end, char32_t code_point) {
  ReplacementEscape escape{start, end, {}, CharacterName(code_point)};
  AppendUtf16(escape.value, code_point);
  return escape;
}

}  // namespace

std::optional<ReplacementEscape> ReadReplacementEscape(std::u16string_view text, std::size_t at) {
  assert(at <= text.size() && "ReadReplacementEscape past the end");
  // A backslash in the last position, as in "a\", has no second character and begins no escape.
  if (at + 1 >= text.size() || text[at] != u'\\') return std::nullopt;
  switch (text[at + 1]) {
    case u'n': return Named(at, at + 2, u'\n', "line feed");
    case u'r': return Named(at, at + 2, u'\r', "carriage return");
    case u't': return Named(at, at + 2, u'\t', "tab");
    case u'v': return Named(at, at + 2, u'\v', "vertical tab");
    case u'f': return Named(at, at + 2, u'\f', "form feed");
    case u'0': return Named(at, at + 2, u'\0', "null character");
    case u'\\': return Named(at, at + 2, u'\\', "backslash");
    case u'x':
      if (std::optional<char32_t> value = ReadHex(text, at + 2, 2)) {
        return Numeric(at, at + 4, *value);
      }
      return std::nullopt;
    case u'u':
      if (at + 2 < text.size() && text[at + 2] == u'{') {
        // One to six digits and a closing brace; a longer run is no escape,
        // and neither is a value past the last code point.
        std::size_t digits = 0;
        char32_t value = 0;
        // Up to seven digits are read so that a seven-digit run is seen and rejected. The cap also
        // keeps value within 28 bits, so it cannot wrap.
        while (digits < 7 && at + 3 + digits < text.size()) {
          const int digit = HexValue(text[at + 3 + digits]);
          if (digit < 0) break;
          value = value * 16 + static_cast<char32_t>(digit);
          ++digits;
        }
        const std::size_t close = at + 3 + digits;
        if (digits == 0 || digits > 6 || close >= text.size() || text[close] != u'}' ||
            value > kMaxCodePoint) {
          return std::nullopt;
        }
        return Numeric(at, close + 1, value);
      }
      if (std::optional<char32_t> value = ReadHex(text, at + 2, 4)) {
        return Numeric(at, at + 6, *value);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::vector<ReplacementEscape> ScanReplacementEscapes(std::u16string_view text) {
  std::vector<ReplacementEscape> escapes;
  for (std::size_t at = text.find(u'\\'); at != std::u16string_view::npos;
       at = text.find(u'\\', at)) {
    std::optional<ReplacementEscape> escape = ReadReplacementEscape(text, at);
    if (!escape) {
      // Stepping past the backslash lets find move on, so "\q\t" still yields the tab escape at
      // offset 2.
      ++at;  // a backslash that begins no escape is an ordinary character
      continue;
    }
    // Resuming at the escape's end stops its characters from starting another escape. In "\\n" the
    // search resumes at 2 and finds no further backslash.
    at = escape->end;
    escapes.push_back(std::move(*escape));
  }
  return escapes;
}

std::u16string DecodeReplacementEscapes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // For "a\tb", the scan finds one escape over [1,3). The loop appends "a" and then the tab, and
  // the tail append adds "b".
  std::size_t copied = 0;  // text before this is in `out`
  for (const ReplacementEscape& escape : ScanReplacementEscapes(text)) {
    out.append(text.substr(copied, escape.start - copied));
    out.append(escape.value);
    copied = escape.end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace qx::protocol
