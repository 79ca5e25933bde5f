/*
 * Orders the engine menu. MenuOrder builds a sort key per flavor with MenuSortKey, then
 * stable-sorts the catalogue's flavors with legacy ones last, comparing keys with CompareEnglish.
 * CompareEnglish decodes both strings to code points once. It then compares them in up to three
 * passes: primary weights from a table built at compile time, then case, then the raw code points.
 */
#include "engines/catalogue/menu_order.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/utf16.h"

namespace qx::catalogue {
namespace {

// The ASCII punctuation and symbols in the root collation's order.
constexpr std::string_view kPunctuationOrder = "_-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$";

constexpr std::uint32_t kIgnorable = 0;
constexpr std::uint32_t kSpaceWeight = 1;
constexpr std::uint32_t kPunctuationBase = 2;
// The 32 punctuation marks take weights 2 to 33. Digits then start at 34, letters at 44 ('a' and
// 'A' both 44, 'z' 69), and code points beyond ASCII at 70.
constexpr std::uint32_t kDigitBase = kPunctuationBase + kPunctuationOrder.size();
constexpr std::uint32_t kLetterBase = kDigitBase + 10;
constexpr std::uint32_t kBeyondAsciiBase = kLetterBase + 26;

constexpr std::array<std::uint32_t, 128> MakeAsciiWeights() {
  std::array<std::uint32_t, 128> weights{};  // controls stay ignorable
  for (std::size_t i = 0; i < kPunctuationOrder.size(); ++i) {
    weights[static_cast<unsigned char>(kPunctuationOrder[i])] =
        kPunctuationBase + static_cast<std::uint32_t>(i);
  }
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) weights[static_cast<unsigned char>(c)] = kSpaceWeight;
  for (int d = 0; d < 10; ++d) weights['0' + d] = kDigitBase + d;
  for (int l = 0; l < 26; ++l) {
    weights['a' + l] = kLetterBase + l;
    weights['A' + l] = kLetterBase + l;
  }
  return weights;
}
constexpr std::array<std::uint32_t, 128> kAsciiWeights = MakeAsciiWeights();

std::uint32_t PrimaryWeight(char32_t c) {
  if (c < 128) return kAsciiWeights[c];
  // For example, U+00E9 weighs 70 + 0xE9 = 303, which places it after every ASCII letter.
  return kBeyondAsciiBase + c;
}

bool IsAsciiUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }

std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(DecodeUtf8(utf8, &pos));
  return out;
}

bool IsLetterOrDigit(char32_t c) {
  if (c < 128) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // Latin-1's punctuation and symbols sit between U+00A0 and U+00BF, plus × and ÷.
  if ((c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7) return false;
  // Punctuation, symbols, arrows, shapes and CJK punctuation.
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F)) return false;
  return true;
}

}  // namespace

std::string MenuSortKey(Flavor flavor) {
  const FlavorInfo& info = Info(flavor);
  const std::string_view name = info.engine ? info.engine->label : std::string_view(info.label);
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t next = start;
    // DecodeUtf8 moves `next` past one code point, so `start` always lands on a code point
    // boundary. For ".NET", start becomes 1.
    if (IsLetterOrDigit(DecodeUtf8(name, &next))) break;
    start = next;
  }
  std::string key(name.substr(start));
  for (char& c : key) {
    // Bytes of multi-byte UTF-8 sequences are all 0x80 or more, so only ASCII letters change and
    // the key stays valid UTF-8.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

int CompareEnglish(std::string_view a, std::string_view b) {
  const std::vector<char32_t> left = CodePoints(a);
  const std::vector<char32_t> right = CodePoints(b);

  // Primary level: the weights of the non-ignorable code points.
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < left.size() && PrimaryWeight(left[i]) == kIgnorable) ++i;
    while (j < right.size() && PrimaryWeight(right[j]) == kIgnorable) ++j;
    // The side that still holds a weighed code point sorts after, so "a" comes before "ab". If
    // both are exhausted, the primary weights are equal and the later levels decide.
    if (i == left.size() || j == right.size()) {
      if (i != left.size()) return 1;
      if (j != right.size()) return -1;
      break;
    }
    const std::uint32_t wl = PrimaryWeight(left[i]), wr = PrimaryWeight(right[j]);
    if (wl != wr) return wl < wr ? -1 : 1;
    ++i;
    ++j;
  }

  // Case level: at the first letter whose case differs, lower case first.
  i = j = 0;
  for (;;) {
    while (i < left.size() && PrimaryWeight(left[i]) == kIgnorable) ++i;
    while (j < right.size() && PrimaryWeight(right[j]) == kIgnorable) ++j;
    // This pass runs only after a primary tie, so both sides hold the same number of weighed code
    // points and run out together.
    if (i == left.size() || j == right.size()) break;
    const bool ul = IsAsciiUpper(left[i]), ur = IsAsciiUpper(right[j]);
    // "ab" and "Ab" tie at weights 44 and 45; at the first position only the right side is upper
    // case, so this returns -1.
    if (ul != ur) return ul ? 1 : -1;
    ++i;
    ++j;
  }

  // Identical level: the code points, ignorables included.
  if (left == right) return 0;
  // The vectors compare lexicographically. For "a\x01b" against "ab", 0x01 < 'b' at index 1,
  // giving -1.
  return left < right ? -1 : 1;
}

std::vector<Flavor> MenuOrder() {
  std::vector<Flavor> order;
  // Keys are indexed by the flavor's enum value, so each flavor's value must be below
  // kFlavorCount.
  std::vector<std::string> keys(kFlavorCount);
  for (const FlavorInfo& info : Flavors()) {
    order.push_back(info.flavor);
    keys[static_cast<std::size_t>(info.flavor)] = MenuSortKey(info.flavor);
  }
  // Stable, over flavors in catalogue order: ties keep catalogue position.
  std::stable_sort(order.begin(), order.end(), [&](Flavor x, Flavor y) {
    const bool legacy_x = Info(x).legacy, legacy_y = Info(y).legacy;
    // This is true only when y is legacy and x is not, which puts non-legacy flavors first.
    if (legacy_x != legacy_y) return legacy_y;
    return CompareEnglish(keys[static_cast<std::size_t>(x)], keys[static_cast<std::size_t>(y)]) < 0;
  });
  return order;
}

}  // namespace qx::catalogue
