/*
 * Provides the destruction and move-assignment of ExplainItem trees without recursion, the
 * page-facing names of badges and variants, and the glyph a badge shows. The destructor and
 * move-assignment both hand an item's children to DismantleIteratively, which flattens the subtree
 * onto a heap stack. As a result, no destructor call ever finds a non-empty children vector,
 * however deep the tree. ShownGlyph falls back to DefaultGlyph when an item's own glyph is absent
 * or too long.
 */
#include "analysis/explain/explain_item.h"

#include <utility>

#include "base/utf16.h"

namespace qx::explain {
namespace {

// Moves every descendant of `children` onto a flat stack and lets them die
// there childless, so no destructor recurses.
void DismantleIteratively(std::vector<ExplainItem>& children) {
  // A leaf returns at once, without building a stack.
  if (children.empty()) return;
  std::vector<ExplainItem> stack = std::move(children);
  // A moved-from vector is only valid, not guaranteed empty; clearing it means the caller's
  // destructor finds nothing left to destroy.
  children.clear();
  while (!stack.empty()) {
    ExplainItem last = std::move(stack.back());
    stack.pop_back();
    // Each popped item passes its children to the stack before it dies. For a chain nested 1000
    // deep, the stack holds one item at a time, and the call depth stays at one.
    for (ExplainItem& child : last.children) stack.push_back(std::move(child));
    last.children.clear();
  }
}

}  // namespace

ExplainItem::~ExplainItem() { DismantleIteratively(children); }

ExplainItem& ExplainItem::operator=(ExplainItem&& other) noexcept {
  if (this == &other) return *this;
  // The old subtree is freed before `children` is overwritten. Otherwise the vector's own
  // assignment would destroy those rows, with each destructor again dismantling one level.
  DismantleIteratively(children);
  start = other.start;
  end = other.end;
  badge = other.badge;
  glyph = std::move(other.glyph);
  variant = other.variant;
  label = std::move(other.label);
  warn = other.warn;
  unfinished = other.unfinished;
  children = std::move(other.children);
  return *this;
}

std::u16string_view BadgeName(Badge badge) {
  switch (badge) {
    case Badge::kLiteral: return u"literal";
    case Badge::kChar: return u"char";
    case Badge::kShorthand: return u"shorthand";
    case Badge::kProperty: return u"property";
    case Badge::kClass: return u"class";
    case Badge::kDot: return u"dot";
    case Badge::kQuantifier: return u"quantifier";
    case Badge::kAnchor: return u"anchor";
    case Badge::kAlternation: return u"alternation";
    case Badge::kGroup: return u"group";
    case Badge::kLookaround: return u"lookaround";
    case Badge::kBackref: return u"backref";
    case Badge::kVerb: return u"verb";
    case Badge::kComment: return u"comment";
    case Badge::kError: return u"error";
  }
  // Reached only for a value outside the listed enumerators.
  return u"";
}

std::u16string_view VariantName(Variant variant) {
  switch (variant) {
    case Variant::kNone: return u"";
    case Variant::kNegated: return u"negated";
    case Variant::kLazy: return u"lazy";
    case Variant::kPossessive: return u"possessive";
  }
  return u"";
}

std::u16string_view DefaultGlyph(Badge badge) {
  switch (badge) {
    case Badge::kLiteral: return u"abc";
    case Badge::kChar: return u"\\x";
    case Badge::kShorthand: return u"\\d";
    case Badge::kProperty: return u"\\p";
    case Badge::kClass: return u"[ ]";
    case Badge::kDot: return u".";
    case Badge::kQuantifier: return u"*";
    case Badge::kAnchor: return u"^";
    case Badge::kAlternation: return u"|";
    case Badge::kGroup: return u"( )";
    case Badge::kLookaround: return u"?=";
    case Badge::kBackref: return u"\\1";
    case Badge::kVerb: return u"(*)";
    case Badge::kComment: return u"#";
    case Badge::kError: return u"!";
  }
  return u"";
}

std::u16string_view ShownGlyph(const ExplainItem& item) {
  if (!item.glyph) return DefaultGlyph(item.badge);
  // Characters, not units: an emoji counts once.
  std::size_t characters = 0;
  for (char16_t unit : *item.glyph) {
    // A surrogate pair counts once because only its high half is counted. Three emoji take six
    // units but count as three characters.
    if (!IsLowSurrogate(unit)) ++characters;
  }
  // Exactly six characters are kept; seven, such as "abcdefg", fall back to the badge default.
  return characters > 6 ? DefaultGlyph(item.badge) : std::u16string_view(*item.glyph);
}

}  // namespace qx::explain
