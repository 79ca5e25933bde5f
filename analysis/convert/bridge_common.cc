/*
 * Helpers shared by the converter's bridges. Edits collects span replacements and applies them
 * from the end of the text backwards, so each offset still points into text that has not changed
 * yet. Notes keeps each message only once. Walk is an explicit-stack pre-order traversal, and Any
 * and FirstErrorMessage stop it early through a captured flag. CanMatchEmpty recurses up to
 * kMaxDepth, and BeginsWithWordChar and EndsWithWordChar follow one child per level for at most 8
 * levels.
 */
#include "analysis/convert/bridge_common.h"

#include <algorithm>

#include "base/utf16.h"

namespace qx::convert::bridge {

bool IsCapture(const tree::PatternNode& node) {
  return node.type == tree::NodeType::kGroup &&
         (node.group_kind == tree::GroupKind::kCapture || node.group_kind == tree::GroupKind::kNamed);
}

bool IsLookaround(const tree::PatternNode& node) {
  if (node.type != tree::NodeType::kGroup) return false;
  switch (node.group_kind) {
    case tree::GroupKind::kLookahead:
    case tree::GroupKind::kNegLookahead:
    case tree::GroupKind::kLookbehind:
    case tree::GroupKind::kNegLookbehind: return true;
    default: return false;
  }
}

using tree::NodeType;
using tree::PatternNode;

void Edits::Add(std::uint32_t start, std::uint32_t end, std::u16string text) {
  edits_.push_back(Edit{start, end, std::move(text)});
}

// Sorting indices rather than edits keeps the insertion index for ties. Example: on "ab",
// Insert(1,"X") then Insert(1,"Y"): Y is applied first ("aYb"), then X goes in at 1 ("aXYb"), so
// the inserts appear in the order added.
std::u16string Edits::Apply(std::u16string_view source) const {
  std::vector<std::size_t> order(edits_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Edit& x = edits_[a];
    const Edit& y = edits_[b];
    if (x.start != y.start) return x.start > y.start;
    if (x.end != y.end) return x.end > y.end;
    return a > b;
  });
  std::u16string out(source);
  for (std::size_t i : order) {
    const Edit& edit = edits_[i];
    // Clamping turns an edit past the end into an append, and an end before its start into an
    // empty span, so replace never gets an out-of-range position.
    const std::size_t start = std::min<std::size_t>(edit.start, out.size());
    const std::size_t end = std::min<std::size_t>(std::max(edit.end, edit.start), out.size());
    out.replace(start, end - start, edit.text);
  }
  return out;
}

// The scan is linear, so it is quadratic over many notes. For a repeated message the first
// severity stays and the later one is dropped.
void Notes::Add(std::u16string message, NoteSeverity severity) {
  for (const ConversionNote& note : notes_) {
    if (note.message == message) return;
  }
  notes_.push_back(ConversionNote{std::move(message), severity});
}

void Notes::Add(std::string_view utf8, NoteSeverity severity) { Add(U(utf8), severity); }

// Routed through Add so that messages already held, or repeated within `notes`, are not added
// twice.
void Notes::Append(const std::vector<ConversionNote>& notes) {
  for (const ConversionNote& note : notes) Add(note.message, note.severity);
}

// Only edits lying wholly inside [start, end) are kept and shifted to offsets relative to start.
// An edit crossing either bound is left out. `start` must not exceed source.size(), or substr
// throws.
std::u16string Edits::ApplyWithin(std::u16string_view source, std::uint32_t start,
                                  std::uint32_t end) const {
  Edits inside;
  for (const Edit& edit : edits_) {
    if (edit.start >= start && edit.end <= end) inside.Add(edit.start - start, edit.end - start, edit.text);
  }
  return inside.Apply(source.substr(start, end - start));
}

std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }

std::u16string Label(catalogue::Flavor flavor) { return U(catalogue::Info(flavor).label); }

// The search resumes after each replacement, so inserted text is never rescanned and matches do
// not overlap. Example: "aaa" with "aa" to "b" gives "ba". An empty `from` returns the message
// unchanged.
std::u16string Relabel(std::u16string_view message, std::u16string_view from,
                       std::u16string_view to) {
  std::u16string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = from.empty() ? std::u16string_view::npos : message.find(from, at);
    if (hit == std::u16string_view::npos) break;
    out.append(message.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(message.substr(at));
  return out;
}

void RelabelAll(std::vector<ConversionNote>& notes, std::u16string_view from,
                std::u16string_view to) {
  for (ConversionNote& note : notes) note.message = Relabel(note.message, from, to);
}

bool HasFlag(std::string_view flags, char letter) {
  return flags.find(letter) != std::string_view::npos;
}

// Letters absent from `order` are dropped, and duplicates collapse. Example: letters "gmi", order
// "imsg" gives "img".
std::string OrderFlags(std::string_view letters, std::string_view order) {
  std::string out;
  for (char c : order) {
    if (HasFlag(letters, c) && !HasFlag(out, c)) out.push_back(c);
  }
  return out;
}

// The do-while emits at least one digit, even for value 0 or digits <= 0. Example: Hex(0x1F, 4)
// produces F, then 1, then pads with zeros to give "001F".
std::u16string Hex(std::uint32_t value, int digits) {
  std::u16string out;
  do {
    out.insert(out.begin(), u"0123456789ABCDEF"[value & 0xF]);
    value >>= 4;
    --digits;
  } while (value != 0 || digits > 0);
  return out;
}

// A surrogate pair is combined. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
// A lone surrogate or a BMP unit is returned as the first unit.
char32_t CodePoint(const PatternNode& node) {
  const std::u16string& t = node.text;
  if (t.empty()) return 0;
  if (t.size() >= 2 && IsHighSurrogate(t[0]) && IsLowSurrogate(t[1])) {
    return 0x10000 + ((static_cast<char32_t>(t[0]) - 0xD800) << 10) + (t[1] - 0xDC00);
  }
  return t[0];
}

void AppendCodePoint(std::u16string& out, char32_t c) { AppendUtf16(out, c); }

namespace {

// The children Walk visits, in order.
void PushChildren(const PatternNode& node, std::vector<const PatternNode*>& stack) {
  // The new children are reversed so that the first child ends on top of the stack and is popped
  // first, giving the in-order visit Walk promises.
  const std::size_t mark = stack.size();
  for (const PatternNode& child : node.children) stack.push_back(&child);
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
}

}  // namespace

// The stack holds pointers into the tree, so the tree must not be changed while the walk runs.
void Walk(const PatternNode& root, const std::function<bool(const PatternNode&)>& visit) {
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (visit(*node)) PushChildren(*node, stack);
  }
}

// Once found, visit returns false for every remaining node. Nothing more is pushed, and the stack
// drains without calling `test` again.
bool Any(const PatternNode& root, const std::function<bool(const PatternNode&)>& test) {
  bool found = false;
  Walk(root, [&](const PatternNode& node) {
    if (found) return false;
    if (test(node)) found = true;
    return !found;
  });
  return found;
}

namespace {

// Past kMaxDepth the answer is true, the assumption that allows empty. Sequences and `and` need
// every child (an empty one counts as true), alternations need any child, an empty alternation
// counts as true, and other groups look only at their first child.
bool CanMatchEmptyAt(const PatternNode& node, int depth) {
  if (depth > kMaxDepth) return true;
  switch (node.type) {
    case NodeType::kSequence:
    case NodeType::kAnd:
      return std::all_of(node.children.begin(), node.children.end(),
                         [&](const PatternNode& c) { return CanMatchEmptyAt(c, depth + 1); });
    case NodeType::kOptionalSequence:
      return true;
    case NodeType::kAlternation:
      return node.children.empty() ||
             std::any_of(node.children.begin(), node.children.end(),
                         [&](const PatternNode& c) { return CanMatchEmptyAt(c, depth + 1); });
    case NodeType::kGroup:
      switch (node.group_kind) {
        case tree::GroupKind::kLookahead:
        case tree::GroupKind::kNegLookahead:
        case tree::GroupKind::kLookbehind:
        case tree::GroupKind::kNegLookbehind:
          return true;
        default:
          return node.children.empty() || CanMatchEmptyAt(node.children[0], depth + 1);
      }
    case NodeType::kQuantified:
      return node.min == 0 || node.children.empty() ||
             CanMatchEmptyAt(node.children[0], depth + 1);
    case NodeType::kChar:
    case NodeType::kLiteral:
    case NodeType::kDot:
    case NodeType::kShorthand:
    case NodeType::kProperty:
    case NodeType::kClass:
    case NodeType::kRange:
    case NodeType::kPosix:
    case NodeType::kEquivalence:
    case NodeType::kBalanced:
      return false;
    case NodeType::kSetop:
    case NodeType::kAnchor:
    case NodeType::kBackref:
    case NodeType::kRecursion:
    case NodeType::kPosition:
    case NodeType::kFlags:
    case NodeType::kComment:
    case NodeType::kVerb:
    case NodeType::kCallout:
    case NodeType::kFrontier:
    case NodeType::kError:
      return true;
  }
  return true;
}

}  // namespace

bool CanMatchEmpty(const PatternNode& node) { return CanMatchEmptyAt(node, 0); }

// Only ASCII [0-9A-Za-z_] counts, and a char with empty text reads as 0, giving false. A repeat
// with min 0 may be skipped, so it answers false. Any other node type, such as an alternation,
// answers false. Nesting deeper than 8 levels also gives false.
bool BeginsWithWordChar(const PatternNode* node) {
  for (int depth = 0; node != nullptr && depth < 8; ++depth) {
    switch (node->type) {
      case NodeType::kChar:
      case NodeType::kLiteral: {
        const char16_t c = node->text.empty() ? 0 : node->text[0];
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               c == u'_';
      }
      case NodeType::kShorthand:
        return node->text == u"w" || node->text == u"d";
      case NodeType::kSequence:
        node = node->children.empty() ? nullptr : &node->children.front();
        break;
      case NodeType::kGroup:
      case NodeType::kQuantified:
        if (node->type == NodeType::kQuantified && node->min == 0) return false;
        node = node->children.empty() ? nullptr : &node->children.front();
        break;
      default:
        return false;
    }
  }
  return false;
}

// Mirrors BeginsWithWordChar, except that a sequence is followed through its last item and a char
// through its last code unit.
bool EndsWithWordChar(const PatternNode* node) {
  for (int depth = 0; node != nullptr && depth < 8; ++depth) {
    switch (node->type) {
      case NodeType::kChar:
      case NodeType::kLiteral: {
        const char16_t c = node->text.empty() ? 0 : node->text.back();
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               c == u'_';
      }
      case NodeType::kShorthand:
        return node->text == u"w" || node->text == u"d";
      case NodeType::kSequence:
        node = node->children.empty() ? nullptr : &node->children.back();
        break;
      case NodeType::kGroup:
      case NodeType::kQuantified:
        if (node->type == NodeType::kQuantified && node->min == 0) return false;
        node = node->children.empty() ? nullptr : &node->children.front();
        break;
      default:
        return false;
    }
  }
  return false;
}

// Stops pushing children once a message is set, as Any does, so the result is the first error in
// pre-order.
std::optional<std::u16string> FirstErrorMessage(const PatternNode& root) {
  std::optional<std::u16string> message;
  Walk(root, [&](const PatternNode& node) {
    if (message) return false;
    if (node.type == NodeType::kError) message = node.text;
    return !message;
  });
  return message;
}

}  // namespace qx::convert::bridge
