// References to groups: backreferences, subroutine calls, and Lua's balanced
// match, which refers to its own two characters.

#include <algorithm>

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"
#include "base/utf16.h"

namespace qx::explain {
namespace {

// A named reference is matched by name and a numbered one by number; a numbered reference without
// a number is compared as -1.
bool GroupExists(const PatternNode& node, const ExplainContext& context) {
  for (const tree::GroupEntry& group : context.groups) {
    if (node.name ? group.name == node.name : group.number == node.number.value_or(-1)) return true;
  }
  return false;
}

// A name is quoted; otherwise the number is used, with 0 when it is absent.
std::u16string Target(const PatternNode& node) {
  return node.name ? u"group " + Quote(*node.name) : u"group " + Digits(node.number.value_or(0));
}

// The warning row covers the whole reference, with an error badge and the warn mark set.
ExplainItem Missing(const PatternNode& node, std::u16string label) {
  ExplainItem item(node.start, node.end, Badge::kError, std::move(label));
  item.warn = true;
  return item;
}

}  // namespace

// The existence check comes first, so a reference to a missing group never gets a backref badge.
// The glyph is "\k<>" for every named reference, whatever syntax it was written in.
ExplainItem ExplainBackref(const PatternNode& node, const ExplainContext& context) {
  if (!GroupExists(node, context)) {
    return Missing(node, u"Backreference to " + Target(node) + u", which does not exist");
  }
  ExplainItem item(node.start, node.end, Badge::kBackref,
                   u"Match the same text as most recently captured by " + Target(node));
  item.glyph = node.name ? u"\\k<>" : u"\\" + Digits(node.number.value_or(0));
  return item;
}

// A call with no name and number 0 or no number is whole-pattern recursion. It returns before the
// existence check, so it never warns.
ExplainItem ExplainRecursion(const PatternNode& node, const ExplainContext& context) {
  if (!node.name && node.number.value_or(0) == 0) {
    ExplainItem item(node.start, node.end, Badge::kBackref, u"Recurse: match the whole pattern again here");
    item.glyph = u"(?R)";
    return item;
  }
  if (!GroupExists(node, context)) return Missing(node, u"Call to " + Target(node) + u", which does not exist");
  ExplainItem item(node.start, node.end, Badge::kBackref,
                   u"Match " + Target(node) + u"’s pattern again here (a subroutine call)");
  // A number is surely present here: without a name, a missing number would have been taken as 0
  // and returned above.
  item.glyph = node.name ? u"(?&)" : u"(?" + Digits(*node.number) + u")";
  return item;
}

// For an empty text, `first` is 1, but the min caps `open` at zero length and `close` is also
// empty. The sentence then quotes two empty strings.
ExplainItem ExplainBalanced(const PatternNode& node) {
  // The reader keeps the two characters one after the other; either may be a
  // surrogate pair.
  const std::u16string& pair = node.text;
  // The opening character takes two code units only when it is a surrogate pair; for "()" it is
  // one unit, so `open` is "(" and `close` is ")".
  const std::size_t first = pair.size() >= 2 && IsHighSurrogate(pair[0]) && IsLowSurrogate(pair[1]) ? 2 : 1;
  const std::u16string open = pair.substr(0, std::min(first, pair.size()));
  const std::u16string close = pair.size() > first ? pair.substr(first) : u"";
  ExplainItem item(node.start, node.end, Badge::kGroup,
                   u"Match a balanced run: " + Quote(open) + u", then text in which every " + Quote(open) +
                       u" is closed by a " + Quote(close) + u", up to the " + Quote(close) + u" that closes the first");
  item.glyph = u"%b";
  return item;
}

}  // namespace qx::explain
