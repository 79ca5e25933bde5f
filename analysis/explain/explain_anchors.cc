// Zero-width assertions: anchors, Vim's positions and Lua's frontier.

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;
using tree::AnchorKind;
using tree::PositionKind;

struct AnchorText {
  std::u16string_view glyph;
  std::u16string_view label;
};

// Gives each anchor kind its default glyph and label, before any flavor or flag is taken into
// account; ExplainAnchor then overrides entries case by case. kStart and kEnd have empty labels
// because ExplainAnchor always replaces them from the context. The final return is reached only by
// a value outside the listed kinds, which yields an empty glyph and label.
AnchorText TableEntry(AnchorKind kind) {
  switch (kind) {
    case AnchorKind::kStart: return {u"^", u""};
    case AnchorKind::kEnd: return {u"$", u""};
    case AnchorKind::kBoundary: return {u"\\b", u"Assert position at a word boundary"};
    case AnchorKind::kNonBoundary: return {u"\\B", u"Assert position not at a word boundary"};
    case AnchorKind::kTextStart:
      return {u"\\A", u"Assert position at the very start of the text (whatever the m flag says)"};
    case AnchorKind::kTextEndNewline:
      return {u"\\Z", u"Assert position at the end of the text, or before a line break at its very end"};
    case AnchorKind::kTextEnd: return {u"\\z", u"Assert position at the very end of the text"};
    case AnchorKind::kSearchStart:
      return {u"\\G", u"Assert position where this search started (where the previous match ended)"};
    case AnchorKind::kGraphemeBoundary:
      return {u"\\b{g}", u"Assert position between two grapheme clusters (what a reader sees as one character each)"};
    case AnchorKind::kWordStart:
      return {u"\\<", u"Assert position at the start of a word: a word character follows, and none comes before"};
    case AnchorKind::kWordEnd:
      return {u"\\>", u"Assert position at the end of a word: a word character comes before, and none follows"};
    case AnchorKind::kWordStartHalf:
      return {u"\\b{start-half}", u"Assert that no word character comes before (whatever follows)"};
    case AnchorKind::kWordEndHalf:
      return {u"\\b{end-half}", u"Assert that no word character follows (whatever comes before)"};
    case AnchorKind::kKeep:
      return {u"\\K", u"Start the match here: what was matched so far must still match, but isn’t part of the match"};
    case AnchorKind::kMatchEnd:
      return {u"\\ze", u"End the match here: what follows must still match, but isn’t part of the match"};
    case AnchorKind::kSymbolStart:
      return {u"\\_<",
              u"Assert position at the start of a symbol: a word or symbol character follows, and none comes before"};
    case AnchorKind::kSymbolEnd:
      return {u"\\_>",
              u"Assert position at the end of a symbol: a word or symbol character comes before, and none follows"};
  }
  return {u"", u""};
}

// The multiline flag decides before the flavor does: with it, $ is always a line end. Without it,
// the first group of flavors matches $ only at the very end, and the second also matches before a
// final line break. Any other flavor gets the very-end wording only if catalogue::IsCppFlavor
// accepts it, and the looser "end of the string" otherwise.
std::u16string EndLabel(const ExplainContext& context) {
  if (context.multiline) return u"Assert position at the end of a line";
  const Flavor f = context.flavor;
  switch (f) {
    case Flavor::kGo:
    case Flavor::kRe2:
    case Flavor::kRust:
    case Flavor::kSwift:
    case Flavor::kPosixEre:
    case Flavor::kPosixBre:
    case Flavor::kLua: return u"Assert position at the very end of the string";
    case Flavor::kPcre2:
    case Flavor::kPython:
    case Flavor::kDotnet:
    case Flavor::kJava:
    case Flavor::kIcu:
    case Flavor::kPerl: return u"Assert position at the end of the string, or before a line break at its very end";
    default:
      if (catalogue::IsCppFlavor(f)) return u"Assert position at the very end of the string";
      return u"Assert position at the end of the string";
  }
}

// Turns the name inside \b{...} into a phrase for the label. An unknown name is returned as it
// stands, so the label shows the raw name: for example, bound "xy" gives "Assert position at xy".
std::u16string_view BoundWhat(std::u16string_view bound) {
  if (bound == u"wb") return u"a word boundary as Unicode has them (which keeps words like don’t and 3.14 whole)";
  if (bound == u"sb") return u"a sentence boundary";
  if (bound == u"lb") return u"a place a line may break";
  if (bound == u"gcb") return u"a boundary between grapheme clusters (what a reader sees as one character each)";
  return bound;
}

}  // namespace

// Overrides are applied in a fixed order: table entry, then the context's start and end labels,
// Python's glyph, Emacs wording, named boundaries, and Vim last. Whatever a later step sets wins
// over an earlier one.
ExplainItem ExplainAnchor(const PatternNode& node, const ExplainContext& context) {
  const AnchorKind kind = node.anchor_kind;
  const AnchorText entry = TableEntry(kind);
  ExplainItem item(node.start, node.end, Badge::kAnchor, std::u16string(entry.label));
  item.glyph = std::u16string(entry.glyph);
  // Only \B is marked negated; the other assertions that say "not" in their label keep the default
  // variant.
  if (kind == AnchorKind::kNonBoundary) item.variant = Variant::kNegated;
  if (kind == AnchorKind::kStart) {
    item.label = context.multiline ? u"Assert position at the start of a line" : u"Assert position at the start of the string";
  }
  if (kind == AnchorKind::kEnd) item.label = EndLabel(context);
  const Flavor f = context.flavor;
  // Python spells the very end of the text as \Z, so the glyph follows that spelling while the
  // label from the table still says "very end".
  if (kind == AnchorKind::kTextEnd && f == Flavor::kPython) item.glyph = u"\\Z";

  // The boundary branches below share this prefix, so a named \B{...} reads "Assert position not
  // at ...".
  const bool boundary = kind == AnchorKind::kBoundary || kind == AnchorKind::kNonBoundary;
  const std::u16string at = kind == AnchorKind::kNonBoundary ? u"Assert position not at " : u"Assert position at ";
  if (f == Flavor::kEmacs) {
    switch (kind) {
      case AnchorKind::kSearchStart:
        item.label = u"Assert position at point: where this search started (where the last match ended, or a character after it)";
        break;
      case AnchorKind::kBoundary:
        item.label = u"Assert position at a word boundary: between a word character and another, between words of two "
                     u"scripts, or at the very start or end of the text";
        break;
      case AnchorKind::kNonBoundary:
        item.label = u"Assert position not at a word boundary (and not at the very start or end of the text)";
        break;
      case AnchorKind::kTextStart: item.label = u"Assert position at the very start of the text (the buffer)"; break;
      case AnchorKind::kTextEnd: item.label = u"Assert position at the very end of the text (the buffer)"; break;
      default: break;
    }
  }
  // The branches are exclusive and checked in order. For Swift, a plain \b or \B gets the Unicode
  // word-boundary wording unless simple_boundaries is set, and the gcb bound is written as \y or
  // \Y. Any other flavor, and Swift with any other bound, gets \b{name} or \B{name}. For example,
  // bound "sb" on \B gives glyph \B{sb} and "Assert position not at a sentence boundary".
  if (boundary && f == Flavor::kSwift && node.bound.empty() && !context.simple_boundaries) {
    item.label = at + u"a word boundary as Unicode has them (which keeps words like don’t and 3.14 whole, and has one "
                      u"at either side of a space)";
  } else if (boundary && f == Flavor::kSwift && node.bound == u"gcb") {
    item.glyph = kind == AnchorKind::kBoundary ? u"\\y" : u"\\Y";
    item.label = at + u"a boundary between characters (grapheme clusters: what a reader sees as one character each)";
  } else if (boundary && !node.bound.empty()) {
    item.glyph = (kind == AnchorKind::kBoundary ? u"\\b{" : u"\\B{") + node.bound + u"}";
    item.label = at + std::u16string(BoundWhat(node.bound));
  }
  // Vim's ^ and $ are labelled as line positions whatever the multiline flag says, and they
  // override the label EndLabel chose. Vim's keep-start assertion is displayed as \zs.
  if (f == Flavor::kVim) {
    switch (kind) {
      case AnchorKind::kKeep: item.glyph = u"\\zs"; break;
      case AnchorKind::kStart: item.label = u"Assert position at the start of a line"; break;
      case AnchorKind::kEnd: item.label = u"Assert position at the end of a line"; break;
      case AnchorKind::kTextStart:
        item.glyph = u"\\%^";
        item.label = u"Assert position at the very start of the text (the start of the first line)";
        break;
      case AnchorKind::kTextEnd:
        item.glyph = u"\\%$";
        item.label = u"Assert position at the very end of the text (the end of the last line)";
        break;
      default: break;
    }
  }
  return item;
}

ExplainItem ExplainPosition(const PatternNode& node) {
  ExplainItem item(node.start, node.end, Badge::kAnchor, u"");
  const std::u16string cmp = node.compare == u"<" ? u"before " : node.compare == u">" ? u"after " : u"";
  const std::u16string at = cmp.empty() ? u"at " : cmp;
  // A missing number shows as 0; the cursor variants never use n.
  const std::u16string n = Digits(node.number.value_or(0));
  // Quilvex's text has no Visual area, cursor or marks: those rows can never
  // match, and warn as such.
  switch (node.position_kind) {
    case PositionKind::kVisual:
      item.glyph = u"\\%V";
      item.label = u"Assert position inside the Visual area (Quilvex has none, so never)";
      item.warn = true;
      break;
    case PositionKind::kCursor:
      item.glyph = u"\\%#";
      item.label = u"Assert position at the cursor (Quilvex has none, so never)";
      item.warn = true;
      break;
    // This is the only row besides exact lines and columns that can match, so it carries no
    // warning.
    case PositionKind::kComposing:
      item.glyph = u"\\%C";
      item.label = u"Skip any combining characters here";
      break;
    case PositionKind::kMark:
      item.glyph = u"\\%'";
      item.label = u"Assert position " + at + u"mark " + QuoteChar(node.text) + u" (Quilvex has no marks, so never)";
      item.warn = true;
      break;
    // Unlike the Visual, cursor and mark rows, line and column rows set no warn flag, even when
    // they name the cursor.
    case PositionKind::kLine:
      item.glyph = u"\\%l";
      if (node.cursor) {
        item.label = cmp.empty() ? u"Assert position in the cursor’s line (Quilvex has no cursor)"
                                 : u"Assert position " + cmp + u"the cursor’s line (Quilvex has no cursor)";
      } else {
        item.label = cmp.empty() ? u"Assert position in line " + n : u"Assert position " + cmp + u"line " + n;
      }
      break;
    case PositionKind::kColumn:
    case PositionKind::kVcolumn: {
      const bool screen = node.position_kind == PositionKind::kVcolumn;
      item.glyph = screen ? u"\\%v" : u"\\%c";
      const std::u16string column = screen ? u"screen column" : u"column";
      if (node.cursor) {
        item.label = u"Assert position " + at + u"the cursor’s " + column + u" (Quilvex has no cursor)";
      } else {
        // For example, kColumn with compare ">" and number 3 gives "Assert position after column 3
        // (counting bytes from 1)". kVcolumn with the same values says "screen column 3" and adds
        // the tab note instead.
        item.label = u"Assert position " + at + column + u" " + n +
                     (screen ? u" (a tab taking up to 8)" : u" (counting bytes from 1)");
      }
      break;
    }
  }
  return item;
}

// The glyph stays a fixed "%f[ ]" whatever the set holds. The set itself is explained as the first
// child, added under the head at an empty row path. Any further children are ignored, and a node
// without children yields the head alone.
Head ExplainFrontier(const PatternNode& node, const ExplainContext& context) {
  ExplainItem item(node.start, node.end, Badge::kAnchor,
                   u"Assert a frontier: the character before is not in the set below, and the one after is (the "
                   u"text’s start and end count as the character \\0)");
  item.glyph = u"%f[ ]";
  Head head(std::move(item));
  if (!node.children.empty()) head.AddNode(RowPath(), node.children[0], context);
  return head;
}

}  // namespace qx::explain
