/*
 * Small helpers for building English phrases: quoting, choosing "a" or "an", detecting letters
 * with case, and writing numbers as digits or words. Case detection walks UTF-16 text one code
 * point at a time, joining surrogate pairs, and tests each code point against the sorted kCased
 * ranges. Article choice first checks whether the phrase already starts with a determiner, then
 * applies the vowel rule, then lets kArticleExceptions override it. Digits builds its result in
 * reverse order and flips it at the end.
 */
#include "analysis/explain/phrases.h"

#include <iterator>

#include "base/utf16.h"

namespace qx::explain {
namespace {

// The scripts whose letters have case, as ranges of code points. Coarse at
// the edges of a block (a few symbols inside these ranges count as cased),
// which only decides whether a label says "(case sensitive)".
struct Range {
  // Both bounds are inclusive.
  char32_t first, last;
};
// This table must stay in ascending order with no overlaps, because HasCase returns false as soon
// as a range starts above the code point.
constexpr Range kCased[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00B5, 0x00B5}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
    {0x00F8, 0x024F}, {0x0250, 0x02AF}, {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D},
    {0x037F, 0x037F}, {0x0386, 0x0386}, {0x0388, 0x03FF}, {0x0400, 0x0481}, {0x048A, 0x052F},
    {0x0531, 0x0556}, {0x0561, 0x0587}, {0x10A0, 0x10FF}, {0x13A0, 0x13FD}, {0x1C80, 0x1C88},
    {0x1C90, 0x1CBF}, {0x1D79, 0x1D79}, {0x1D7D, 0x1D7D}, {0x1E00, 0x1FFF}, {0x2126, 0x2126},
    {0x212A, 0x212B}, {0x2132, 0x2132}, {0x214E, 0x214E}, {0x2160, 0x2184}, {0x24B6, 0x24E9},
    {0x2C00, 0x2CE3}, {0x2CEB, 0x2CEE}, {0x2CF2, 0x2CF3}, {0x2D00, 0x2D2D}, {0xA640, 0xA66D},
    {0xA680, 0xA69B}, {0xA722, 0xA76F}, {0xA779, 0xA787}, {0xA78B, 0xA7FF}, {0xAB53, 0xAB53},
    {0xAB70, 0xABBF}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0x10400, 0x1044F}, {0x104B0, 0x104FB},
    {0x10570, 0x105BC}, {0x10C80, 0x10CF2}, {0x118A0, 0x118DF}, {0x16E40, 0x16E7F},
    {0x1E900, 0x1E943},
};

// Decodes one code point of `text` at *at and moves past it.
char32_t NextCodePoint(std::u16string_view text, std::size_t* at) {
  const char32_t c = text[*at];
  // An unpaired surrogate is returned as its own value and advances by one unit.
  if (IsHighSurrogate(c) && *at + 1 < text.size() && IsLowSurrogate(text[*at + 1])) {
    // Example: the pair D801 DC00 gives 0x10000 + (1 << 10) + 0 = 0x10400, which falls in the
    // cased range starting at 0x10400.
    const char32_t code_point = 0x10000 + ((c - 0xD800) << 10) + (text[*at + 1] - 0xDC00);
    *at += 2;
    return code_point;
  }
  *at += 1;
  return c;
}

// Words whose first letter misleads about their sound, as prefixes of the
// first word (matched ignoring ASCII case): a vowel letter sounding as a
// consonant, or a silent h. Every noun the readers and the tables here hand
// to WithArticle is covered by the letter rule or by this table.
struct ArticleException {
  std::u16string_view prefix;
  std::u16string_view article;
};
// Prefixes are compared against the start of the whole noun, and the first match wins. They must
// be written in lower case, because only the text side is folded.
constexpr ArticleException kArticleExceptions[] = {
    {u"uni", u"a"},  {u"usu", u"a"},  {u"use", u"a"},     {u"utf", u"a"},    {u"u+", u"a"},
    {u"one", u"a"},  {u"once", u"a"}, {u"euro", u"a"},    {u"hour", u"an"},  {u"honest", u"an"},
    {u"heir", u"an"},
};

// Determiners a phrase may already begin with.
constexpr std::u16string_view kDeterminers[] = {u"a", u"an", u"the", u"any", u"one", u"no", u"every", u"each"};

// Only A–Z is folded; non-ASCII units are returned unchanged.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::u16string WithArticle(std::u16string_view noun) {
  // The first word runs up to the first space, or is the whole noun when there is no space.
  const std::u16string_view first = noun.substr(0, noun.find(u' '));
  for (std::u16string_view determiner : kDeterminers) {
    // A determiner counts only when more text follows it. So "any character" is returned as it is,
    // but the lone noun "a" gets the vowel rule and becomes "an a".
    if (first.size() == determiner.size() && StartsWithIgnoringCase(first, determiner) &&
        first.size() < noun.size()) {
      return std::u16string(noun);
    }
  }
  std::u16string_view article = u"a";
  // The vowel rule looks only at an ASCII first letter. An empty noun yields "a ".
  if (!noun.empty() && std::u16string_view(u"aeiou").find(LowerAscii(noun[0])) != std::u16string_view::npos) {
    article = u"an";
  }
  for (const ArticleException& exception : kArticleExceptions) {
    if (StartsWithIgnoringCase(noun, exception.prefix)) {
      article = exception.article;
      break;
    }
  }
  return std::u16string(article) + u" " + std::u16string(noun);
}

// Matches only the lower-case forms, so "An x" is returned unchanged.
std::u16string_view WithoutArticle(std::u16string_view phrase) {
  if (phrase.starts_with(u"an ")) return phrase.substr(3);
  if (phrase.starts_with(u"a ")) return phrase.substr(2);
  return phrase;
}

std::u16string Quote(std::u16string_view text) {
  return u"“" + std::u16string(text) + u"”";
}

std::u16string QuoteChar(std::u16string_view character) {
  // Only a text that is exactly one space is reworded.
  if (character == u" ") return u"a space";
  return Quote(character);
}

// Example: 0xD7 passes every range up to 0xD6, then is below 0xD8, so the early exit returns
// false.
bool HasCase(char32_t code_point) {
  for (const Range& range : kCased) {
    if (code_point < range.first) return false;
    if (code_point <= range.last) return true;
  }
  return false;
}

bool HasCasedLetter(std::u16string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (HasCase(NextCodePoint(text, &at))) return true;
  }
  return false;
}

std::u16string CaseTail(std::u16string_view text, bool ignore_case) {
  // Empty text, or text without any cased letter, gives an empty tail.
  if (!HasCasedLetter(text)) return u"";
  return ignore_case ? u" (case insensitive)" : u" (case sensitive)";
}

std::u16string Digits(std::int64_t n, bool thousands) {
  const bool negative = n < 0;
  // Negating after the conversion to unsigned keeps INT64_MIN from overflowing.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::u16string reversed;
  int count = 0;
  do {
    // Trace for 100000 with thousands: the digits are pushed as 0,0,0 then ",", then 0,0,1, giving
    // "000,001", which reverses to "100,000". The do-while makes 0 give "0".
    if (thousands && count > 0 && count % 3 == 0) reversed.push_back(u',');
    reversed.push_back(static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
    ++count;
  } while (magnitude != 0);
  // The minus sign is pushed last so that it comes first after the reversal.
  if (negative) reversed.push_back(u'-');
  return std::u16string(reversed.rbegin(), reversed.rend());
}

std::u16string CountText(std::int64_t n) {
  constexpr std::u16string_view kWords[] = {u"zero", u"one", u"two",   u"three", u"four", u"five",
                                            u"six",  u"seven", u"eight", u"nine", u"ten"};
  // Negative numbers and numbers above ten fall back to Digits without grouping, so 1000 gives
  // "1000".
  if (n >= 0 && n < static_cast<std::int64_t>(std::size(kWords))) return std::u16string(kWords[n]);
  return Digits(n);
}

std::u16string Capitalized(std::u16string phrase) {
  if (!phrase.empty() && phrase[0] >= u'a' && phrase[0] <= u'z') phrase[0] -= u'a' - u'A';
  return phrase;
}

std::u16string Uncapitalized(std::u16string phrase) {
  if (!phrase.empty() && phrase[0] >= u'A' && phrase[0] <= u'Z') phrase[0] += u'a' - u'A';
  return phrase;
}

// Strips the prefix at most once.
std::u16string_view WithoutPrefix(std::u16string_view text, std::u16string_view prefix) {
  return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

}  // namespace qx::explain
