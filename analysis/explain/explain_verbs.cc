// Backtracking verbs, start-of-pattern settings, callouts, comments and
// errors.

#include <span>

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

// Turns parsed verb, callout, comment and error nodes into ExplainItem rows, each with a badge, an
// optional glyph, a label and the warn or unfinished flags. For a verb, a LIMIT_ setting with a
// numeric value is handled first; otherwise the label comes from kVerbs by exact name, and a
// generic "Verb (*NAME)" label is used when the name is not listed. A verb argument then rewrites
// the label for MARK and SKIP, or is appended for any other verb. Error nodes whose text is
// tree::kEndsWithBackslash become an unfinished literal row, and every other error becomes a
// warning row carrying the node's text.
struct VerbText {
  std::u16string_view name;
  std::u16string_view text;
};

// Names are matched exactly and case-sensitively. The lookup loop does not break, so if a name
// were listed twice, the later entry would win.
constexpr VerbText kVerbs[] = {
    {u"ACCEPT", u"End the match successfully right here"},
    {u"FAIL", u"Fail here and backtrack (never matches)"},
    {u"COMMIT", u"If what follows fails, the whole search fails: no later start positions are tried"},
    {u"PRUNE", u"If what follows fails, don’t backtrack past here; try the next start position"},
    {u"SKIP", u"If what follows fails, start the next try here instead of one character on"},
    {u"THEN", u"If what follows fails, backtrack to the next alternative of the enclosing group"},
    {u"MARK", u"Set a mark, for (*SKIP:name) and to report which way the match went"},
    {u"UTF", u"Setting: UTF mode (always on in Quilvex)"},
    {u"UCP", u"Setting: \\d, \\w, \\s and POSIX classes know every script (like the u flag)"},
    {u"CR", u"Setting: a line break is \\r"},
    {u"LF", u"Setting: a line break is \\n"},
    {u"CRLF", u"Setting: a line break is \\r\\n"},
    {u"ANYCRLF", u"Setting: a line break is \\r, \\n or \\r\\n"},
    {u"ANY", u"Setting: a line break is any Unicode line break"},
    {u"NUL", u"Setting: a line break is the NUL character"},
    {u"BSR_ANYCRLF", u"Setting: \\R matches only \\r, \\n or \\r\\n"},
    {u"BSR_UNICODE", u"Setting: \\R matches any Unicode line break"},
    {u"NOTEMPTY", u"Setting: an empty match doesn’t count"},
    {u"NOTEMPTY_ATSTART", u"Setting: an empty match at the start position doesn’t count"},
    {u"NO_AUTO_POSSESS", u"Setting: don’t make quantifiers possessive behind the scenes (an optimization)"},
    {u"NO_DOTSTAR_ANCHOR", u"Setting: don’t treat .* at the start as anchored (an optimization)"},
    {u"NO_JIT", u"Setting: don’t use the JIT compiler (Quilvex never does)"},
    {u"NO_START_OPT", u"Setting: turn off start-of-match optimizations"},
    {u"CASELESS_RESTRICT", u"Setting: caseless matching doesn’t mix ASCII and non-ASCII letters"},
    {u"TURKISH_CASING", u"Setting: Turkish rules for i and I in caseless matching"},
};

// Folds only A–Z and leaves every other unit as it is. Used on the part of a LIMIT_ name between
// the prefix and the "=".
std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
  }
  return lower;
}

// "LIMIT_MATCH=100000" → "Setting: limit the match to 100,000".
std::optional<std::u16string> LimitSetting(std::u16string_view name) {
  // Trace for "LIMIT_MATCH=100000": eq is 11 and the digits are "100000", so n is 100000. The name
  // part is substr(6, 5), which is "MATCH", giving "match". A name with no "=" or with an empty
  // value returns nullopt and falls through to the table lookup.
  if (!name.starts_with(u"LIMIT_")) return std::nullopt;
  const std::size_t eq = name.find(u'=');
  if (eq == std::u16string_view::npos || eq + 1 == name.size()) return std::nullopt;
  const std::u16string_view digits = name.substr(eq + 1);
  std::int64_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    // Saturates far above any limit PCRE2 accepts.
    n = n > 100'000'000'000'000 ? n : n * 10 + (c - u'0');
  }
  // The 6 is the length of "LIMIT_". With eq at 6, as in "LIMIT_=5", the name part is empty.
  return u"Setting: limit the " + LowerAscii(name.substr(6, eq - 6)) + u" to " + Digits(n, /*thousands=*/true);
}

}  // namespace

ExplainItem ExplainVerb(const PatternNode& node) {
  const std::u16string& name = node.text;
  ExplainItem item(node.start, node.end, Badge::kVerb, u"");
  // The glyph is cut to the first three characters: "ACCEPT" gives "(*ACC)", while "CR" stays
  // "(*CR)" because substr clips. The glyph is set before the limit check, so limit settings show
  // "(*LIM)".
  item.glyph = u"(*" + name.substr(0, 3) + u")";
  if (std::optional<std::u16string> limit = LimitSetting(name)) {
    item.label = std::move(*limit);
    return item;
  }
  std::u16string text = u"Verb (*" + name + u")";
  for (const VerbText& verb : kVerbs) {
    if (verb.name == name) text = std::u16string(verb.text);
  }
  // With an argument, MARK and SKIP get their own wording. Any other verb keeps its label and
  // gains a suffix: (*PRUNE:x) ends with ", setting the mark “x”". The MARK text places the raw
  // argument inside "(*SKIP:...)" and the quoted argument elsewhere.
  if (node.arg) {
    const std::u16string arg = Quote(*node.arg);
    if (name == u"MARK") {
      text = u"Set the mark " + arg + u", for (*SKIP:" + *node.arg + u") and to report which way the match went";
    } else if (name == u"SKIP") {
      text = u"If what follows fails, start the next try where the mark " + arg + u" was set";
    } else {
      text += u", setting the mark " + arg;
    }
  }
  item.label = std::move(text);
  // (*FAIL) is there to never match; the row says so in the danger colour.
  item.warn = name == u"FAIL";
  return item;
}

// Callouts share the verb badge. The glyph and label are fixed; the node's own text is not used.
ExplainItem ExplainCallout(const PatternNode& node) {
  ExplainItem item(node.start, node.end, Badge::kVerb,
                   u"Callout: calls back into the program running the pattern (Quilvex has nothing to call)");
  item.glyph = u"(?C)";
  return item;
}

// A comment with empty text is labelled just "Comment".
ExplainItem ExplainComment(const PatternNode& node) {
  return ExplainItem(node.start, node.end, Badge::kComment,
                     node.text.empty() ? u"Comment" : u"Comment: " + node.text);
}

ExplainItem ExplainError(const PatternNode& node) {
  // A pattern ending in a lone backslash is shown as an unfinished literal rather than an error,
  // and its warn flag stays false.
  if (node.text == tree::kEndsWithBackslash) {
    ExplainItem item(node.start, node.end, Badge::kLiteral, u"Unfinished escape: add a character after “\\”");
    item.glyph = u"\\…";
    item.unfinished = true;
    return item;
  }
  // For any other error, the node text is the message shown, with the danger colour.
  ExplainItem item(node.start, node.end, Badge::kError, node.text);
  item.warn = true;
  return item;
}

}  // namespace qx::explain
