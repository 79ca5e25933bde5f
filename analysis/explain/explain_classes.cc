// Bracket expressions and what goes inside them: ranges, POSIX classes,
// equivalence classes and set operators.

#include <span>

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

// Holds a class name as written between [: and :], and its description, which carries its own
// article for WithArticle and WithoutArticle to rework.
struct PosixEntry {
  std::u16string_view name;
  std::u16string_view text;
};

// Serves every flavor except Vim and Emacs. The wording leaves scripts open, because ExplainPosix
// appends " in any script" when the context calls for it.
constexpr PosixEntry kGeneralPosix[] = {
    {u"alnum", u"a letter or digit"},
    {u"alpha", u"a letter"},
    {u"ascii", u"an ASCII character"},
    {u"blank", u"a space or tab"},
    {u"cntrl", u"a control character"},
    {u"digit", u"a digit (0–9)"},
    {u"graph", u"a visible character (not a space)"},
    {u"lower", u"a lowercase letter"},
    {u"print", u"a printable character, including space"},
    {u"punct", u"a punctuation character"},
    {u"space", u"a whitespace character"},
    {u"upper", u"an uppercase letter"},
    {u"word", u"a word character (letter, digit or underscore)"},
    {u"xdigit", u"a hexadecimal digit (0–9, a–f, A–F)"},
};

// Vim's descriptions state their script reach themselves, and the table adds names of its own. It
// has no ascii or word entry, so those names fall to the generic "a character in the POSIX class"
// wording.
constexpr PosixEntry kVimPosix[] = {
    {u"alnum", u"an ASCII letter or digit"},
    {u"alpha", u"an ASCII letter"},
    {u"blank", u"a space or tab"},
    {u"cntrl", u"an ASCII control character"},
    {u"digit", u"a digit (0–9)"},
    {u"graph", u"a visible ASCII character (not a space)"},
    {u"lower", u"a lowercase letter, in any script"},
    {u"print", u"a printable character, including space ('isprint')"},
    {u"punct", u"an ASCII punctuation character"},
    {u"space", u"a whitespace character (space, tab, line feed, vertical tab, form feed or carriage return)"},
    {u"upper", u"an uppercase letter, in any script"},
    {u"xdigit", u"a hexadecimal digit (0–9, a–f, A–F)"},
    {u"return", u"a carriage return"},
    {u"tab", u"a tab"},
    {u"escape", u"an escape character"},
    {u"backspace", u"a backspace character"},
    {u"ident", u"an identifier character ('isident')"},
    {u"keyword", u"a keyword character ('iskeyword')"},
    {u"fname", u"a file name character ('isfname')"},
};

// Like Vim's, this table never gets " in any script" appended. Its descriptions already say which
// scripts or syntax decide.
constexpr PosixEntry kEmacsPosix[] = {
    {u"alnum", u"a letter or digit (of any script)"},
    {u"alpha", u"a letter (of any script)"},
    {u"ascii", u"an ASCII character"},
    {u"blank", u"a horizontal whitespace character (space, tab and their kind)"},
    {u"cntrl", u"an ASCII control character"},
    {u"digit", u"a digit (0–9)"},
    {u"graph", u"a visible character (not a space or control character)"},
    {u"lower", u"a lowercase letter (any cased letter when case is ignored)"},
    {u"multibyte", u"a character beyond ASCII"},
    {u"nonascii", u"a character beyond ASCII"},
    {u"print", u"a printable character, a space too"},
    {u"punct", u"a punctuation character (ASCII’s, and beyond ASCII anything not of word syntax)"},
    {u"space", u"a character of whitespace syntax"},
    {u"unibyte", u"an ASCII character"},
    {u"upper", u"an uppercase letter (any cased letter when case is ignored)"},
    {u"word", u"a character of word syntax"},
    {u"xdigit", u"a hexadecimal digit (0–9, a–f, A–F)"},
};

// Does a linear, exact, case-sensitive search. The returned pointer points into a static table,
// and nullptr means the table does not know the name.
const std::u16string_view* FindPosix(std::span<const PosixEntry> table, std::u16string_view name) {
  for (const PosixEntry& entry : table) {
    if (entry.name == name) return &entry.text;
  }
  return nullptr;
}

}  // namespace

// Builds one head row for the brackets, then one row per member explained with in_class set.
// Members therefore read "A letter" rather than "Match a letter".
Head ExplainClass(const PatternNode& node, const ExplainContext& context) {
  ExplainItem item(node.start, node.end, Badge::kClass, u"");
  item.glyph = node.negated ? u"[^ ]" : u"[ ]";
  if (node.negated) item.variant = Variant::kNegated;
  const Flavor f = context.flavor;
  // Vim's [\n] lists no item but still takes a line break: it is not empty.
  const bool takes_line_break = f == Flavor::kVim && node.newline;
  // With no members, [^] takes any character and [] can never match, so only [] warns. Vim's [\n]
  // has no members but takes a line break, so it skips this branch.
  if (node.children.empty() && !takes_line_break) {
    item.label = node.negated ? u"Match any single character"
                              : u"Match nothing (an empty class never matches)";
    item.warn = !node.negated;
  } else {
    item.label = node.negated ? u"Match a single character NOT in the list below"
                              : u"Match a single character from the list below";
    // In a POSIX flavor with m on, a negated list also refuses a line feed. For example, "[^a]" in
    // ERE with "m" reads "…NOT in the list below, nor a line feed".
    if (catalogue::IsPosixFlavor(f) && context.multiline && node.negated) {
      item.label += u", nor a line feed";
    }
    if (f == Flavor::kVim) {
      if (node.newline) {
        item.label += u", or a line break";
      } else if (node.negated) {
        item.label += u" (and not a line break)";
      }
    }
  }
  Head head(std::move(item));
  for (const PatternNode& child : node.children) head.AddNode(RowPath(), child, context, /*in_class=*/true);
  // An unclosed class still lists its members, followed by a row saying that the ] is missing.
  if (node.unterminated) head.AddRow(RowPath(), NotClosedRow(node, u"]"));
  return head;
}

// A range node's first two children are its ends, and a missing end quotes as an empty string.
// Both ends go to CaseTail together, so [a-z] carries a single case note.
ExplainItem ExplainRange(const PatternNode& node, const ExplainContext& context) {
  const std::u16string from = node.children.size() > 0 ? node.children[0].text : u"";
  const std::u16string to = node.children.size() > 1 ? node.children[1].text : u"";
  return ExplainItem(node.start, node.end, Badge::kLiteral,
                     u"A character in the range " + QuoteChar(from) + u" to " + QuoteChar(to) +
                         CaseTail(from + to, context.ignore_case));
}

ExplainItem ExplainPosix(const PatternNode& node, const ExplainContext& context) {
  ExplainItem item(node.start, node.end, Badge::kClass, u"");
  const Flavor f = context.flavor;
  const bool own_table = f == Flavor::kVim || f == Flavor::kEmacs;
  // Vim and Emacs always show [::], even when node.negated is set. The other flavors show [:^:]
  // for a negated class.
  item.glyph = own_table || !node.negated ? u"[::]" : u"[:^:]";
  if (node.negated) item.variant = Variant::kNegated;
  const std::u16string_view* found =
      FindPosix(f == Flavor::kVim ? std::span<const PosixEntry>(kVimPosix)
                : f == Flavor::kEmacs ? std::span<const PosixEntry>(kEmacsPosix)
                                      : std::span<const PosixEntry>(kGeneralPosix),
                node.text);
  std::u16string description = found != nullptr
                                   ? std::u16string(*found)
                                   : u"a character in the POSIX class " + Quote(node.text);
  // " in any script" goes only on general-table names that the context lets know every script, and
  // never on ascii, cntrl or xdigit. PCRE2 with u gives "A letter in any script" for alpha but
  // plain "A hexadecimal digit (0–9, a–f, A–F)" for xdigit.
  if (!own_table && found != nullptr && PosixKnowsEveryScript(context, node.text) &&
      node.text != u"ascii" && node.text != u"cntrl" && node.text != u"xdigit") {
    description += u" in any script";
  }
  // Negation moves the article. "an uppercase letter in any script" becomes "a character that is
  // not an uppercase letter in any script".
  if (node.negated) description = u"a character that is not " + WithArticle(WithoutArticle(description));
  item.label = Capitalized(std::move(description));
  return item;
}

// The quoted character is capitalised as a whole, so [=e=] reads "“e”, or a letter made from it
// with an accent (the equivalence class [=e=])".
ExplainItem ExplainEquivalence(const PatternNode& node) {
  ExplainItem item(node.start, node.end, Badge::kClass,
                   Capitalized(QuoteChar(node.text)) +
                       u", or a letter made from it with an accent (the equivalence class [=" +
                       node.text + u"=])");
  item.glyph = u"[==]";
  return item;
}

ExplainItem ExplainSetop(const PatternNode& node) {
  // Any operator text other than && and ~~ keeps "Minus", so the difference operator needs no case
  // of its own.
  std::u16string label = u"Minus";
  if (node.text == u"&&") label = u"Intersected with";
  if (node.text == u"~~") label = u"In one or the other, but not both (symmetric difference)";
  return ExplainItem(node.start, node.end, Badge::kClass, std::move(label));
}

}  // namespace qx::explain
