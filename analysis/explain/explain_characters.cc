// Characters, literals, the dot and Unicode properties.

#include <iterator>

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

// Counts as std::regex every flavor that catalogue::IsCppFlavor names. ExplainDot uses it to warn
// that such a dot reads one UTF-8 byte unless the w flag set context.wide.
bool IsStdRegex(Flavor f) { return catalogue::IsCppFlavor(f); }

// "Match …" in a sequence, the description capitalised in a class.
std::u16string Sentence(std::u16string description, bool in_class) {
  // Example: "a character that is a Unicode letter" becomes "Match a character that is a Unicode
  // letter" in a sequence and "A character that is a Unicode letter" as a class member. Every
  // description passed in therefore starts lower case with its own article.
  return in_class ? Capitalized(std::move(description)) : u"Match " + description;
}

// One property name, as written between the braces of \p{…}, and the noun that follows "a
// character that is a Unicode" in PropertyDescription.
struct Noun {
  std::u16string_view name;
  std::u16string_view noun;
};

// The search is in order and is an exact, case-sensitive match. "lu" or "letter" is not found and
// gets the generic "with the Unicode property" wording, and each long name needs its own entry
// beside the short one.
constexpr Noun kPropertyNouns[] = {
    {u"L", u"letter"},
    {u"Letter", u"letter"},
    {u"Lu", u"uppercase letter"},
    {u"Uppercase_Letter", u"uppercase letter"},
    {u"Ll", u"lowercase letter"},
    {u"Lowercase_Letter", u"lowercase letter"},
    {u"Lt", u"titlecase letter"},
    {u"Lm", u"modifier letter"},
    {u"Lo", u"letter without case"},
    {u"M", u"combining mark"},
    {u"Mark", u"combining mark"},
    {u"N", u"number"},
    {u"Number", u"number"},
    {u"Nd", u"decimal digit"},
    {u"P", u"punctuation character"},
    {u"Punctuation", u"punctuation character"},
    {u"S", u"symbol"},
    {u"Symbol", u"symbol"},
    {u"Sc", u"currency symbol"},
    {u"Z", u"separator"},
    {u"Separator", u"separator"},
    {u"Zs", u"space separator"},
    {u"C", u"control or unassigned character"},
    {u"Emoji", u"emoji"},
    {u"Emoji_Presentation", u"emoji shown as emoji by default"},
    {u"Extended_Pictographic", u"pictographic symbol"},
    {u"White_Space", u"whitespace character"},
    {u"Alphabetic", u"alphabetic character"},
    {u"ASCII", u"ASCII character"},
    {u"Any", u"character"},
    {u"L&", u"letter with case (Lu, Ll or Lt)"},
    {u"Xan", u"letter or number"},
    {u"Xps", u"POSIX space"},
    {u"Xsp", u"Perl space"},
    {u"Xwd", u"word character (letter, number or underscore)"},
    {u"Xuc", u"character that can be written as a universal character name"},
};

// Only A–Z is folded to a–z before comparing, so "SCRIPT" equals "script" but every other
// character must match exactly. Strings of different length never match.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x += u'a' - u'A';
    if (y >= u'A' && y <= u'Z') y += u'a' - u'A';
    if (x != y) return false;
  }
  return true;
}

// Returns a copy in which only a–z is raised, so "name=latin small letter a" is shown as LATIN
// SMALL LETTER A and all other characters stay as typed.
std::u16string UpperAscii(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c -= u'a' - u'A';
  }
  return upper;
}

// What a property body stands for, as "a character …".
std::u16string PropertyDescription(std::u16string_view body) {
  // A name=value body splits at its first '='. Underscores in the value become spaces, and
  // Script/sc and Script_Extensions/scx (in any ASCII case) get a word, while any other name is
  // kept as written. Example: "sc=Old_Italic" gives "a character in the Old Italic script", and
  // "Block=Basic_Latin" gives "a character in the Basic Latin Block".
  if (const std::size_t eq = body.find(u'='); eq != std::u16string_view::npos) {
    const std::u16string_view name = body.substr(0, eq);
    std::u16string value(body.substr(eq + 1));
    for (char16_t& c : value) {
      if (c == u'_') c = u' ';
    }
    std::u16string kind(name);
    if (EqualsIgnoringAsciiCase(name, u"Script") || EqualsIgnoringAsciiCase(name, u"sc")) {
      kind = u"script";
    } else if (EqualsIgnoringAsciiCase(name, u"Script_Extensions") ||
               EqualsIgnoringAsciiCase(name, u"scx")) {
      kind = u"script (extensions)";
    }
    return u"a character in the " + value + u" " + kind;
  }
  // Without '=', a table name such as "Lu" gives "a character that is a Unicode uppercase letter".
  // An unlisted name such as "Greek" falls through to "a character with the Unicode property
  // Greek".
  for (const Noun& entry : kPropertyNouns) {
    if (entry.name == body) return u"a character that is a Unicode " + std::u16string(entry.noun);
  }
  return u"a character with the Unicode property " + std::u16string(body);
}

}  // namespace

// Covers a run of several characters. CaseTail adds the case note for context.ignore_case, as in
// "Match the characters “ab” literally (case insensitive)".
ExplainItem ExplainLiteral(const PatternNode& node, const ExplainContext& context) {
  return ExplainItem(node.start, node.end, Badge::kLiteral,
                     u"Match the characters " + Quote(node.text) + u" literally" +
                         CaseTail(node.text, context.ignore_case));
}

ExplainItem ExplainChar(const PatternNode& node, const ExplainContext& context, bool in_class) {
  // Only Vim's \n outside brackets is read as the end of a line, with its own glyph. Inside a
  // class the same character falls to the ordinary wording below.
  if (context.flavor == Flavor::kVim && node.text == u"\n" && !in_class) {
    ExplainItem item(node.start, node.end, Badge::kChar,
                     u"Match the end of a line (the line break, in Quilvex’s text)");
    item.glyph = u"\\n";
    return item;
  }
  // A reader's note replaces the quoted character entirely and gets no case tail, so awk's \t
  // reads "Match the tab character".
  if (!node.note.empty()) {
    // Some readers' notes carry their own article ("the tab character" in
    // awk, "the digit 1 (ERE has no backreferences)").
    return ExplainItem(node.start, node.end, Badge::kChar, Sentence(WithArticle(node.note), in_class));
  }
  const std::u16string tail = CaseTail(node.text, context.ignore_case);
  // "a space" names the character with its own article.
  if (node.text == u" ") {
    return ExplainItem(node.start, node.end, Badge::kLiteral,
                       in_class ? u"A space" : u"Match a space literally");
  }
  // Example: "a" with ignore_case off gives "Match the character “a” literally (case sensitive)"
  // in a sequence and "The character “a” (case sensitive)" in a class.
  const std::u16string character = QuoteChar(node.text);
  return ExplainItem(node.start, node.end, Badge::kLiteral,
                     in_class ? u"The character " + character + tail
                              : u"Match the character " + character + u" literally" + tail);
}

// Vim and Swift return their own wording first. Only the other flavors reach the line-break choice
// and the byte notes at the end.
ExplainItem ExplainDot(const PatternNode& node, const ExplainContext& context) {
  ExplainItem item(node.start, node.end, Badge::kDot, u"");
  const Flavor f = context.flavor;
  if (f == Flavor::kVim) {
    if (node.newline) {
      item.glyph = u"\\_.";
      item.label = u"Match any single character, or a line break";
    } else {
      item.label = u"Match any single character (not a line break)";
    }
    return item;
  }
  // Swift always gets two parts: a base chosen by dot_all, and a note chosen by scalars on whether
  // one match is a whole grapheme or a single Unicode scalar.
  if (f == Flavor::kSwift) {
    item.label = context.dot_all ? u"Match any single character"
                                 : u"Match any single character except a line break of any kind";
    item.label += context.scalars
                      ? u" (a Unicode scalar: an accent written apart is one of its own)"
                      : u" (a whole one: é written as e and an accent is one, and so is \\r\\n)";
    return item;
  }
  if (context.dot_all) {
    item.label = u"Match any single character";
  } else {
    std::u16string_view what = u"a line feed (\\n)";
    // JavaScript always says "line breaks", and so do Java and ICU unless d set unix_lines. C++
    // ECMAScript or Rust's crlf says line feed or carriage return, and the rest keep \n. Example:
    // Java with flags "d" lands on "a line feed (\n)".
    if (f == Flavor::kJavascript || ((f == Flavor::kJava || f == Flavor::kIcu) && !context.unix_lines)) {
      what = u"line breaks";
    } else if (f == Flavor::kCppEcmascript || context.crlf) {
      what = u"a line feed or carriage return";
    }
    item.label = u"Match any single character except " + std::u16string(what);
  }
  // These notes follow either base wording, so Lua, whose dot_all MakeExplainContext always sets,
  // gets its byte note after "Match any single character".
  if (f == Flavor::kLua) {
    item.label += u" (a byte, line breaks too: a character beyond ASCII is two to four)";
  } else if (IsStdRegex(f) && !context.wide) {
    item.label += u" (a byte: a character beyond ASCII is two to four; the w flag reads whole characters)";
  }
  return item;
}

ExplainItem ExplainProperty(const PatternNode& node, const ExplainContext& context, bool in_class) {
  (void)context;
  ExplainItem item(node.start, node.end, Badge::kProperty, u"");
  item.glyph = node.negated ? u"\\P" : u"\\p";
  if (node.negated) item.variant = Variant::kNegated;
  // node.literal marks a \p{…} read without the u flag. The row then warns and quotes the text
  // rebuilt from the prefix, body and braces instead of naming a property.
  if (node.literal) {
    const std::u16string written = (node.negated ? u"\\P{" : u"\\p{") + node.text + u"}";
    item.label = u"Needs the u flag: without it this matches the text " + Quote(written) +
                 u", not a Unicode property";
    item.warn = true;
    return item;
  }
  const std::u16string_view body = node.text;
  std::u16string description;
  // At least one character must follow "name=" (the size must be above 5). The prefix matches in
  // any ASCII case, and the rest is upper-cased without going through PropertyDescription.
  if (body.size() > 5 && EqualsIgnoringAsciiCase(body.substr(0, 5), u"name=")) {
    const std::u16string name = UpperAscii(body.substr(5));
    description = node.negated ? u"any character but the character named " + name
                               : u"the character named " + name;
    item.label = Sentence(std::move(description), in_class);
    return item;
  }
  description = PropertyDescription(body);
  // The three prefixes are peeled in turn so that "not" sits before the remaining phrase. "a
  // character that is a Unicode letter" becomes "a character that is not a Unicode letter", and "a
  // character in the Greek script" becomes "a character that is not in the Greek script".
  if (node.negated) {
    std::u16string_view rest = WithoutPrefix(description, u"a character ");
    rest = WithoutPrefix(rest, u"that is ");
    rest = WithoutPrefix(rest, u"with ");
    description = u"a character that is not " + std::u16string(rest);
  }
  item.label = Sentence(std::move(description), in_class);
  return item;
}

}  // namespace qx::explain
