/*
 * Turns a pattern syntax tree into railroad pieces, trying to keep each piece within a given
 * width. Layout walks the tree with an explicit stack of (node, width) requests. Compute builds a
 * node's piece from its children's pieces, fetched through Get; when a child is not known yet, Get
 * notes it in missing_ and Compute gives nothing, so Layout pushes those children and tries the
 * parent again after they are done. Finished pieces are kept per node: one unbounded layout with a
 * threshold in natural_, and exact-width layouts in bounded_. Leaf makes the box of a node with no
 * children to lay out, using the text helpers above it.
 */
#include "analysis/railroad/node_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/railroad/display_text.h"
#include "base/utf16.h"

namespace qx::railroad {
namespace {

using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

// Unbounded requests use this width; natural_ holds their results.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// A threshold no width can fall below, so a layout carrying it answers every width.
constexpr double kNoThreshold = -std::numeric_limits<double>::infinity();

// Room taken from the width on the way into a node.
constexpr double kAlternativeRoom = 40;
// The body of a group gets this much less width than the group.
constexpr double kGroupRoom = 16;
// Each branch of an "all of these" node gets this much less width.
constexpr double kAndRoom = 56;
// A repetition's body gets this much less width, or kOptionalLoopRoom less when its minimum is 0.
constexpr double kLoopRoom = 40;
constexpr double kOptionalLoopRoom = 80;

// Every width below 0 lays out the same, so they share one key.
double Clamp(double width) { return width < 0 ? -1 : width; }

// Decimal digits from std::to_string, widened to UTF-16.
std::u16string Number(std::int64_t value) { return AsciiToUtf16(std::to_string(value)); }

// Only start and end change with multiline; the other kinds read the same either way.
std::u16string_view AnchorName(AnchorKind kind, bool multiline) {
  switch (kind) {
    case AnchorKind::kStart: return multiline ? u"start of line" : u"start";
    case AnchorKind::kEnd: return multiline ? u"end of line" : u"end";
    case AnchorKind::kBoundary: return u"word boundary";
    case AnchorKind::kNonBoundary: return u"not a word boundary";
    case AnchorKind::kTextStart: return u"start of text";
    case AnchorKind::kTextEndNewline: return u"end of text (or before a final line break)";
    case AnchorKind::kTextEnd: return u"end of text";
    case AnchorKind::kSearchStart: return u"where the last match ended";
    case AnchorKind::kKeep: return u"match starts here";
    case AnchorKind::kGraphemeBoundary: return u"character boundary";
    case AnchorKind::kWordStart: return u"start of word";
    case AnchorKind::kWordEnd: return u"end of word";
    case AnchorKind::kWordStartHalf: return u"start of word (half)";
    case AnchorKind::kWordEndHalf: return u"end of word (half)";
    case AnchorKind::kMatchEnd: return u"match ends here";
    case AnchorKind::kSymbolStart: return u"start of symbol";
    case AnchorKind::kSymbolEnd: return u"end of symbol";
  }
  // Reached only by a value outside the listed kinds.
  return u"";
}

// The shorthand as written: Lua's are %a, everyone else's \d.
std::u16string WrittenShorthand(const PatternNode& node, catalogue::Flavor flavor) {
  // Text and argument pass through DisplayText; for example text "d" outside Lua gives "\d".
  std::u16string text(flavor == catalogue::Flavor::kLua ? u"%" : u"\\");
  text += DisplayText(node.text);
  if (node.arg) text += DisplayText(*node.arg);
  return text;
}

// The plain name of a shorthand letter, or nothing when it has none here: a
// shorthand with an argument (Emacs's \sw) or a letter Vim gives another
// meaning (\h a head-of-word character, \X a non-hex digit).
std::optional<std::u16string_view> ShorthandName(const PatternNode& node, catalogue::Flavor flavor) {
  // Only a lone letter with no argument can have a plain name.
  if (node.arg || node.text.size() != 1) return std::nullopt;
  const char16_t letter = node.text[0];
  // Under Vim these three letters skip the switch, so Leaf shows their written form instead.
  if (flavor == catalogue::Flavor::kVim && (letter == u'h' || letter == u'H' || letter == u'X')) {
    return std::nullopt;
  }
  switch (letter) {
    case u'd': return u"digit";
    case u'D': return u"not a digit";
    case u'w': return u"word character";
    case u'W': return u"not a word character";
    case u's': return u"whitespace";
    case u'S': return u"not whitespace";
    case u'h': return u"horizontal space";
    case u'H': return u"not horizontal space";
    case u'v': return u"vertical space";
    case u'V': return u"not vertical space";
    case u'R': return u"line break";
    case u'X': return u"one character (grapheme)";
    case u'N': return u"not a line break";
    default: return std::nullopt;
  }
}

// For example, text "L" gives "\p{L}", or "\P{L}" when negated.
std::u16string PropertyText(const PatternNode& node) {
  return std::u16string(node.negated ? u"\\P{" : u"\\p{") + DisplayText(node.text) + u"}";
}

// A character item: its display text, or its description when it is known
// only by name.
std::u16string CharText(const PatternNode& node) {
  // "?" stands in when the item has neither text nor note.
  if (!node.text.empty()) return DisplayText(node.text);
  return node.note.empty() ? std::u16string(u"?") : node.note;
}

std::u16string GroupCaption(const PatternNode& node) {
  const auto name_or_number = [](const std::optional<std::u16string>& name,
                                 const std::optional<std::int64_t>& number) {
    // A name wins over a number; with neither, the number shows as 0.
    return name ? DisplayText(*name) : Number(number.value_or(0));
  };
  switch (node.group_kind) {
    case GroupKind::kCapture: return u"group " + Number(node.number.value_or(0));
    case GroupKind::kNamed:
      // For example, name "year" and number 2 give "“year” (group 2)".
      return u"“" + DisplayText(node.name.value_or(u"")) + u"” (group " + Number(node.number.value_or(0)) + u")";
    // ComputeGroup never frames a non-capturing group, so this empty caption goes unused there.
    case GroupKind::kNoncapture: return u"";
    case GroupKind::kLookahead: return u"followed by";
    case GroupKind::kNegLookahead: return u"not followed by";
    case GroupKind::kLookbehind: return u"preceded by";
    case GroupKind::kNegLookbehind: return u"not preceded by";
    case GroupKind::kAtomic: return u"atomic: no going back into it";
    case GroupKind::kModifiers: return u"modes " + node.text;
    case GroupKind::kBranchReset: return u"branch reset";
    case GroupKind::kConditional:
      // Only a condition on a group gets named; any other condition is captioned "if".
      if (node.condition && node.condition->kind == tree::ConditionKind::kGroup) {
        return u"if group " + name_or_number(node.condition->name, node.condition->number) + u" matched";
      }
      return u"if";
    case GroupKind::kBalancing: {
      std::u16string caption = u"balancing";
      if (node.name) caption += u" " + DisplayText(*node.name);
      // Name and argument are joined by a minus sign, e.g. "balancing a−b".
      if (node.arg) caption += u"−" + DisplayText(*node.arg);
      return caption;
    }
    case GroupKind::kAbsent: return u"anything without";
    case GroupKind::kScriptRun: return u"one script";
  }
  return u"";
}

// The frame style suffix: lookarounds, capturing groups, and every other group kind.
std::u16string_view FrameClass(GroupKind kind) {
  switch (kind) {
    case GroupKind::kLookahead:
    case GroupKind::kNegLookahead:
    case GroupKind::kLookbehind:
    case GroupKind::kNegLookbehind:
      return u"look";
    case GroupKind::kCapture:
    case GroupKind::kNamed:
      return u"capture";
    case GroupKind::kNoncapture:
    case GroupKind::kAtomic:
    case GroupKind::kModifiers:
    case GroupKind::kBranchReset:
    case GroupKind::kConditional:
    case GroupKind::kBalancing:
    case GroupKind::kAbsent:
    case GroupKind::kScriptRun:
      return u"group";
  }
  return u"group";
}

// The node's position in the pattern, which boxes and frames record.
Span SpanOf(const PatternNode& node) { return Span{node.start, node.end}; }

}  // namespace

// For example, (0, none) gives "any number of times", (3, none) gives "3 or more times", (2, 2)
// gives "2 times" and (2, 5) gives "2–5 times".
std::u16string CountText(std::int64_t min, std::optional<std::int64_t> max) {
  if (!max) {
    if (min == 0) return u"any number of times";
    if (min == 1) return u"1 or more times";
    return Number(min) + u" or more times";
  }
  if (*max == min) return Number(min) + u" times";
  return Number(min) + u"–" + Number(*max) + u" times";
}

// Depth-first over nested classes: each stack frame keeps the next child to write. A nested class
// writes "[" or "[^" when pushed and "]" when its frame is popped; the outermost class, the first
// frame, writes no brackets. For example, items a–z and a nested negated class holding x give "a–z
// [^x]".
std::u16string ClassItemsText(const PatternNode& class_node, catalogue::Flavor flavor) {
  // Past this many units the box shows "…" anyway.
  constexpr std::size_t kEnough = 4 * kMaxShownCharacters;
  struct Frame {
    const PatternNode* node;
    std::size_t next;
  };
  std::u16string out;
  std::vector<Frame> stack{{&class_node, 0}};
  // Stops once the text passes kEnough units; any open nested classes then get no closing bracket.
  while (!stack.empty() && out.size() <= kEnough) {
    Frame& top = stack.back();
    if (top.next >= top.node->children.size()) {
      if (stack.size() > 1) out += u']';
      stack.pop_back();
      continue;
    }
    const PatternNode& item = top.node->children[top.next];
    // A space goes before every item except a class's first.
    if (top.next++ > 0) out += u' ';
    switch (item.type) {
      case NodeType::kChar: out += CharText(item); break;
      case NodeType::kRange:
        // A range needs both ends as children; any other shape shows "?".
        if (item.children.size() == 2) {
          out += CharText(item.children[0]) + u"–" + CharText(item.children[1]);
        } else {
          out += u'?';
        }
        break;
      case NodeType::kShorthand: out += WrittenShorthand(item, flavor); break;
      case NodeType::kProperty: out += PropertyText(item); break;
      case NodeType::kPosix:
        out += item.negated ? u"[:^" : u"[:";
        out += DisplayText(item.text) + u":]";
        break;
      case NodeType::kClass:
        out += item.negated ? u"[^" : u"[";
        stack.push_back({&item, 0});
        break;
      // Set operators are written as they stand, without DisplayText.
      case NodeType::kSetop: out += item.text; break;
      case NodeType::kEquivalence: out += u"[=" + DisplayText(item.text) + u"=]"; break;
      // Any other node type inside a class shows as "?".
      default: out += u'?';
    }
  }
  return out;
}

NodeLayouter::NodeLayouter(RailroadPieces& pieces, NodeLayoutOptions options)
    : pieces_(pieces), options_(options) {}

// Mixes the node pointer's hash with the width's, so the same node at different widths gets
// different hashes.
std::size_t NodeLayouter::KeyHash::operator()(const Key& key) const {
  const std::size_t a = std::hash<const void*>()(key.node);
  const std::size_t b = std::hash<double>()(key.width);
  return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

// The natural layout answers any width at or above its threshold, infinity included. Below that,
// only an exact width stored in bounded_ answers, so an unbounded request is answered only by
// natural_.
std::optional<PieceId> NodeLayouter::Known(const PatternNode& node, double width) const {
  const auto natural = natural_.find(&node);
  if (natural != natural_.end() && width >= natural->second.threshold) return natural->second.piece;
  if (std::isinf(width)) return std::nullopt;
  const auto bounded = bounded_.find(Key{&node, width});
  if (bounded != bounded_.end()) return bounded->second;
  return std::nullopt;
}

// Clamping first makes every negative width share the key −1 in both lookups and in missing_.
std::optional<PieceId> NodeLayouter::Get(const PatternNode& node, double width) {
  width = Clamp(width);
  std::optional<PieceId> known = Known(node, width);
  if (!known) missing_.push_back(Key{&node, width});
  return known;
}

// Requires the node's unbounded layout to be stored; at() throws otherwise.
double NodeLayouter::Threshold(const PatternNode& node) const { return natural_.at(&node).threshold; }

// Each request stays on the stack until Known answers it. When Compute lacks children, they are
// pushed above the request, so they are done before it is tried again. A request found known when
// reached, duplicates included, is simply popped.
PieceId NodeLayouter::Layout(const PatternNode& root, double max_width) {
  const double width = Clamp(max_width);
  std::vector<Key> stack{{&root, width}};
  while (!stack.empty()) {
    const Key request = stack.back();
    if (Known(*request.node, request.width)) {
      stack.pop_back();
      continue;
    }
    // The unbounded layout comes first: it may answer for this width too.
    if (!std::isinf(request.width) && !natural_.contains(request.node)) {
      // Once stored, the natural layout may answer the bounded request through its threshold, so
      // Compute might never run for it.
      stack.push_back(Key{request.node, kUnbounded});
      continue;
    }
    // Cleared so that missing_ holds only the children this Compute could not find.
    missing_.clear();
    const std::optional<Computed> computed = Compute(*request.node, request.width);
    if (!computed) {
      // The request stays below its missing children and is tried again once they are known.
      stack.insert(stack.end(), missing_.begin(), missing_.end());
      continue;
    }
    // Stored under the clamped width it was requested for, so later Get and Known calls find it.
    stack.pop_back();
    if (std::isinf(request.width)) {
      natural_.emplace(request.node, Natural{computed->piece, computed->threshold});
    } else {
      bounded_.emplace(request, computed->piece);
    }
  }
  // The loop ends only after the root's own request was answered, so this holds a value.
  return *Known(root, width);
}

// With unbounded width, the children are asked for infinity, since infinity minus any room stays
// infinite.
std::optional<NodeLayouter::Computed> NodeLayouter::Compute(const PatternNode& node, double width) {
  const bool unbounded = std::isinf(width);
  // The layouts of `nodes` for `room` less, onto `out`; unbounded, also the
  // largest of their thresholds plus `room`. False while some are unknown.
  double threshold = kNoThreshold;
  const auto children = [&](const std::vector<PatternNode>& nodes, double room,
                            std::vector<PieceId>& out) {
    bool complete = true;
    for (const PatternNode& child : nodes) {
      // All children are asked for even after one is missing, so a single pass notes every gap.
      const std::optional<PieceId> piece = Get(child, width - room);
      if (!piece) {
        complete = false;
        continue;
      }
      out.push_back(*piece);
      // The parent keeps its natural layout while each child gets at least its threshold: a child
      // threshold of 100 with room 40 gives the parent 140.
      if (unbounded) threshold = std::max(threshold, Threshold(child) + room);
    }
    return complete;
  };

  switch (node.type) {
    case NodeType::kSequence: return ComputeSequence(node, width);
    case NodeType::kGroup: return ComputeGroup(node, width);
    case NodeType::kQuantified: return ComputeQuantified(node, width);
    case NodeType::kAlternation: {
      std::vector<PieceId> alternatives;
      if (!children(node.children, kAlternativeRoom, alternatives)) return std::nullopt;
      // An alternation with no alternatives draws as an empty piece.
      if (alternatives.empty()) return Computed{pieces_.Empty(), kNoThreshold};
      return Computed{pieces_.Choice(alternatives), threshold};
    }
    case NodeType::kAnd: {
      std::vector<PieceId> branches;
      if (!children(node.children, kAndRoom, branches)) return std::nullopt;
      const PieceId choice = branches.empty() ? pieces_.Empty() : pieces_.Choice(branches);
      // Branches are stacked like alternatives, then framed with a fixed caption.
      return Computed{pieces_.Frame(choice, u"all of these here", u"group", SpanOf(node)), threshold};
    }
    case NodeType::kOptionalSequence: {
      std::vector<PieceId> items;
      if (!children(node.children, kAlternativeRoom, items)) return std::nullopt;
      // Each item may be skipped on its own, so each is made optional before they go onto rows.
      for (PieceId& item : items) item = pieces_.Optional(item);
      const PieceId wrapped = pieces_.Wrap(items, width);
      // Unbounded, the items make one row; it stays one row while it fits
      // within the wrapping margin.
      if (unbounded && items.size() > 1) {
        // Above this width the unbounded single row is also the layout; a single item never wraps,
        // so it needs no such bound.
        threshold = std::max(threshold, pieces_[wrapped].width + kWrapMargin);
      }
      return Computed{wrapped, threshold};
    }
    case NodeType::kChar:
    case NodeType::kLiteral:
    case NodeType::kDot:
    case NodeType::kShorthand:
    case NodeType::kProperty:
    case NodeType::kClass:
    case NodeType::kRange:
    case NodeType::kPosix:
    case NodeType::kEquivalence:
    case NodeType::kSetop:
    case NodeType::kAnchor:
    case NodeType::kBackref:
    case NodeType::kRecursion:
    case NodeType::kPosition:
    case NodeType::kFlags:
    case NodeType::kComment:
    case NodeType::kVerb:
    case NodeType::kCallout:
    case NodeType::kBalanced:
    case NodeType::kFrontier:
    case NodeType::kError:
      break;
  }
  // A box, the same for every width.
  return Computed{Leaf(node), kNoThreshold};
}

// Every child gets the sequence's full width, since a row adds no room around its items.
std::optional<NodeLayouter::Computed> NodeLayouter::ComputeSequence(const PatternNode& node, double width) {
  std::vector<PieceId> items;
  items.reserve(node.children.size());
  bool complete = true;
  for (const PatternNode& child : node.children) {
    const std::optional<PieceId> piece = Get(child, width);
    if (piece) items.push_back(*piece);
    // Keeps asking after a miss, so every missing child is noted at once.
    complete = complete && piece.has_value();
  }
  if (!complete) return std::nullopt;
  const PieceId row = pieces_.Row(items);
  if (std::isinf(width)) {
    double threshold = pieces_[row].width;
    // At any width at or above both the row's width and each child's threshold, the row fits and
    // every child keeps its natural layout.
    for (const PatternNode& child : node.children) threshold = std::max(threshold, Threshold(child));
    return Computed{row, threshold};
  }
  // A bounded row that fits is kept as it is.
  if (pieces_[row].width <= width) return Computed{row, kNoThreshold};
  // Too wide: the widest items get another try with the margin a wrapped
  // row keeps, then the pieces go onto rows.
  const double narrower = width - kWrapMargin;
  // Only items wider than the narrower width are laid out again; for example, at width 300 an item
  // of 280 is retried when 280 exceeds 300 less kWrapMargin.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (pieces_[items[i]].width <= narrower) continue;
    const std::optional<PieceId> piece = Get(node.children[i], narrower);
    if (piece) items[i] = *piece;
    complete = complete && piece.has_value();
  }
  if (!complete) return std::nullopt;
  const PieceId wrapped = pieces_.Wrap(items, width);
  // Wrapping is kept only when it gives a narrower piece than the plain row.
  return Computed{pieces_[wrapped].width < pieces_[row].width ? wrapped : row, kNoThreshold};
}

std::optional<NodeLayouter::Computed> NodeLayouter::ComputeGroup(const PatternNode& node, double width) {
  // A group without a body goes to Leaf, which shows the unreadable-part error box for a group.
  if (node.children.empty()) return Computed{Leaf(node), kNoThreshold};
  const PatternNode& body = node.body();
  const std::optional<PieceId> piece = Get(body, width - kGroupRoom);
  if (!piece) return std::nullopt;
  const double threshold = std::isinf(width) ? Threshold(body) + kGroupRoom : kNoThreshold;
  // A non-capturing group draws as its bare body, with no frame.
  if (node.group_kind == GroupKind::kNoncapture) return Computed{*piece, threshold};
  const PieceId inner =
      pieces_[*piece].width == 0 ? pieces_.Box(u"nothing", u"dot", false, SpanOf(body)) : *piece;
  return Computed{pieces_.Frame(inner, GroupCaption(node), FrameClass(node.group_kind), SpanOf(node)),
                  threshold};
}

std::optional<NodeLayouter::Computed> NodeLayouter::ComputeQuantified(const PatternNode& node, double width) {
  // A maximum of 0 means the body can never match, which is shown as an error box in place of a
  // loop.
  if (node.max && *node.max == 0) {
    return Computed{pieces_.Box(u"never (0 times)", u"error", false, SpanOf(node)), kNoThreshold};
  }
  if (node.children.empty()) return Computed{Leaf(node), kNoThreshold};
  const PatternNode& target = node.body();
  const double room = node.min == 0 ? kOptionalLoopRoom : kLoopRoom;
  const std::optional<PieceId> piece = Get(target, width - room);
  if (!piece) return std::nullopt;
  const double threshold = std::isinf(width) ? Threshold(target) + room : kNoThreshold;
  // Exactly once draws as the body alone, and zero or once as the body made optional.
  if (node.min == 1 && node.max == 1) return Computed{*piece, threshold};
  if (node.min == 0 && node.max == 1) return Computed{pieces_.Optional(*piece), threshold};
  std::u16string caption = CountText(node.min, node.max);
  if (node.possessive) {
    caption += u", possessive";
  } else if (node.lazy) {
    caption += u", lazy";
  }
  // The loop is drawn lazy only for a lazy, non-possessive repetition; for example, lazy {2,5}
  // gets "2–5 times, lazy".
  const PieceId loop = pieces_.Loop(*piece, caption, node.lazy && !node.possessive);
  // With a minimum of 0 the whole loop may be skipped, so it is also made optional.
  return Computed{node.min == 0 ? pieces_.Optional(loop) : loop, threshold};
}

PieceId NodeLayouter::Leaf(const PatternNode& node) {
  const Span span = SpanOf(node);
  const catalogue::Flavor flavor = options_.flavor;
  switch (node.type) {
    case NodeType::kChar: return pieces_.Box(CharText(node), u"literal", true, span);
    case NodeType::kLiteral: return pieces_.Box(DisplayText(node.text), u"literal", true, span);
    case NodeType::kDot:
      return pieces_.Box(node.newline ? u"any character, line breaks too" : u"any character", u"dot", false,
                         span);
    case NodeType::kShorthand:
      if (std::optional<std::u16string_view> name = ShorthandName(node, flavor)) {
        return pieces_.Box(*name, u"class", false, span);
      }
      return pieces_.Box(WrittenShorthand(node, flavor), u"class", true, span);
    case NodeType::kProperty:
      // Negation shows twice here, as "not " and as \P, e.g. "not \P{L}".
      return pieces_.Box((node.negated ? u"not " : u"") + PropertyText(node), u"class", true, span);
    case NodeType::kClass: {
      std::u16string text(node.negated ? u"none of" : u"one of");
      const std::u16string items = ClassItemsText(node, flavor);
      // A class with no items reads just "one of" or "none of".
      if (!items.empty()) text += u" " + items;
      return pieces_.Box(text, u"class", true, span);
    }
    case NodeType::kAnchor: return pieces_.Box(AnchorName(node.anchor_kind, options_.multiline), u"anchor", false, span);
    case NodeType::kBackref:
      if (node.name) return pieces_.Box(u"same as “" + DisplayText(*node.name) + u"”", u"backref", false, span);
      return pieces_.Box(u"same as group " + Number(node.number.value_or(0)), u"backref", false, span);
    case NodeType::kRecursion:
      if (node.name) return pieces_.Box(u"group " + DisplayText(*node.name) + u" again", u"backref", false, span);
      // A recursion with no name and no number, or number 0, refers to the whole pattern.
      if (node.number.value_or(0) == 0) return pieces_.Box(u"the whole pattern again", u"backref", false, span);
      return pieces_.Box(u"group " + Number(*node.number) + u" again", u"backref", false, span);
    case NodeType::kVerb: {
      std::u16string text = u"(*" + DisplayText(node.text);
      if (node.arg) text += u":" + DisplayText(*node.arg);
      return pieces_.Box(text + u")", u"verb", true, span);
    }
    case NodeType::kFlags: return pieces_.Box(u"modes " + DisplayText(node.text), u"verb", false, span);
    case NodeType::kComment:
    case NodeType::kCallout:
      // Comments and callouts match nothing, so they draw as an empty piece.
      return pieces_.Empty();
    case NodeType::kError: return pieces_.Box(u"⚠ " + node.text, u"error", false, span);
    case NodeType::kBalanced: {
      // Two characters, either of which may take two code units.
      const std::size_t first =
          node.text.size() > 1 && IsHighSurrogate(node.text[0]) && IsLowSurrogate(node.text[1]) ? 2 : 1;
      // first is 2 when the text opens with a surrogate pair; open takes that opening character
      // and close the rest, and the min calls keep empty text from going out of range.
      const std::u16string_view text(node.text);
      const std::u16string_view open = text.substr(0, std::min(first, text.size()));
      const std::u16string_view close = text.substr(std::min(first, text.size()));
      return pieces_.Box(u"balanced " + DisplayText(open) + u"…" + DisplayText(close), u"class", false, span);
    }
    case NodeType::kFrontier: {
      // A frontier with no children shows "frontier of " with nothing after it.
      const std::u16string items = node.children.empty() ? u"" : ClassItemsText(node.children[0], flavor);
      return pieces_.Box(u"frontier of " + items, u"anchor", false, span);
    }
    case NodeType::kPosition: {
      std::u16string text(tree::PositionKindName(node.position_kind));
      if (!node.compare.empty()) text += u" " + node.compare;
      // A mark shows its text; other kinds show "." for the cursor or else a number, when present.
      if (node.position_kind == tree::PositionKind::kMark) {
        text += u" " + DisplayText(node.text);
      } else if (node.cursor) {
        text += u" .";
      } else if (node.number) {
        text += u" " + Number(*node.number);
      }
      return pieces_.Box(text, u"anchor", false, span);
    }
    case NodeType::kRange:
    case NodeType::kPosix:
    case NodeType::kEquivalence:
    case NodeType::kSetop: {
      // Class items outside a class: shown as a one-item class would show them.
      PatternNode holder(NodeType::kClass, node.start, node.end);
      // A copy inside a stand-alone class makes ClassItemsText write it bare, since it writes no
      // brackets for the outermost class.
      holder.children.push_back(node.Clone());
      return pieces_.Box(ClassItemsText(holder, flavor), u"class", true, span);
    }
    // These types reach Leaf only when their children are missing.
    case NodeType::kSequence:
    case NodeType::kAlternation:
    case NodeType::kAnd:
    case NodeType::kOptionalSequence:
    case NodeType::kGroup:
    case NodeType::kQuantified:
      break;
  }
  // A node missing the children its type promises.
  return pieces_.Box(u"⚠ This part could not be read", u"error", false, span);
}

}  // namespace qx::railroad
