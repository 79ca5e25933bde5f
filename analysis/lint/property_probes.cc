// What the Unicode properties JavaScript names say about the probe
// characters. Only the probes matter, so a few facts per probe stand in for
// Unicode's tables: its General_Category, its Script and its
// Script_Extensions.

#include <array>
#include <string_view>

#include "analysis/lint/char_test.h"

namespace qx::lint {
namespace {

// arabic_digit is set only for U+0663 in FactsOf.
struct ProbeFacts {
  std::u16string_view category;  // General_Category, two letters
  std::u16string_view script;    // Script, short name
  bool arabic_digit = false;     // Script_Extensions Arab, Thaa, Yezi
};

// Ranges are checked first, then the listed code points. Anything else falls to Po and Zyyy, so
// these facts are only right for the probe characters.
ProbeFacts FactsOf(char32_t c) {
  if (c >= U'A' && c <= U'Z') return {u"Lu", u"Latn"};
  if (c >= U'a' && c <= U'z') return {u"Ll", u"Latn"};
  if (c >= U'0' && c <= U'9') return {u"Nd", u"Zyyy"};
  switch (c) {
    case U' ': return {u"Zs", u"Zyyy"};
    case U'$': return {u"Sc", u"Zyyy"};
    case U'(':
    case U'[':
    case U'{': return {u"Ps", u"Zyyy"};
    case U')':
    case U']':
    case U'}': return {u"Pe", u"Zyyy"};
    case U'+':
    case U'<':
    case U'=':
    case U'>':
    case U'|':
    case U'~': return {u"Sm", u"Zyyy"};
    case U'-': return {u"Pd", u"Zyyy"};
    case U'^':
    case U'`': return {u"Sk", u"Zyyy"};
    case U'_': return {u"Pc", u"Zyyy"};
    // Tab, line feed and carriage return.
    case 0x09:
    case 0x0A:
    case 0x0D: return {u"Cc", u"Zyyy"};
    case 0xE9:
    case 0xDF: return {u"Ll", u"Latn"};
    case 0xC9: return {u"Lu", u"Latn"};
    case 0x3A9: return {u"Lu", u"Grek"};
    case 0x663: return {u"Nd", u"Arab", true};
    case 0xA0: return {u"Zs", u"Zyyy"};
    default: return {u"Po", u"Zyyy"};  // the rest of ASCII's punctuation
  }
}

struct Alias {
  std::u16string_view long_name;
  std::u16string_view short_name;
};

// Each row maps a long name or alias to its short value. Some short values appear twice (M, Nd, P,
// Cc) so that each alias has a row.
constexpr Alias kCategories[] = {
    {u"Letter", u"L"},          {u"Cased_Letter", u"LC"},        {u"Uppercase_Letter", u"Lu"},
    {u"Lowercase_Letter", u"Ll"}, {u"Titlecase_Letter", u"Lt"},   {u"Modifier_Letter", u"Lm"},
    {u"Other_Letter", u"Lo"},   {u"Mark", u"M"},                 {u"Combining_Mark", u"M"},
    {u"Nonspacing_Mark", u"Mn"}, {u"Spacing_Mark", u"Mc"},        {u"Enclosing_Mark", u"Me"},
    {u"Number", u"N"},          {u"Decimal_Number", u"Nd"},      {u"digit", u"Nd"},
    {u"Letter_Number", u"Nl"},  {u"Other_Number", u"No"},        {u"Punctuation", u"P"},
    {u"punct", u"P"},           {u"Connector_Punctuation", u"Pc"}, {u"Dash_Punctuation", u"Pd"},
    {u"Open_Punctuation", u"Ps"}, {u"Close_Punctuation", u"Pe"},  {u"Initial_Punctuation", u"Pi"},
    {u"Final_Punctuation", u"Pf"}, {u"Other_Punctuation", u"Po"}, {u"Symbol", u"S"},
    {u"Math_Symbol", u"Sm"},    {u"Currency_Symbol", u"Sc"},     {u"Modifier_Symbol", u"Sk"},
    {u"Other_Symbol", u"So"},   {u"Separator", u"Z"},            {u"Space_Separator", u"Zs"},
    {u"Line_Separator", u"Zl"}, {u"Paragraph_Separator", u"Zp"}, {u"Other", u"C"},
    {u"Control", u"Cc"},        {u"cntrl", u"Cc"},               {u"Format", u"Cf"},
    {u"Surrogate", u"Cs"},      {u"Private_Use", u"Co"},         {u"Unassigned", u"Cn"},
};

// Inherited and Coptic each have two rows. A name takes its first row, so "Inherited" gives Zinh,
// while "Qaai" matches only the second row and gives Qaai.
constexpr Alias kScripts[] = {
    {u"Latin", u"Latn"},      {u"Greek", u"Grek"},      {u"Arabic", u"Arab"},     {u"Common", u"Zyyy"},
    {u"Inherited", u"Zinh"},  {u"Inherited", u"Qaai"},  {u"Thaana", u"Thaa"},     {u"Yezidi", u"Yezi"},
    {u"Cyrillic", u"Cyrl"},   {u"Han", u"Hani"},        {u"Hebrew", u"Hebr"},     {u"Hiragana", u"Hira"},
    {u"Katakana", u"Kana"},   {u"Devanagari", u"Deva"}, {u"Thai", u"Thai"},       {u"Armenian", u"Armn"},
    {u"Georgian", u"Geor"},   {u"Hangul", u"Hang"},     {u"Coptic", u"Copt"},     {u"Coptic", u"Qaac"},
    {u"Bengali", u"Beng"},    {u"Tamil", u"Taml"},      {u"Ethiopic", u"Ethi"},   {u"Khmer", u"Khmr"},
    {u"Tibetan", u"Tibt"},    {u"Mongolian", u"Mong"},  {u"Syriac", u"Syrc"},     {u"Gujarati", u"Gujr"},
    {u"Gurmukhi", u"Guru"},   {u"Kannada", u"Knda"},    {u"Malayalam", u"Mlym"},  {u"Telugu", u"Telu"},
    {u"Sinhala", u"Sinh"},    {u"Lao", u"Laoo"},        {u"Myanmar", u"Mymr"},    {u"Cherokee", u"Cher"},
    {u"Runic", u"Runr"},      {u"Ogham", u"Ogam"},      {u"Braille", u"Brai"},    {u"Gothic", u"Goth"},
};

// A linear, exact, case-sensitive search against either column that returns the short column.
// "Letter" and "L" both give "L"; an unknown name gives nullopt.
template <std::size_t N>
std::optional<std::u16string_view> ShortName(const Alias (&table)[N], std::u16string_view name) {
  for (const Alias& alias : table) {
    if (name == alias.long_name || name == alias.short_name) return alias.short_name;
  }
  return std::nullopt;
}

// Bit k of the set is the predicate's answer for probe k, so bits line up with Probes().
template <typename Pred>
ProbeSet ProbesWhere(Pred pred) {
  ProbeSet set;
  const std::span<const char32_t, kProbeCount> probes = Probes();
  for (std::size_t k = 0; k < kProbeCount; ++k) set[k] = pred(probes[k], FactsOf(probes[k]));
  return set;
}

ProbeSet InCategory(std::u16string_view category) {
  return ProbesWhere([&](char32_t, const ProbeFacts& facts) {
    // LC is the union of Lu, Ll and Lt.
    if (category == u"LC") return facts.category == u"Lu" || facts.category == u"Ll" || facts.category == u"Lt";
    // A one-letter category matches by first letter, e.g. "P" takes Ps, Pe, Pd, Pc and Po. A
    // two-letter one must match exactly.
    if (category.size() == 1) return facts.category[0] == category[0];
    return facts.category == category;
  });
}

ProbeSet InScript(std::u16string_view script, bool extensions) {
  return ProbesWhere([&](char32_t, const ProbeFacts& facts) {
    // Under Script_Extensions the Arabic digit belongs to Arab, Thaa and Yezi; under Script it
    // belongs only to Arab.
    if (extensions && facts.arabic_digit) return script == u"Arab" || script == u"Thaa" || script == u"Yezi";
    return facts.script == script;
  });
}

// Only Lu and Ll, since no probe fact has another letter category.
bool IsLetter(const ProbeFacts& facts) { return facts.category == u"Lu" || facts.category == u"Ll"; }

std::optional<ProbeSet> Binary(std::u16string_view name) {
  const auto is = [&](std::u16string_view long_name, std::u16string_view short_name) {
    return name == long_name || name == short_name;
  };
  // Every probe counts as assigned here, so both names set every bit.
  if (name == u"Any" || name == u"Assigned") return ProbeSet().set();
  if (name == u"ASCII") return ProbesWhere([](char32_t c, const ProbeFacts&) { return c < 0x80; });
  // Among the probes, Alphabetic, ID_Start, XID_Start and Cased all come down to the letters.
  if (is(u"Alphabetic", u"Alpha") || is(u"ID_Start", u"IDS") || is(u"XID_Start", u"XIDS") || name == u"Cased") {
    return ProbesWhere([](char32_t, const ProbeFacts& f) { return IsLetter(f); });
  }
  if (is(u"ID_Continue", u"IDC") || is(u"XID_Continue", u"XIDC")) {
    // ID_Continue adds decimal digits and the underscore (Pc) to the letters.
    return ProbesWhere([](char32_t, const ProbeFacts& f) { return IsLetter(f) || f.category == u"Nd" || f.category == u"Pc"; });
  }
  if (is(u"White_Space", u"space")) {
    return ProbesWhere([](char32_t c, const ProbeFacts&) {
      return c == U' ' || c == 0x09 || c == 0x0A || c == 0x0D || c == 0xA0;
    });
  }
  if (is(u"Uppercase", u"Upper")) return InCategory(u"Lu");
  if (is(u"Lowercase", u"Lower")) return InCategory(u"Ll");
  if (is(u"ASCII_Hex_Digit", u"AHex") || is(u"Hex_Digit", u"Hex")) {
    return ProbesWhere([](char32_t c, const ProbeFacts&) {
      return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
    });
  }
  // Any other name is unknown and gives nullopt.
  return std::nullopt;
}

}  // namespace

std::optional<ProbeSet> PropertyProbes(std::u16string_view body) {
  // The body splits at the first '=', so a value may itself contain '='.
  const std::size_t equals = body.find(u'=');
  if (equals == std::u16string_view::npos) {
    // Without '=', category names are tried first, then binary properties: "L" is a category and
    // "ASCII" is binary.
    if (std::optional<std::u16string_view> category = ShortName(kCategories, body)) return InCategory(*category);
    return Binary(body);
  }
  const std::u16string_view name = body.substr(0, equals);
  const std::u16string_view value = body.substr(equals + 1);
  // Only General_Category, Script, Script_Extensions and their short names are accepted on the
  // left. For example "sc=Greek" gives Grek, which selects the probes whose script is Grek.
  if (name == u"General_Category" || name == u"gc") {
    if (std::optional<std::u16string_view> category = ShortName(kCategories, value)) return InCategory(*category);
    return std::nullopt;
  }
  const bool script = name == u"Script" || name == u"sc";
  const bool extensions = name == u"Script_Extensions" || name == u"scx";
  if (!script && !extensions) return std::nullopt;
  if (std::optional<std::u16string_view> short_name = ShortName(kScripts, value)) {
    // `extensions` tells InScript whether the Script_Extensions facts apply.
    return InScript(*short_name, extensions);
  }
  return std::nullopt;
}

}  // namespace qx::lint
