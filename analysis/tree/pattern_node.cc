/*
 * Holds the shared machinery of the pattern tree: the name tables for the enums, the destructor
 * and deep copy that use explicit stacks, the builders readers assemble trees with, and the walks
 * over finished trees. A reader gathers a branch's items, and MakeSequence folds runs of plain
 * chars into literals and wraps them. MakeDisjunction then either returns a lone branch or builds
 * an alternation, and OpenGroup chains these steps for readers that keep open groups on a stack.
 * NodeChildren defines the common walk that NodePathAt and TreeParsesCleanly follow.
 * TreeParsesCleanly also reaches into classes and conditional assertions on its own.
 */
#include "analysis/tree/pattern_node.h"

#include <utility>

#include "base/utf16.h"

namespace qx::tree {

// Each name switch lists every enumerator and has no default, so a compiler that warns on
// unhandled enum values flags a newly added kind that has no name. The trailing empty string is
// returned only for a value outside the enumeration.
std::u16string_view NodeTypeName(NodeType type) {
  switch (type) {
    case NodeType::kSequence: return u"sequence";
    case NodeType::kAlternation: return u"alternation";
    case NodeType::kAnd: return u"and";
    case NodeType::kOptionalSequence: return u"optionalSequence";
    case NodeType::kGroup: return u"group";
    case NodeType::kQuantified: return u"quantified";
    case NodeType::kChar: return u"char";
    case NodeType::kLiteral: return u"literal";
    case NodeType::kDot: return u"dot";
    case NodeType::kShorthand: return u"shorthand";
    case NodeType::kProperty: return u"property";
    case NodeType::kClass: return u"class";
    case NodeType::kRange: return u"range";
    case NodeType::kPosix: return u"posix";
    case NodeType::kEquivalence: return u"equivalence";
    case NodeType::kSetop: return u"setop";
    case NodeType::kAnchor: return u"anchor";
    case NodeType::kBackref: return u"backref";
    case NodeType::kRecursion: return u"recursion";
    case NodeType::kPosition: return u"position";
    case NodeType::kFlags: return u"flags";
    case NodeType::kComment: return u"comment";
    case NodeType::kVerb: return u"verb";
    case NodeType::kCallout: return u"callout";
    case NodeType::kBalanced: return u"balanced";
    case NodeType::kFrontier: return u"frontier";
    case NodeType::kError: return u"error";
  }
  return u"";
}

std::u16string_view GroupKindName(GroupKind kind) {
  switch (kind) {
    case GroupKind::kCapture: return u"capture";
    case GroupKind::kNamed: return u"named";
    case GroupKind::kNoncapture: return u"noncapture";
    case GroupKind::kAtomic: return u"atomic";
    case GroupKind::kLookahead: return u"lookahead";
    case GroupKind::kNegLookahead: return u"negLookahead";
    case GroupKind::kLookbehind: return u"lookbehind";
    case GroupKind::kNegLookbehind: return u"negLookbehind";
    case GroupKind::kModifiers: return u"modifiers";
    case GroupKind::kBranchReset: return u"branchReset";
    case GroupKind::kConditional: return u"conditional";
    case GroupKind::kBalancing: return u"balancing";
    case GroupKind::kAbsent: return u"absent";
    case GroupKind::kScriptRun: return u"scriptRun";
  }
  return u"";
}

std::u16string_view AnchorKindName(AnchorKind kind) {
  switch (kind) {
    case AnchorKind::kStart: return u"start";
    case AnchorKind::kEnd: return u"end";
    case AnchorKind::kTextStart: return u"textStart";
    case AnchorKind::kTextEnd: return u"textEnd";
    case AnchorKind::kTextEndNewline: return u"textEndNewline";
    case AnchorKind::kSearchStart: return u"searchStart";
    case AnchorKind::kKeep: return u"keep";
    case AnchorKind::kMatchEnd: return u"matchEnd";
    case AnchorKind::kBoundary: return u"boundary";
    case AnchorKind::kNonBoundary: return u"nonBoundary";
    case AnchorKind::kWordStart: return u"wordStart";
    case AnchorKind::kWordEnd: return u"wordEnd";
    case AnchorKind::kWordStartHalf: return u"wordStartHalf";
    case AnchorKind::kWordEndHalf: return u"wordEndHalf";
    case AnchorKind::kGraphemeBoundary: return u"graphemeBoundary";
    case AnchorKind::kSymbolStart: return u"symbolStart";
    case AnchorKind::kSymbolEnd: return u"symbolEnd";
  }
  return u"";
}

std::u16string_view ConditionKindName(ConditionKind kind) {
  switch (kind) {
    case ConditionKind::kGroup: return u"group";
    case ConditionKind::kRecursion: return u"recursion";
    case ConditionKind::kDefine: return u"define";
    case ConditionKind::kVersion: return u"version";
    case ConditionKind::kAssert: return u"assert";
  }
  return u"";
}

std::u16string_view PositionKindName(PositionKind kind) {
  switch (kind) {
    case PositionKind::kCursor: return u"cursor";
    case PositionKind::kVisual: return u"visual";
    case PositionKind::kComposing: return u"composing";
    case PositionKind::kMark: return u"mark";
    case PositionKind::kLine: return u"line";
    case PositionKind::kColumn: return u"column";
    case PositionKind::kVcolumn: return u"vcolumn";
  }
  return u"";
}

PatternNode::~PatternNode() {
  // A leaf returns here without building a stack.
  if (children.empty()) return;
  // Children are moved onto a flat stack before they die, so each destructor
  // that runs here finds its own children already gone.
  std::vector<PatternNode> stack = std::move(children);
  while (!stack.empty()) {
    // Moving the node out and popping it leaves `last` holding the children. These are moved to
    // the stack and cleared, so when `last` dies at the end of the iteration its own destructor
    // finds nothing and returns at once. A chain of 100,000 nested groups is torn down this way
    // without 100,000 nested destructor calls.
    PatternNode last = std::move(stack.back());
    stack.pop_back();
    for (PatternNode& child : last.children) stack.push_back(std::move(child));
    last.children.clear();
  }
}

// Works through pairs of a source node and its copy. Each pair sizes the copy's children to match,
// copies every child's own fields, then pushes that child's pair, so a deep tree costs heap
// entries rather than call frames.
PatternNode PatternNode::Clone() const {
  PatternNode copy;
  // Assigning through NodeFields copies every field except `children`, which the deleted copy
  // assignment of PatternNode would otherwise refuse. The children are rebuilt level by level in
  // the loop.
  static_cast<NodeFields&>(copy) = static_cast<const NodeFields&>(*this);
  std::vector<std::pair<const PatternNode*, PatternNode*>> stack{{this, &copy}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    // Each vector is filled completely before pointers into it are taken,
    // and never grows again, so the pointers on the stack stay valid.
    to->children.resize(from->children.size());
    for (std::size_t i = 0; i < from->children.size(); ++i) {
      static_cast<NodeFields&>(to->children[i]) =
          static_cast<const NodeFields&>(from->children[i]);
      stack.push_back({&from->children[i], &to->children[i]});
    }
  }
  return copy;
}

// The code point is appended as UTF-16, so U+1F600 becomes two code units in `text`. A non-empty
// `note` later keeps this char out of literal folding.
PatternNode MakeChar(std::uint32_t start, std::uint32_t end, char32_t code_point,
                     std::u16string note) {
  PatternNode node(NodeType::kChar, start, end);
  AppendUtf16(node.text, code_point);
  node.note = std::move(note);
  return node;
}

PatternNode MakeError(std::uint32_t start, std::uint32_t end, std::u16string message) {
  PatternNode node(NodeType::kError, start, end);
  node.text = std::move(message);
  return node;
}

PatternNode MakeAnchor(std::uint32_t start, std::uint32_t end, AnchorKind kind) {
  PatternNode node(NodeType::kAnchor, start, end);
  node.anchor_kind = kind;
  return node;
}

// Items are moved into a new vector, which then replaces `items` whole. For "ab\ncd\x41e" the
// items a, b, noted \n, c, d, noted \x41, e become lit{ab}, char, lit{cd}, char, char{e}. A
// literal spans from its first char's start to its last char's end.
void FoldLiterals(std::vector<PatternNode>& items) {
  std::vector<PatternNode> folded;
  folded.reserve(items.size());
  std::size_t i = 0;
  while (i < items.size()) {
    // A char with empty text, known only by name, has no value to join, so like a noted char it
    // breaks a run.
    auto plain = [&](std::size_t k) {
      return k < items.size() && items[k].type == NodeType::kChar && items[k].note.empty() &&
             !items[k].text.empty();
    };
    // Testing both `i` and `i + 1` is what leaves a lone plain char unfolded. The bound check in
    // `plain` makes a position past the end count as not plain.
    if (!plain(i) || !plain(i + 1)) {
      folded.push_back(std::move(items[i]));
      ++i;
      continue;
    }
    PatternNode literal(NodeType::kLiteral, items[i].start, items[i].end);
    while (plain(i)) {
      literal.text += items[i].text;
      literal.end = items[i].end;
      ++i;
    }
    folded.push_back(std::move(literal));
  }
  items = std::move(folded);
}

PatternNode MakeSequence(std::vector<PatternNode>& items, std::uint32_t start, std::uint32_t end) {
  FoldLiterals(items);
  PatternNode sequence(NodeType::kSequence, start, end);
  sequence.children = std::move(items);
  // A moved-from vector is only guaranteed valid, not empty. The clear is what actually leaves
  // `items` empty for the next branch.
  items.clear();
  return sequence;
}

// A single branch comes back as it is, so a one-branch group gets a sequence body rather than an
// alternation of one. Two or more become an alternation spanning `start` to `end`.
PatternNode MakeDisjunction(std::vector<PatternNode>& branches, std::uint32_t start, std::uint32_t end) {
  if (branches.size() == 1) {
    PatternNode only = std::move(branches[0]);
    branches.clear();
    return only;
  }
  PatternNode alternation(NodeType::kAlternation, start, end);
  alternation.children = std::move(branches);
  branches.clear();
  return alternation;
}

// `sequence_start` is not moved here, so the reader has to set it to the next branch's start
// before that branch's items arrive.
void OpenGroup::EndBranch(std::uint32_t end) { alternatives.push_back(MakeSequence(items, sequence_start, end)); }

// EndBranch has just pushed a branch, so `front()` always has an element and gives the first
// branch's start as the body start. For "(?:x|)" the body alternation spans 3-5 over branches at
// 3-4 and 5-5.
PatternNode OpenGroup::TakeBody(std::uint32_t body_end) {
  EndBranch(body_end);
  const std::uint32_t body_start = alternatives.front().start;
  return MakeDisjunction(alternatives, body_start, body_end);
}

// `group` is moved out, so an OpenGroup is spent after Close. The body ends at `body_end`, where
// the closing text begins, and the group at `end`. For "(?:x|)" these are 5 and 6.
PatternNode OpenGroup::Close(std::uint32_t body_end, std::uint32_t end, bool terminated) {
  PatternNode body = TakeBody(body_end);
  PatternNode closed = std::move(group);
  closed.end = end;
  closed.unterminated = !terminated;
  closed.children.push_back(std::move(body));
  return closed;
}

// A group or quantified node yields only `children[0]`, so a conditional's assertion at
// `children[1]` is left out. Every type not listed yields nothing, so walks built on this never
// enter class items or range ends.
std::vector<const PatternNode*> NodeChildren(const PatternNode& node) {
  std::vector<const PatternNode*> out;
  switch (node.type) {
    case NodeType::kSequence:
    case NodeType::kAlternation:
      for (const PatternNode& child : node.children) out.push_back(&child);
      break;
    case NodeType::kGroup:
    case NodeType::kQuantified:
      if (!node.children.empty()) out.push_back(&node.children[0]);
      break;
    default:
      break;
  }
  return out;
}

// A span counts as holding its end offset, so at a boundary the earlier sibling wins. In "x(ab)+",
// offset 1 stops at char x (0-1) rather than entering the group (1-5). The root is always the
// first entry, even when the offset lies outside it.
std::vector<const PatternNode*> NodePathAt(const PatternNode& root, std::uint32_t offset) {
  std::vector<const PatternNode*> path{&root};
  for (;;) {
    const PatternNode* next = nullptr;
    for (const PatternNode* child : NodeChildren(*path.back())) {
      if (child->start <= offset && offset <= child->end) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return path;
    path.push_back(next);
  }
}

namespace {

// A class is clean when neither it nor a class nested in it is unterminated
// or holds an error item.
bool ClassIsClean(const PatternNode& cls) {
  // Only items whose type is class are pushed. The `unterminated` flag is tested on each class as
  // it is popped, the outer one first.
  std::vector<const PatternNode*> stack{&cls};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->unterminated) return false;
    for (const PatternNode& item : node->children) {
      if (item.type == NodeType::kError) return false;
      if (item.type == NodeType::kClass) stack.push_back(&item);
    }
  }
  return true;
}

}  // namespace

// Adds two steps to the NodeChildren walk. A class goes to ClassIsClean, because class items lie
// outside that walk. A group with an assert condition also pushes `children[1]`, so "(?(?=[a)b|c)"
// fails on the unterminated class inside its assertion. The walk returns at the first fault it
// finds.
bool TreeParsesCleanly(const PatternNode& root) {
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case NodeType::kError:
        return false;
      case NodeType::kClass:
        if (!ClassIsClean(*node)) return false;
        break;
      case NodeType::kGroup:
        if (node->unterminated) return false;
        // The size check keeps an assert condition whose group holds only a body from reading past
        // the vector.
        if (node->condition && node->condition->kind == ConditionKind::kAssert &&
            node->children.size() > 1) {
          stack.push_back(&node->children[1]);
        }
        break;
      default:
        break;
    }
    for (const PatternNode* child : NodeChildren(*node)) stack.push_back(child);
  }
  return true;
}

// Only the first alternative is looked at, so "(?i)a|(?m)b" gives "i". For "(?i-m)(?^x)(?i)", the
// letters after '-' are skipped, '^' itself is skipped, and the repeated i is dropped. That leaves
// "ix", with `at` reaching 15.
LeadingModes FindLeadingModes(const PatternNode& root, std::u16string_view source) {
  const PatternNode* first = &root;
  if (root.type == NodeType::kAlternation && !root.children.empty()) first = &root.children[0];
  LeadingModes modes;
  if (first->type != NodeType::kSequence) return modes;
  std::uint32_t at = 0;
  for (const PatternNode& item : first->children) {
    // Each switch must start where the previous one ended, the first at 0. A comment between two
    // switches, or a group such as "(?i:a)", ends the run.
    if (item.type != NodeType::kFlags || item.start != at) break;
    for (char16_t letter : item.text) {
      if (letter == u'-') break;
      if (letter == u'^') continue;
      if (modes.letters.find(letter) == std::u16string::npos) modes.letters.push_back(letter);
    }
    at = item.end;
  }
  // If `at` lies past the end of `source`, the switches cannot be cut from it, and `source` is
  // left empty.
  if (at <= source.size()) modes.source = std::u16string(source.substr(0, at));
  return modes;
}

}  // namespace qx::tree
