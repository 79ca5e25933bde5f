// Character classes, class escapes (\d, \w, \s and their kin), Unicode
// properties and POSIX classes, for non-POSIX and POSIX targets.

#include <array>

#include "analysis/convert/family_internal.h"
#include "base/utf16.h"

namespace qx::convert::internal {

namespace {

using tree::NodeType;

// Pairs a POSIX class name with its ASCII members, spelled as class body text that may use escapes
// such as \t and \x0B.
struct NamedSet {
  std::u16string_view name;
  std::u16string_view ascii;  // as class contents
};

// Searched front to back by AsciiSet. The "word" entry is \w itself, so its meaning follows the
// target's \w. "punct" is four ranges: ! to /, : to @, [ to ` and { to ~.
constexpr std::array<NamedSet, 14> kPosixAscii = {{
    {u"alpha", u"a-zA-Z"},
    {u"digit", u"0-9"},
    {u"alnum", u"a-zA-Z0-9"},
    {u"upper", u"A-Z"},
    {u"lower", u"a-z"},
    {u"space", u"\\t\\n\\x0B\\f\\r "},
    {u"blank", u" \\t"},
    {u"punct", u"!-\\/:-@\\[-`{-~"},
    {u"xdigit", u"0-9A-Fa-f"},
    {u"word", u"\\w"},
    {u"cntrl", u"\\x00-\\x1F\\x7F"},
    {u"print", u" -~"},
    {u"graph", u"!-~"},
    {u"ascii", u"\\x00-\\x7F"},
}};

// The ASCII contents of a POSIX class as a POSIX bracket expression can
// hold them (no escapes there); empty where that takes more than ranges.
std::u16string_view PosixBracketAscii(std::u16string_view name) {
  // Only names whose ASCII members are plain ranges appear here. space, blank, punct, cntrl and
  // the rest contain characters that need escapes, so they fall through to the empty result.
  if (name == u"alpha") return u"a-zA-Z";
  if (name == u"digit") return u"0-9";
  if (name == u"alnum") return u"a-zA-Z0-9";
  if (name == u"upper") return u"A-Z";
  if (name == u"lower") return u"a-z";
  if (name == u"xdigit") return u"0-9A-Fa-f";
  // The underscore is spelled out because a bracket expression can't hold \w.
  if (name == u"word") return u"a-zA-Z0-9_";
  // An empty view tells WritePosixClassItem to keep [:name:] as it is.
  return {};
}

// POSIX classes that musl fills from its own tables of every script, which
// no Unicode property of the other flavors matches exactly.
bool MuslTableClass(std::u16string_view name) {
  // digit, xdigit, space, blank, cntrl, word and ascii are not listed. Callers use the result only
  // to decide whether to add a note.
  return name == u"alpha" || name == u"alnum" || name == u"upper" || name == u"lower" || name == u"punct" ||
         name == u"print" || name == u"graph";
}

// Returns an empty view for an unknown name, which WritePosixItem turns into keeping the item as
// written.
std::u16string_view AsciiSet(std::u16string_view name) {
  for (const NamedSet& set : kPosixAscii) {
    if (set.name == name) return set.ascii;
  }
  return {};
}

// Exact, case-sensitive match. Both spellings of cased letter, LC and L&, count as categories.
bool IsCategory(std::u16string_view name) {
  static constexpr std::u16string_view kCategories[] = {
      u"L",  u"Lu", u"Ll", u"Lt", u"Lm", u"Lo", u"M",  u"Mn", u"Mc", u"Me", u"N",  u"Nd", u"Nl",
      u"No", u"P",  u"Pc", u"Pd", u"Ps", u"Pe", u"Pi", u"Pf", u"Po", u"S",  u"Sm", u"Sc", u"Sk",
      u"So", u"Z",  u"Zs", u"Zl", u"Zp", u"C",  u"Cc", u"Cf", u"Cs", u"Co", u"Cn", u"LC", u"L&"};
  for (std::u16string_view category : kCategories) {
    if (category == name) return true;
  }
  return false;
}

// Names that JavaScript's \p{…} takes bare. The JavaScript branch of WriteProperty prefixes any
// other non-category name that has no '=' with Script=.
bool IsJavascriptBinary(std::u16string_view name) {
  static constexpr std::u16string_view kBinary[] = {
      u"Any", u"ASCII", u"Assigned", u"Alphabetic", u"Lowercase", u"Uppercase", u"White_Space", u"Emoji",
      u"Emoji_Presentation", u"Emoji_Modifier", u"Emoji_Modifier_Base", u"Emoji_Component",
      u"Extended_Pictographic", u"Math", u"Dash", u"Hex_Digit", u"ASCII_Hex_Digit", u"Ideographic", u"Diacritic",
      u"Noncharacter_Code_Point", u"Default_Ignorable_Code_Point"};
  for (std::u16string_view binary : kBinary) {
    if (binary == name) return true;
  }
  return false;
}

// Only the listed long names are shortened, so "Lowercase_Letter" becomes "Ll". Other names come
// back unchanged, for example "Greek", or "Titlecase_Letter", which has no entry.
std::u16string ShortCategory(std::u16string name) {
  static constexpr std::pair<std::u16string_view, std::u16string_view> kLong[] = {
      {u"Letter", u"L"},      {u"Uppercase_Letter", u"Lu"}, {u"Lowercase_Letter", u"Ll"},
      {u"Mark", u"M"},        {u"Number", u"N"},            {u"Decimal_Number", u"Nd"},
      {u"Punctuation", u"P"}, {u"Symbol", u"S"},            {u"Separator", u"Z"},
      {u"Other", u"C"}};
  for (const auto& [long_name, short_name] : kLong) {
    if (name == long_name) return std::u16string(short_name);
  }
  return name;
}

// Case folding covers ASCII only: adding 32 moves A–Z onto a–z, and other code units must match
// exactly. "SCRIPT=Greek" starts with "script=", while a prefix longer than the text never
// matches.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = text[i];
    char16_t b = prefix[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The ASCII contents of \d, \w, \s (lower-case letter).
std::u16string_view AsciiContents(char16_t letter) {
  switch (letter) {
    case u'd': return u"0-9";
    case u'w': return u"0-9A-Za-z_";
    default: return u"\\t\\n\\x0B\\f\\r ";
  }
}

// ASCII only. WriteShorthand relies on it to tell \D from \d through IsUpper and to share one
// lowered letter between the two.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

// The code points written for \h. kVertical serves \v and is also the single-character alternative
// of the \R expansion.
constexpr char32_t kHorizontal[] = {0x09, 0x20, 0xA0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002, 0x2003,
                                    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x202F,
                                    0x205F, 0x3000};
constexpr char32_t kVertical[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029};

}  // namespace

// letter is 0 unless the node's text is one code unit, so longer shorthands fail every letter test
// and end at KeepAsWritten. An upper-case letter means the negated form: \D, \W, \S, \H, \V. A
// POSIX target is handled first. \d, \w and \s then go through numbered cases in order, where the
// first case that matches returns. Other letters are either copied when the target reads them the
// same or expanded by hand.
void FamilyConverter::WriteShorthand(const PatternNode& node, std::u16string& out, bool in_class) {
  const std::u16string label = L();
  const std::u16string_view written = SourceOf(node);
  const char16_t letter = node.text.size() == 1 ? node.text[0] : 0;
  const char16_t lower = Lower(letter);
  const bool negated = IsUpper(letter);
  const bool basic = lower == u'd' || lower == u'w' || lower == u's';

  if (to_posix_) {
    if (basic) {
      // Under scoped_ascii_, \w becomes explicit ASCII ranges instead of [:alnum:]_. Inside a
      // class the contents are written bare, and outside they get their own brackets.
      std::u16string contents = lower == u'd'   ? u"[:digit:]"
                                : lower == u's' ? u"[:space:]"
                                : scoped_ascii_ ? u"A-Za-z0-9_"
                                                : u"[:alnum:]_";
      if (in_class) {
        // A bracket expression has no negated item, so \D inside [...] can't be expressed and is
        // kept with a note.
        if (negated) {
          KeepAsWritten(node, out);
          Note(u"A negated \\" + std::u16string(1, letter) + u" inside a class can’t be written in " + label);
          return;
        }
        out += contents;
        return;
      }
      // Outside a class the bracket carries the negation, so \S becomes [^[:space:]].
      out += (negated ? u"[^" : u"[") + contents + u"]";
      return;
    }
    // \N outside a class becomes '.', which the note marks as different. Inside a class it falls
    // to the "has no" note below.
    if (letter == u'N' && !in_class) {
      out += u".";
      Note(label + u" can’t say “not a line feed” whatever m says (a bracket expression can’t hold \\n)",
           NoteSeverity::kDiffers);
      return;
    }
    KeepAsWritten(node, out);
    Note(label + u" has no \\" + std::u16string(1, letter));
    return;
  }

  if (basic) {
    // 1. POSIX's negated classes skip line breaks under m.
    if (from_posix_ && multiline_ && !in_class && negated) {
      if (letter == u'D') {
        out += to_unicode_ ? u"[^0-9\\n]" : u"[^\\d\\n]";
      } else {
        out += letter == u'W' ? u"[^\\w\\n]" : u"[^\\s\\n]";
        if (ScriptsDiffer()) {
          Note(u"\\d, \\w and \\s match only ASCII in " + (from_unicode_ ? label : SourceLabel()) +
                   u", but any script in " + (from_unicode_ ? SourceLabel() : label),
               NoteSeverity::kDiffers);
        }
      }
      return;
    }
    // 2. POSIX digits are ASCII.
    if (from_posix_ && lower == u'd' && to_unicode_) {
      out += in_class ? (negated ? std::u16string(written) : std::u16string(u"0-9"))
                      : std::u16string(negated ? u"[^0-9]" : u"[0-9]");
      return;
    }
    // 3. The source's ASCII scope ((?-u:…) or (?a:…)).
    if (rust_ascii_depth_ > 0 && to_ == Flavor::kRust && from_ != Flavor::kRust && !in_class && !negated) {
      out += u"(?-u:\\" + std::u16string(1, letter) + u")";
      return;
    }
    // Otherwise an ASCII scope is written as explicit ranges. Outside a class \W becomes
    // [^0-9A-Za-z_]. A negated form inside a class has nothing to hold it, so it is kept and
    // noted.
    if (rust_ascii_depth_ > 0 && (to_unicode_ || (to_ == Flavor::kRust && from_ != Flavor::kRust))) {
      const std::u16string contents(AsciiContents(lower));
      if (in_class) {
        if (negated) {
          KeepAsWritten(node, out);
          Note(u"A negated ASCII \\" + std::u16string(1, letter) + u" inside a class can’t be written in " + label,
               NoteSeverity::kDiffers);
          return;
        }
        out += contents;
        return;
      }
      out += (negated ? u"[^" : u"[") + contents + u"]";
      return;
    }
    // 4, 5. Scoped ASCII.
    if (scoped_ascii_ && to_ == Flavor::kRust) {
      const std::u16string_view name = lower == u'd' ? u"digit" : lower == u'w' ? u"word" : u"space";
      if (in_class) {
        out += u"[:" + std::u16string(negated ? u"^" : u"") + std::u16string(name) + u":]";
        return;
      }
      if (negated) {
        out += u"[^" + std::u16string(lower == u'd' ? u"0-9" : lower == u'w' ? u"0-9A-Za-z_" : u"\\t\\n\\x0B\\f\\r ") +
               u"]";
      } else {
        out += u"(?-u:\\" + std::u16string(1, letter) + u")";
      }
      return;
    }
    // \s is left out here and reaches the "as written" case.
    if (scoped_ascii_ && to_ == Flavor::kPython && lower != u's') {
      // Python 3.11 lets \D and \W in (?a:…) know every script all the same.
      // Case is held off for \W: with i, [^A-Za-z] would refuse the Kelvin
      // sign and the long s.
      if (!in_class && negated) {
        // Only \W gets (?-i:…); \D's set has no letters for case folding to widen.
        const bool hold_case = ignore_case_ && lower == u'w';
        out += (hold_case ? u"(?-i:[^" : u"[^") + std::u16string(AsciiContents(lower)) + (hold_case ? u"])" : u"]");
        return;
      }
      if (!in_class) {
        out += u"(?a:\\" + std::u16string(1, letter) + u")";
        return;
      }
      if (negated) {
        // A negated form inside a class keeps its source text, since there is no ASCII spelling to
        // put inside [...].
        out += written;
        Note(u"In a class, \\" + std::u16string(1, letter) + u" matches beyond ASCII in Python with i",
             NoteSeverity::kDiffers);
        return;
      }
      out += AsciiContents(lower);
      return;
    }
    // 6. As written.
    if (ScriptsDiffer()) {
      Note(u"\\d, \\w and \\s match only ASCII in " + (from_unicode_ ? label : SourceLabel()) +
               u", but any script in " + (from_unicode_ ? SourceLabel() : label),
           NoteSeverity::kDiffers);
    }
    out += u"\\" + std::u16string(1, letter);
    return;
  }

  // Reached only for shorthands other than d, w and s. A form the target reads the same is copied.
  // For PCRE2's \R a note is still added, since the copy can still backtrack differently.
  if (ReadsBackSame(node, written, in_class)) {
    out += written;
    if (letter == u'R' && from_ == Flavor::kPcre2) {
      Note(u"PCRE2’s \\R never gives back what it matched, so it can match differently", NoteSeverity::kDiffers);
    }
    return;
  }
  // negate only chooses the opening bracket. Inside a class the code points are appended bare, so
  // a negated set can't be written there, which is why negated \H and \V break out below.
  auto write_set = [&](const char32_t* begin, const char32_t* end, bool negate) {
    if (!in_class) out += negate ? u"[^" : u"[";
    for (const char32_t* c = begin; c != end; ++c) WriteCodePoint(*c, out, true);
    if (!in_class) out += u"]";
  };
  switch (letter) {
    case u'h':
    case u'H':
    case u'v':
    case u'V': {
      const bool horizontal = lower == u'h';
      // Negated \H or \V inside a class falls to KeepAsWritten and the note at the end.
      if (in_class && negated) break;
      if (horizontal) {
        write_set(std::begin(kHorizontal), std::end(kHorizontal), negated);
      } else {
        write_set(std::begin(kVertical), std::end(kVertical), negated);
      }
      return;
    }
    case u'R':
      if (in_class) break;
      if (from_ == Flavor::kPcre2) {
        Note(u"PCRE2’s \\R never gives back what it matched, so it can match differently", NoteSeverity::kDiffers);
      }
      // \r\n is tried before the single characters so the pair matches as one unit. Python gets an
      // atomic group, so \r\n is not given back to match \r alone.
      out += to_ == Flavor::kPython ? u"(?>\\r\\n|" : u"(?:\\r\\n|";
      write_set(std::begin(kVertical), std::end(kVertical), false);
      out += u")";
      return;
    case u'N':
      if (in_class) break;
      // Expanded only outside a class. Inside one, [^\n] can't nest, so \N is kept and noted.
      out += u"[^\\n]";
      return;
    default:
      break;
  }
  KeepAsWritten(node, out);
  // The note names the written text without its backslash, or node.text when the written form is a
  // single code unit.
  Note(label + u" has no \\" + std::u16string(written.size() > 1 ? written.substr(1) : std::u16string_view(node.text)));
}

// The name is first normalised: Script= and sc= prefixes are stripped, Java's prefixes are
// stripped without regard to case, and long category names are shortened. The normalised name then
// goes to a POSIX mapping, to a per-target branch, or to the generic \p/\P writer. negated comes
// from the node, not from the letter case of \P.
void FamilyConverter::WriteProperty(const PatternNode& node, std::u16string& out, bool in_class) {
  const std::u16string label = L();
  const std::u16string_view written = SourceOf(node);
  std::u16string name = node.text;
  // Outside Java only the exact spelling "Script=" is stripped here; StartsWithNoCase alone would
  // also accept "SCRIPT=".
  if (StartsWithNoCase(name, u"Script=") && name.substr(0, 7) == u"Script=") name.erase(0, 7);
  if (name.substr(0, 3) == u"sc=") name.erase(0, 3);
  // Java's prefixes ignore case, so "isGreek" and "IsGreek" both leave "Greek", and "IsLu" leaves
  // "Lu".
  if (from_ == Flavor::kJava) {
    if (StartsWithNoCase(name, u"script=")) {
      name.erase(0, 7);
    } else if (StartsWithNoCase(name, u"sc=")) {
      name.erase(0, 3);
    } else if (StartsWithNoCase(name, u"Is")) {
      name.erase(0, 2);
    }
  }
  // For example "\p{Letter}" becomes "L" and "\p{Script=Greek}" becomes "Greek".
  name = ShortCategory(std::move(name));
  const bool negated = node.negated;
  // Writes \P{…} or \p{…} around whatever spelling the branch has settled on.
  auto emit = [&](std::u16string_view body) {
    out += negated ? u"\\P{" : u"\\p{";
    out += body;
    out += u"}";
  };

  // Only L, Lu, Ll, P and Nd have a POSIX class to map to. Every other property is kept with a
  // note.
  if (to_posix_) {
    std::u16string_view posix;
    if (name == u"L") posix = u"alpha";
    if (name == u"Lu") posix = u"upper";
    if (name == u"Ll") posix = u"lower";
    if (name == u"P") posix = u"punct";
    if (name == u"Nd") posix = u"digit";
    if (posix.empty()) {
      KeepAsWritten(node, out);
      Note(label + u" has no Unicode properties like \\p{" + node.text + u"}");
      return;
    }
    if (name == u"Nd") {
      Note(u"POSIX’s [:digit:] is only 0–9, \\p{Nd} every script’s digits", NoteSeverity::kDiffers);
    }
    const std::u16string item = u"[:" + std::u16string(posix) + u":]";
    // As with shorthands, a negated property inside a bracket expression has no form, so \P{L} in
    // [...] is kept.
    if (in_class) {
      if (negated) {
        KeepAsWritten(node, out);
        Note(label + u" has no Unicode properties like \\p{" + node.text + u"}");
        return;
      }
      out += item;
      return;
    }
    out += (negated ? u"[^" : u"[") + item + u"]";
    return;
  }

  // The test is on node.text, not the stripped name, so a .NET block like IsGreek is copied with a
  // note rather than turned into a script.
  if (from_ == Flavor::kDotnet && node.text.substr(0, 2) == u"Is") {
    out += written;
    Note(u".NET’s \\p{" + node.text + u"} is a Unicode block, not a script; " + label + u" reads it differently",
         NoteSeverity::kDiffers);
    return;
  }
  switch (to_) {
    case Flavor::kPython:
      out += written;
      Note(u"Python’s re has no \\p{…} (the third-party regex module has)");
      return;
    case Flavor::kJavascript:
      // Records that the output uses \p{…} syntax.
      wrote_unicode_syntax_ = true;
      if (name == u"L&") name = u"LC";
      // "Lu" stays \p{Lu}, "Emoji" stays bare, a name already holding '=' is kept, and "Greek"
      // becomes \p{Script=Greek}.
      if (IsCategory(name) || IsJavascriptBinary(name) || name.find(u'=') != std::u16string::npos) {
        emit(name);
      } else {
        emit(u"Script=" + name);
      }
      return;
    case Flavor::kDotnet:
      // .NET has neither LC nor L&, so both are written as L before the category test.
      if (name == u"L&" || name == u"LC") name = u"L";
      if (IsCategory(name)) {
        emit(name);
        return;
      }
      out += written;
      Note(u".NET’s \\p{…} knows categories like Lu and blocks like IsGreek, not " + name +
           u"; a block isn’t quite a script");
      return;
    case Flavor::kJava:
      if (name == u"LC") name = u"L&";
      // Java takes scripts with an Is prefix, so "Greek" becomes \p{IsGreek} while "Lu" stays
      // \p{Lu}.
      emit(IsCategory(name) ? name : u"Is" + name);
      return;
    default:
      break;
  }
  // For the remaining targets, cased letter is spelled LC for Rust and L& for the others.
  if (to_ == Flavor::kRust) {
    if (name == u"L&") name = u"LC";
  } else if (name == u"LC") {
    name = u"L&";
  }
  // The property is still written after the note.
  if (InGoFamily(to_) && name.find(u'=') != std::u16string::npos) {
    Note(label + u" knows only categories and scripts in \\p{…}, not " + name);
  }
  emit(name);
}

// A POSIX class item [:name:] for a non-POSIX target, or a POSIX target's.
void FamilyConverter::WritePosixItem(const PatternNode& node, std::u16string& out, bool only_item) {
  const std::u16string label = L();
  std::u16string name = node.text;
  if (!name.empty() && name[0] == u'^') name.erase(0, 1);
  const bool from_knows = from_posix_ || (from_ == Flavor::kPcre2 && FromFlag('u'));
  if (KeepsPosixClasses(to_)) {
    const bool to_knows = to_posix_ || (to_ == Flavor::kPcre2 && ToFlag('u'));
    // A POSIX source going to PCRE2 with u. digit and xdigit are written as their ASCII ranges,
    // but only when not negated, since a negated item has no range form here.
    if (from_posix_ && to_knows && !to_posix_) {
      // musl's digits are ASCII; PCRE2's with u are every script's.
      if ((name == u"digit" || name == u"xdigit") && !node.negated) {
        out += AsciiSet(name);
        return;
      }
      if (MuslTableClass(name)) {
        Note(u"POSIX (musl)’s [:" + name + u":] follows its own table of every script’s characters; " + label +
                 u" has no class that matches it exactly",
             NoteSeverity::kDiffers);
      }
    }
    // A note is added only when source and target disagree on whether these classes cover every
    // script.
    if (from_knows != to_knows) {
      if (to_knows) {
        Note(u"POSIX classes like [:alpha:] know every script in " + label + u", only ASCII in " + SourceLabel(),
             NoteSeverity::kDiffers);
      } else {
        Note(u"POSIX classes like [:alpha:] know only ASCII in " + label, NoteSeverity::kDiffers);
      }
    }
    // The source text is copied, including any [:^name:] form.
    out += SourceOf(node);
    return;
  }
  // [:^alpha:] among other items has no equivalent without POSIX classes. Alone in its class,
  // WriteClass negates the class instead.
  if (node.negated && !only_item) {
    KeepAsWritten(node, out);
    Note(u"A negated POSIX class like [:^alpha:] can only be converted on its own in a class");
    return;
  }
  // From a POSIX source, alpha, upper, lower and alnum become Unicode properties, and space
  // becomes \s. Every other name falls through to the ASCII table.
  if (from_posix_ && to_ != Flavor::kPython) {
    std::u16string_view mapped;
    if (name == u"alpha") mapped = u"\\p{L}";
    if (name == u"upper") mapped = u"\\p{Lu}";
    if (name == u"lower") mapped = u"\\p{Ll}";
    if (name == u"alnum") mapped = u"\\p{L}\\p{Nd}";
    if (name == u"space") mapped = u"\\s";
    if (!mapped.empty()) {
      if (MuslTableClass(name)) {
        Note(u"POSIX (musl)’s [:" + name + u":] follows its own table of every script’s characters; " + label +
                 u" has no class that matches it exactly",
             NoteSeverity::kDiffers);
      }
      // mapped[1] is 'p' for the \p forms and 's' for \s, so only the property forms set the flag.
      if (mapped[1] == u'p') wrote_unicode_syntax_ = true;
      out += mapped;
      return;
    }
  }
  // Python gets no property mapping, so these script-wide classes shrink to ASCII and are noted.
  if (from_posix_ && to_ == Flavor::kPython &&
      (name == u"alpha" || name == u"upper" || name == u"lower" || name == u"alnum" || name == u"punct" ||
       name == u"print" || name == u"graph")) {
    Note(u"POSIX’s [:" + name + u":] knows every script; here it becomes ASCII", NoteSeverity::kDiffers);
  }
  if (from_ == Flavor::kPcre2 && FromFlag('u')) {
    Note(u"POSIX classes become ASCII ranges, which don’t know other scripts", NoteSeverity::kDiffers);
  }
  // An unknown name yields an empty set and is kept as written. For a lone negated item,
  // WriteClass has already put the negation on the surrounding bracket.
  const std::u16string_view ascii = AsciiSet(name);
  if (ascii.empty()) {
    KeepAsWritten(node, out);
    return;
  }
  out += ascii;
}

// Writes a class for a target that doesn't keep POSIX bracket rules. Unterminated, empty and lone
// negated POSIX classes are settled first. The other items go through write_item, in one of three
// layouts: JavaScript operands, .NET subtraction, or a plain item list. depth is only passed one
// level deeper for nested classes.
void FamilyConverter::WriteClass(const PatternNode& node, std::u16string& out, int depth) {
  const std::u16string label = L();
  if (node.unterminated) {
    KeepAsWritten(node, out);
    Note(u"Not converted: an unclosed class");
    return;
  }
  if (node.children.empty() && to_ != Flavor::kJavascript) {
    // JavaScript's [] matches nothing and [^] anything; elsewhere [] would
    // open a class holding ].
    out += node.negated ? u"[\\s\\S]" : u"[^\\s\\S]";
    return;
  }
  // The negation moves onto the class: [[:^alpha:]] becomes [^a-zA-Z] and [^[:^alpha:]] becomes
  // [a-zA-Z].
  if (node.children.size() == 1 && node.children[0].type == NodeType::kPosix && node.children[0].negated &&
      !KeepsPosixClasses(to_)) {
    out += node.negated ? u"[" : u"[^";
    WritePosixItem(node.children[0], out, true);
    out += u"]";
    return;
  }
  bool has_setop = false;
  bool has_nested = false;
  for (const PatternNode& item : node.children) {
    has_setop = has_setop || item.type == NodeType::kSetop;
    has_nested = has_nested || item.type == NodeType::kClass;
  }
  // For .NET, a negated class is wrapped when has_boundary_ is set, as (?:[^…]|[^\s\S]). The added
  // alternative can never match.
  const bool wrap_for_dotnet = to_ == Flavor::kDotnet && node.negated && has_boundary_;
  if (wrap_for_dotnet) out += u"(?:";
  out += node.negated ? u"[^" : u"[";

  auto write_item = [&](const PatternNode& item) {
    switch (item.type) {
      case NodeType::kChar:
        WriteCharNode(item, out, true);
        return;
      case NodeType::kRange:
        if (item.children.size() == 2) {
          WriteCharNode(item.children[0], out, true);
          out += u"-";
          WriteCharNode(item.children[1], out, true);
        } else {
          KeepAsWritten(item, out);
        }
        return;
      case NodeType::kShorthand:
        WriteShorthand(item, out, true);
        return;
      case NodeType::kProperty:
        WriteProperty(item, out, true);
        return;
      case NodeType::kPosix:
        WritePosixItem(item, out, false);
        return;
      // Each code point of the equivalence class is written as a literal member after a note. A
      // surrogate pair is joined first: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      case NodeType::kEquivalence: {
        Note(label + u" has no equivalence classes like [[=e=]]");
        std::size_t i = 0;
        while (i < item.text.size()) {
          const std::size_t before = out.size();
          char32_t c = item.text[i];
          if (IsHighSurrogate(c) && i + 1 < item.text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (item.text[i + 1] - 0xDC00);
            ++i;
          }
          ++i;
          WriteCodePoint(c, out, true);
          (void)before;
        }
        return;
      }
      case NodeType::kError:
        KeepAsWritten(item, out);
        Note(u"Not converted: " + item.text);
        return;
      case NodeType::kClass:
        // Only these five targets accept a nested class. Elsewhere it is kept with a note.
        if (to_ == Flavor::kRust || to_ == Flavor::kJava || to_ == Flavor::kIcu || to_ == Flavor::kDotnet ||
            to_ == Flavor::kJavascript) {
          if (to_ == Flavor::kJavascript) wrote_setop_ = true;
          WriteClass(item, out, depth + 1);
        } else {
          KeepAsWritten(item, out);
          Note(label + u" has no classes within classes");
        }
        return;
      case NodeType::kSetop: {
        const std::u16string_view op = item.text;
        // Symmetric difference is written only for Rust.
        if (op == u"~~" && to_ != Flavor::kRust) {
          KeepAsWritten(item, out);
          Note(label + u" has no symmetric difference (~~) in classes");
          return;
        }
        if (to_ == Flavor::kRust || to_ == Flavor::kJavascript) {
          if (to_ == Flavor::kJavascript) wrote_setop_ = true;
          out += op;
          return;
        }
        // Java and ICU get only intersection; their other operators fall to the "has no" note
        // below.
        if ((to_ == Flavor::kJava || to_ == Flavor::kIcu) && op == u"&&") {
          out += op;
          return;
        }
        // Reached only from a .NET source; other sources going to .NET take the subtraction layout
        // below.
        if (to_ == Flavor::kDotnet && op == u"--") {
          out += u"-";
          return;
        }
        KeepAsWritten(item, out);
        Note(op == u"&&" ? label + u" has no class intersection (&&)" : label + u" has no class subtraction");
        return;
      }
      default:
        KeepAsWritten(item, out);
        return;
    }
  };

  if (to_ == Flavor::kJavascript && has_setop) {
    // Each operand its own nested class, as the v flag wants.
    wrote_setop_ = true;
    // The items are split at each operator, so n operators give n + 1 operands. A single non-range
    // item is written bare and anything else is bracketed. For example [a-z&&[^aeiou]] becomes
    // [[a-z]&&[^aeiou]].
    std::vector<std::vector<const PatternNode*>> operands(1);
    std::vector<std::u16string> ops;
    for (const PatternNode& item : node.children) {
      if (item.type == NodeType::kSetop) {
        ops.push_back(item.text);
        operands.emplace_back();
      } else {
        operands.back().push_back(&item);
      }
    }
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (i > 0) out += ops[i - 1];
      const auto& operand = operands[i];
      const bool bare = operand.size() == 1 && operand[0]->type != NodeType::kRange;
      if (!bare) out += u"[";
      for (const PatternNode* item : operand) write_item(*item);
      if (!bare) out += u"]";
    }
  } else if (to_ == Flavor::kDotnet && has_setop && from_ != Flavor::kDotnet) {
    // The first -- opens -[. A nested class right after it has its members spliced in, keeping ^
    // when negated. Everything after that lands inside the subtracted part, which is closed at the
    // end. So [a-z--[aeiou]] becomes [a-z-[aeiou]].
    bool subtracting = false;
    for (const PatternNode& item : node.children) {
      if (!subtracting && item.type == NodeType::kSetop && item.text == u"--") {
        subtracting = true;
        out += u"-[";
        continue;
      }
      if (subtracting && item.type == NodeType::kClass) {
        if (item.negated) out += u"^";
        for (const PatternNode& inner : item.children) write_item(inner);
        continue;
      }
      write_item(item);
    }
    if (subtracting) out += u"]";
  } else {
    for (const PatternNode& item : node.children) {
      // [:x:], [.x.] and [=x=] at a class's start read as POSIX syntax in
      // several targets.
      if (&item == &node.children.front() && item.type == NodeType::kChar && item.text.size() == 1 &&
          (item.text[0] == u':' || item.text[0] == u'.' || item.text[0] == u'=') && to_ != Flavor::kJavascript) {
        out += u'\\';
        out += item.text[0];
        continue;
      }
      write_item(item);
    }
  }
  // This matches WriteShorthand's first case: a POSIX source's negated class does not take a line
  // feed under m.
  if (from_posix_ && node.negated && multiline_) out += u"\\n";
  out += u"]";
  if (wrap_for_dotnet) out += u"|[^\\s\\S])";
  (void)has_nested;
}

// A POSIX class inside a bracket expression for a POSIX target. Where the
// source's classes know only ASCII, the ASCII ranges are written: musl's
// [:alpha:] and its kin take every script.
void FamilyConverter::WritePosixClassItem(std::u16string_view name, std::u16string& out) {
  const bool from_knows = from_posix_ || (from_ == Flavor::kPcre2 && FromFlag('u'));
  const std::u16string_view ascii = PosixBracketAscii(name);
  if (!from_knows && !ascii.empty()) {
    out += ascii;
    return;
  }
  if (!from_knows && name != u"cntrl" && name != u"blank" && name != u"ascii") {
    Note(u"POSIX classes like [:alpha:] know every script in " + L() + u", only ASCII in " + SourceLabel(),
         NoteSeverity::kDiffers);
  }
  out += u"[:" + std::u16string(name) + u":]";
}

// A bracket expression has no escapes, so ], -, ^ and [ are set aside while the other items are
// collected. They are then placed where they read literally: ] first, [ after the items, ^ after
// that, and - last.
void FamilyConverter::WritePosixClass(const PatternNode& node, std::u16string& out) {
  const std::u16string label = L();
  if (node.unterminated) {
    KeepAsWritten(node, out);
    Note(u"Not converted: an unclosed class");
    return;
  }
  if (node.children.empty()) {
    KeepAsWritten(node, out);
    Note(label + u" has no empty classes like [] and [^]");
    return;
  }
  // POSIX has no [:^name:]; alone in a class it is the other class negated.
  if (node.children.size() == 1 && node.children[0].type == NodeType::kPosix && node.children[0].negated) {
    std::u16string name = node.children[0].text;
    if (!name.empty() && name[0] == u'^') name.erase(0, 1);
    out += node.negated ? u"[" : u"[^";
    WritePosixClassItem(name, out);
    out += u"]";
    return;
  }
  // A class holding only ^ would print as [^], an opening negation, so it becomes \^.
  if (!node.negated && node.children.size() == 1 && node.children[0].type == NodeType::kChar &&
      node.children[0].text == u"^") {
    out += u"\\^";
    return;
  }
  bool close_bracket = false;
  bool dash = false;
  bool caret = false;
  bool open_bracket = false;  // last, where no . = : can follow it
  std::u16string items;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const PatternNode& item = node.children[i];
    switch (item.type) {
      case NodeType::kChar:
        if (item.text == u"]") {
          close_bracket = true;
        } else if (item.text == u"-") {
          dash = true;
        } else if (item.text == u"^" && items.empty()) {
          caret = true;
        } else if (item.text == u"[") {
          open_bracket = true;
        } else {
          WriteCharNode(item, items, true);
        }
        break;
      case NodeType::kRange:
        if (item.children.size() == 2) {
          // Each end of a range uses its first code unit, with '?' standing in for an empty end.
          WriteCodePoint(item.children[0].text.empty() ? u'?' : item.children[0].text[0], items, true);
          items += u"-";
          WriteCodePoint(item.children[1].text.empty() ? u'?' : item.children[1].text[0], items, true);
        } else {
          items += SourceOf(item);
        }
        break;
      case NodeType::kShorthand:
        WriteShorthand(item, items, true);
        break;
      case NodeType::kProperty:
        WriteProperty(item, items, true);
        break;
      case NodeType::kPosix:
        // Only a non-negated item is passed to WritePosixClassItem. A negated one is copied and
        // noted.
        if (item.negated) {
          items += SourceOf(item);
        } else {
          WritePosixClassItem(item.text, items);
        }
        if (item.negated) Note(u"A negated POSIX class like [:^alpha:] can only be converted on its own in a class");
        break;
      case NodeType::kEquivalence:
        Note(label + u" has no equivalence classes like [[=e=]]");
        items += item.text;
        break;
      case NodeType::kClass:
        items += SourceOf(item);
        Note(label + u" has no classes within classes");
        break;
      case NodeType::kSetop:
        items += SourceOf(item);
        Note(label + u" has no class operations like && and --");
        break;
      case NodeType::kError:
        items += SourceOf(item);
        Note(u"Not converted: " + item.text);
        break;
      default:
        items += SourceOf(item);
        break;
    }
  }
  // [ goes after the other items so that no ., = or : can follow it and start a collating or class
  // item.
  if (open_bracket) items += u"[";
  out += node.negated ? u"[^" : u"[";
  // Right after the opening bracket, ] is a literal member.
  if (close_bracket) out += u"]";
  out += items;
  // With ^ as the only member, [^] would read as a negation. Placing the dash first gives [-^]. A
  // negated class gives [^^], where the second ^ is literal.
  if (caret && items.empty() && !close_bracket) {
    // A ^ alone after the bracket would negate it; after a dash it cannot.
    if (dash) out += u"-";
    out += u"^]";
    return;
  }
  // For example ^, - and a give [a^-]: the caret is no longer first and the dash is last.
  if (caret) out += u"^";
  if (dash) out += u"-";
  out += u"]";
}

}  // namespace qx::convert::internal
