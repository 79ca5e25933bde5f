// Shorthand classes: \d and its kin, Lua's %a, Vim's \i and \_s, Emacs's \w,
// \sC and \cC. What they match differs from flavor to flavor, so each family
// has its own table.

#include <span>

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

// A shorthand's letter and its sentence. The sentence has no "Match" in front; the callers add
// that or capitalize it.
struct Entry {
  char16_t letter;
  std::u16string_view text;
};
using Table = std::span<const Entry>;

// The fallback table for most flavors, and for any letter a flavor's own table lacks.
constexpr Entry kBasic[] = {
    {u'd', u"a digit (0–9)"},
    {u'D', u"a character that is not a digit (0–9)"},
    {u'w', u"a word character (a–z, A–Z, 0–9 or underscore)"},
    {u'W', u"a character that is not a word character"},
    {u's', u"a whitespace character (space, tab, line break or other Unicode space)"},
    {u'S', u"a character that is not whitespace"},
};

// The basic table with these in front: a lookup finds them first.
constexpr Entry kPcre[] = {
    {u's', u"a whitespace character (space, tab, line feed, carriage return, form feed or vertical tab)"},
    {u'h', u"a horizontal whitespace character (space, tab, no-break space and other Unicode spaces)"},
    {u'H', u"a character that is not horizontal whitespace"},
    {u'v', u"a vertical whitespace character (line feed, carriage return, form feed, vertical tab, U+0085, U+2028, U+2029)"},
    {u'V', u"a character that is not vertical whitespace"},
    {u'R', u"a line break: \\r\\n, or one \\n, \\r or other vertical whitespace character"},
    {u'X', u"one user-perceived character (an extended grapheme cluster, such as é written as e plus an accent, or an emoji with modifiers)"},
    {u'N', u"any character except a line feed, whatever the s flag says"},
    {u'C', u"a single UTF-16 code unit (half an emoji, for one; rarely what you want)"},
};

// Put in front of the other tables when `ShorthandKnowsEveryScript` holds, so its \d, \w and \s
// win.
constexpr Entry kUnicode[] = {
    {u'd', u"a decimal digit in any script"},
    {u'D', u"a character that is not a decimal digit in any script"},
    {u'w', u"a letter, digit or underscore in any script"},
    {u'W', u"a character that is not a letter, digit or underscore in any script"},
    {u's', u"a whitespace character, including Unicode spaces"},
    {u'S', u"a character that is not whitespace"},
};

// Only w, s and S differ here; every other letter falls through to kBasic.
constexpr Entry kVbscript[] = {
    {u'w', u"a word character (a–z, A–Z, 0–9, underscore, or İ)"},
    {u's', u"a whitespace character (space, tab, line feed, vertical tab, form feed or carriage return: ASCII’s only)"},
    {u'S', u"a character that is not ASCII whitespace"},
};

// The only table for both POSIX flavors. A letter it lacks gets no description and ends with the
// generic "a character of the class" sentence.
constexpr Entry kPosix[] = {
    {u'd', u"a digit, 0 to 9"},
    {u'D', u"a character that is not a digit 0 to 9"},
    {u'w', u"a letter or digit in any script, or an underscore"},
    {u'W', u"a character that is not a letter, digit or underscore"},
    {u's', u"a whitespace character"},
    {u'S', u"a character that is not whitespace"},
};

// Its h is a hexadecimal digit. Because kRuby is searched before kPcre, PCRE's
// horizontal-whitespace h never reaches Ruby.
constexpr Entry kRuby[] = {
    {u'd', u"a digit (0–9; (?u) for every script’s)"},
    {u'D', u"a character that is not a digit (0–9)"},
    {u'w', u"a word character (a–z, A–Z, 0–9 or underscore; (?u) for every script’s)"},
    {u'W', u"a character that is not a word character"},
    {u's', u"a whitespace character (space, tab, line feed, vertical tab, form feed or carriage return)"},
    {u'S', u"a character that is not whitespace"},
    {u'h', u"a hexadecimal digit (0–9, a–f, A–F)"},
    {u'H', u"a character that is not a hexadecimal digit"},
};

// Only lowercase letters are listed. `LuaDescription` builds the uppercase negations from them.
constexpr Entry kLua[] = {
    {u'a', u"an ASCII letter (a byte: a–z, A–Z)"},
    {u'c', u"a control character (a byte: 0–31 or 127)"},
    {u'd', u"a digit (0–9)"},
    {u'g', u"a printable character other than space (a byte: ASCII’s ! to ~)"},
    {u'l', u"a lowercase ASCII letter (a–z)"},
    {u'p', u"an ASCII punctuation character"},
    {u's', u"a whitespace character (space, tab, line feed, vertical tab, form feed or carriage return)"},
    {u'u', u"an uppercase ASCII letter (A–Z)"},
    {u'w', u"an ASCII letter or digit (a–z, A–Z, 0–9; no underscore)"},
    {u'x', u"a hexadecimal digit (0–9, a–f, A–F)"},
};

// Vim's sole table, with no fallback. Its K, I, F and P rows are "but not a digit" forms, not
// negations.
constexpr Entry kVim[] = {
    {u's', u"a space or a tab"},
    {u'S', u"a character that is not a space or a tab"},
    {u'd', u"a digit (0–9)"},
    {u'D', u"a character that is not a digit"},
    {u'w', u"a word character (a–z, A–Z, 0–9 or underscore; ASCII only)"},
    {u'W', u"a character that is not a word character"},
    {u'a', u"a letter (a–z, A–Z; ASCII only)"},
    {u'A', u"a character that is not a letter"},
    {u'l', u"a lowercase letter (a–z)"},
    {u'L', u"a character that is not a lowercase letter"},
    {u'u', u"an uppercase letter (A–Z)"},
    {u'U', u"a character that is not an uppercase letter"},
    {u'x', u"a hexadecimal digit (0–9, a–f, A–F)"},
    {u'X', u"a character that is not a hexadecimal digit"},
    {u'o', u"an octal digit (0–7)"},
    {u'O', u"a character that is not an octal digit"},
    {u'h', u"a character that can start a word (a–z, A–Z or underscore)"},
    {u'H', u"a character that cannot start a word"},
    {u'i', u"an identifier character ('isident': letters, digits, underscore, and é and the other Latin-1 letters)"},
    {u'I', u"an identifier character, but not a digit"},
    {u'k', u"a keyword character ('iskeyword': letters, digits and underscore, é and its kind, and every script’s letters)"},
    {u'K', u"a keyword character, but not a digit"},
    {u'f', u"a file name character ('isfname')"},
    {u'F', u"a file name character, but not a digit"},
    {u'p', u"a printable character ('isprint')"},
    {u'P', u"a printable character, but not a digit"},
};

// The \s sentences for Go, Rust and Python differ in the characters they list, so each flavor
// keeps its own.
constexpr std::u16string_view kGoSpace =
    u"a whitespace character (space, tab, line feed, carriage return or form feed)";
constexpr std::u16string_view kRustSpace =
    u"a whitespace character (space, tab, line feed, vertical tab, form feed or carriage return)";
constexpr std::u16string_view kPythonSpace =
    u"a whitespace character (space, tab, line feed, carriage return, form feed or vertical tab)";

// A linear scan. It returns a pointer into the constexpr table, or null when the letter is absent.
const std::u16string_view* Find(Table table, char16_t letter) {
  for (const Entry& entry : table) {
    if (entry.letter == letter) return &entry.text;
  }
  return nullptr;
}

// The first of the tables that has the letter.
std::optional<std::u16string> Lookup(std::initializer_list<Table> tables, char16_t letter) {
  // The list order is the precedence. With {kPcre, kBasic}, 's' gets PCRE's sentence and 'd' gets
  // the basic one.
  for (Table table : tables) {
    if (const std::u16string_view* text = Find(table, letter)) return std::u16string(*text);
  }
  return std::nullopt;
}

// ASCII only; no other uppercase letter counts.
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

// An uppercase letter reuses its lowercase sentence behind "a byte that is not". The " (a byte: "
// note, which is ten code units, is cut to " (" so "byte" is not said twice. So 'A' becomes "a
// byte that is not an ASCII letter (a–z, A–Z)". An uppercase letter whose lowercase is not listed
// gets no description.
std::optional<std::u16string> LuaDescription(char16_t letter) {
  if (!IsUpper(letter)) return Lookup({kLua}, letter);
  std::optional<std::u16string> lower = Lookup({kLua}, static_cast<char16_t>(letter + (u'a' - u'A')));
  if (!lower) return std::nullopt;
  std::u16string text = u"a byte that is not " + *lower;
  if (const std::size_t at = text.find(u" (a byte: "); at != std::u16string::npos) {
    text.replace(at, 10, u" (");
  }
  return text;
}

// The description of a shorthand's letter in the context's flavor. A letter
// a flavor's own table lacks falls back to the wider tables, so a reader that
// knows more letters than these tables still gets a sentence.
std::optional<std::u16string> Description(char16_t letter, const ExplainContext& context) {
  // Computed for every flavor but read only by the Ruby, Rust, Python and PCRE-family branches.
  const bool unicode = ShorthandKnowsEveryScript(context, letter);
  switch (context.flavor) {
    case Flavor::kVim: return Lookup({kVim}, letter);
    case Flavor::kRuby:
      // (?u) gives \d, \w and \s every script's characters; Ruby's own
      // table says how to get there.
      if (unicode) return Lookup({kUnicode, kRuby, kPcre, kBasic}, letter);
      return Lookup({kRuby, kPcre, kBasic}, letter);
    case Flavor::kLua: return LuaDescription(letter);
    case Flavor::kGo:
    case Flavor::kRe2:
      // Go and RE2 replace only the \s sentence; every other letter comes from kBasic.
      if (letter == u's') return std::u16string(kGoSpace);
      return Lookup({kBasic}, letter);
    case Flavor::kVbscript: return Lookup({kVbscript, kBasic}, letter);
    case Flavor::kPosixEre:
    case Flavor::kPosixBre: return Lookup({kPosix}, letter);
    case Flavor::kRust:
      if (unicode) return Lookup({kUnicode, kBasic}, letter);
      if (letter == u's') return std::u16string(kRustSpace);
      return Lookup({kBasic}, letter);
    case Flavor::kPython:
      if (unicode) return Lookup({kUnicode, kBasic}, letter);
      if (letter == u's') return std::u16string(kPythonSpace);
      return Lookup({kBasic}, letter);
    case Flavor::kPcre2:
    case Flavor::kDotnet:
    case Flavor::kJava:
    case Flavor::kIcu:
    case Flavor::kPerl:
    case Flavor::kSwift:
      if (unicode) return Lookup({kUnicode, kPcre, kBasic}, letter);
      return Lookup({kPcre, kBasic}, letter);
    // Other flavors search kBasic first, so its \s sentence is kept. Letters only kPcre has, such
    // as h or R, are still found there.
    default: return Lookup({kBasic, kPcre}, letter);
  }
}

// Which letters get the negated mark. Lua marks every uppercase letter; Vim and the rest mark only
// their listed letters. Uppercase letters such as R, X, N and C are therefore not marked in the
// other flavors.
bool NegatedLetter(char16_t letter, Flavor flavor) {
  std::u16string_view negated = u"DWSHV";
  if (flavor == Flavor::kVim) negated = u"SDWALUXOH";
  if (flavor == Flavor::kLua) return IsUpper(letter);
  return negated.find(letter) != std::u16string_view::npos;
}

// One code character of an Emacs \s or \c argument, with the name used in the sentence.
struct SyntaxClass {
  char16_t code;
  std::u16string_view name;
};
// Both '-' and ' ' name whitespace, so \s- and "\s " read alike.
constexpr SyntaxClass kSyntaxClasses[] = {
    {u'-', u"whitespace"},
    {u' ', u"whitespace"},
    {u'w', u"word"},
    {u'_', u"symbol (word characters and _ - + * / and the like, as the syntax table has them)"},
    {u'.', u"punctuation"},
    {u'(', u"open parenthesis"},
    {u')', u"close parenthesis"},
    {u'"', u"string quote"},
    {u'\\', u"escape"},
    {u'/', u"character quote"},
    {u'$', u"paired delimiter"},
    {u'\'', u"expression prefix"},
    {u'<', u"comment start"},
    {u'>', u"comment end"},
    {u'!', u"generic comment"},
    {u'|', u"generic string"},
    {u'@', u"inherit"},
};

// The Emacs category codes that \c and \C accept; a code not listed makes the row an error.
constexpr SyntaxClass kCategories[] = {
    {u'0', u"consonant"},       {u'1', u"base vowel"},       {u'2', u"upper diacritic"},
    {u'3', u"lower diacritic"}, {u'4', u"combining tone"},   {u'5', u"symbol"},
    {u'6', u"digit"},           {u'7', u"vowel diacritic"},  {u'8', u"vowel-signs"},
    {u'9', u"semivowel lower"}, {u' ', u"space for indent"}, {u'.', u"Base"},
    {u'<', u"Not at eol"},      {u'>', u"Not at bol"},       {u'A', u"2-byte alnum"},
    {u'C', u"2-byte han"},      {u'G', u"2-byte Greek"},     {u'H', u"2-byte Hiragana"},
    {u'I', u"Indian Glyphs"},   {u'K', u"2-byte Katakana"},  {u'L', u"Strong L2R"},
    {u'N', u"2-byte Korean"},   {u'R', u"Strong R2L"},       {u'Y', u"2-byte Cyrillic"},
    {u'^', u"Combining"},       {u'a', u"ASCII"},            {u'b', u"Arabic"},
    {u'c', u"Chinese"},         {u'e', u"Ethiopic"},         {u'g', u"Greek"},
    {u'h', u"Korean"},          {u'i', u"Indian"},           {u'j', u"Japanese"},
    {u'k', u"Katakana"},        {u'l', u"Latin"},            {u'o', u"Lao"},
    {u'q', u"Tibetan"},         {u'r', u"Roman"},            {u't', u"Thai"},
    {u'v', u"Viet"},            {u'w', u"Hebrew"},           {u'y', u"Cyrillic"},
    {u'|', u"line breakable"},
};

// Only a one-unit argument can match. An empty or longer argument gives null, which the caller
// turns into an error row.
const SyntaxClass* FindCode(std::span<const SyntaxClass> table, std::u16string_view arg) {
  if (arg.size() != 1) return nullptr;
  for (const SyntaxClass& entry : table) {
    if (entry.code == arg[0]) return &entry;
  }
  return nullptr;
}

// Shared by \w and, with its article swapped, by \W.
constexpr std::u16string_view kEmacsWord =
    u"a word character, by the syntax table (letters and digits of every script, é, Ω and 漢 too; "
    u"not _, which is a symbol character)";

// Emacs shorthands may carry a one-character argument, which is appended to the glyph, so \s-
// shows "\s-". An uppercase letter marks negation, both for the variant and for the sentence.
ExplainItem EmacsShorthand(const PatternNode& node, const ExplainContext& context, bool in_class) {
  const char16_t letter = node.text.empty() ? u'\0' : node.text[0];
  const std::u16string arg = node.arg.value_or(u"");
  ExplainItem item(node.start, node.end, Badge::kShorthand, u"");
  item.glyph = u"\\" + node.text + arg;
  if (IsUpper(letter)) item.variant = Variant::kNegated;
  const bool negated = IsUpper(letter);
  std::optional<std::u16string> description;
  // Turns this same item into a warning row and clears the negated mark. It moves the item out, so
  // nothing may touch `item` after a call.
  const auto error = [&](std::u16string label) {
    item.badge = Badge::kError;
    item.variant = Variant::kNone;
    item.label = std::move(label);
    item.warn = true;
    return std::move(item);
  };
  switch (letter) {
    case u'w': description = std::u16string(kEmacsWord); break;
    case u'W':
      // The article of the word sentence is stripped and then added again, so the phrase after
      // "not" still begins with "a".
      description = u"a character that is not " + WithArticle(WithoutArticle(kEmacsWord));
      break;
    case u's':
    case u'S': {
      const SyntaxClass* found = FindCode(kSyntaxClasses, arg);
      if (found == nullptr) {
        return error(u"There is no syntax class " + Quote(arg) + u", so this matches nothing");
      }
      // For example, \S- gives "a character not of whitespace syntax".
      description = u"a character " + std::u16string(negated ? u"not of " : u"of ") +
                    std::u16string(found->name) + u" syntax";
      break;
    }
    case u'c':
    case u'C': {
      const SyntaxClass* found = FindCode(kCategories, arg);
      if (found == nullptr) {
        return error(u"There is no category " + Quote(arg) + u", so this matches nothing");
      }
      description = u"a character " + std::u16string(negated ? u"not in" : u"in") +
                    u" Emacs’s category " + Quote(found->name);
      break;
    }
    default:
      // Any other letter goes through the general lookup under the Emacs flavor, which lands in
      // its default branch.
      description = Description(letter, context);
      break;
  }
  if (!description) description = u"a character of the class \\" + node.text;
  // Inside a class the row is a bare capitalized noun phrase, as in "A digit (0–9)" for [\d];
  // outside a class, "Match" is put in front.
  item.label = in_class ? Capitalized(std::move(*description)) : u"Match " + *description;
  return item;
}

}  // namespace

// Emacs has its own path because of its argument-taking shorthands; every other flavor shares the
// lookup below.
ExplainItem ExplainShorthand(const PatternNode& node, const ExplainContext& context, bool in_class) {
  if (context.flavor == Flavor::kEmacs) return EmacsShorthand(node, context, in_class);
  // A text that is not exactly one unit becomes '\0', which no table lists. It ends with the
  // generic sentence built from the glyph.
  const char16_t letter = node.text.size() == 1 ? node.text[0] : u'\0';
  ExplainItem item(node.start, node.end, Badge::kShorthand, u"");
  const bool lua = context.flavor == Flavor::kLua;
  const bool vim_newline = context.flavor == Flavor::kVim && node.newline;
  // The glyph keeps the flavor's spelling: % for Lua (%a), \_ for Vim's line-break form (\_s), and
  // a backslash otherwise.
  item.glyph = (lua ? u"%" : vim_newline ? u"\\_" : u"\\") + node.text;
  if (NegatedLetter(letter, context.flavor)) item.variant = Variant::kNegated;
  std::optional<std::u16string> description = Description(letter, context);
  // A letter no table knows still gets a truthful sentence.
  if (!description) description = u"a character of the class " + item.glyph.value();
  // Vim's \_ form also matches a line break, so that is added after whichever sentence was found.
  if (vim_newline) *description += u", or a line break";
  item.label = in_class ? Capitalized(std::move(*description)) : u"Match " + *description;
  return item;
}

}  // namespace qx::explain
