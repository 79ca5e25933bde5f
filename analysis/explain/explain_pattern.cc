#include "analysis/explain/explain_pattern.h"

#include <cassert>
#include <utility>

#include "analysis/explain/explain_parts.h"

namespace qx::explain {

RowPath RowPath::Then(std::uint32_t i) const {
  // Builders nest at most two rows deep; never write past the array, even
  // in a build without asserts.
  assert(depth < kMaxDepth && "a builder nests rows deeper than RowPath holds");
  if (depth >= kMaxDepth) return *this;
  RowPath next = *this;
  next.index[next.depth++] = i;
  return next;
}

ExplainItem& Head::Row(const RowPath& path) {
  ExplainItem* row = &item;
  for (std::uint8_t i = 0; i < path.depth; ++i) row = &row->children[path.index[i]];
  return *row;
}

RowPath Head::AddRow(const RowPath& parent, ExplainItem row) {
  std::vector<ExplainItem>& siblings = Row(parent).children;
  siblings.push_back(std::move(row));
  return parent.Then(static_cast<std::uint32_t>(siblings.size() - 1));
}

void Head::AddNode(const RowPath& parent, const PatternNode& node, const ExplainContext& context,
                   bool in_class) {
  const RowPath path = AddRow(parent, ExplainItem());
  pending.push_back({path, &node, context, in_class});
}

void Head::AddItemsOf(const RowPath& parent, const PatternNode& node, const ExplainContext& context) {
  if (node.type != NodeType::kSequence) return AddNode(parent, node, context);
  // A mode switch lasts to the end of the enclosing group: the items after it
  // are read under its modes.
  ExplainContext running = context;
  for (const PatternNode& child : node.children) {
    AddNode(parent, child, running);
    if (child.type == NodeType::kFlags) running = ContextAfterModes(running, child.text);
  }
}

void Head::Embed(const RowPath& parent, Head other) {
  const RowPath at = AddRow(parent, std::move(other.item));
  for (Pending& p : other.pending) {
    RowPath rebased = at;
    for (std::uint8_t i = 0; i < p.path.depth; ++i) rebased = rebased.Then(p.path.index[i]);
    p.path = rebased;
    pending.push_back(std::move(p));
  }
}

ExplainItem NotClosedRow(const PatternNode& node, std::u16string_view close) {
  ExplainItem row(node.start, node.end, Badge::kLiteral, u"Not closed yet: add “" + std::u16string(close) + u"”");
  row.glyph = u"…";
  row.unfinished = true;
  return row;
}

namespace {

// A quantified node is its target's row, widened to the whole node, with one
// more child: the quantifier. Ruby and Rust stack quantifiers (a{2}{3}), so
// the chain is walked in a loop.
Head ExplainQuantified(const PatternNode& node, const ExplainContext& context) {
  std::vector<const PatternNode*> chain{&node};
  while (chain.back()->body().type == NodeType::kQuantified) chain.push_back(&chain.back()->body());
  Head head = ExplainNode(chain.back()->body(), context, false);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    head.AddRow(RowPath(), QuantifierRow(**it, context));
  }
  head.item.start = node.start;
  head.item.end = node.end;
  return head;
}

}  // namespace

Head ExplainNode(const PatternNode& node, const ExplainContext& context, bool in_class) {
  switch (node.type) {
    case NodeType::kSequence: return ExplainSequence(node, context);
    case NodeType::kAlternation: return ExplainAlternation(node, context);
    case NodeType::kAnd: return ExplainAnd(node, context);
    case NodeType::kOptionalSequence: return ExplainOptionalSequence(node, context);
    case NodeType::kGroup: return ExplainGroup(node, context);
    case NodeType::kQuantified:
      if (node.children.empty()) break;
      return ExplainQuantified(node, context);
    case NodeType::kChar: return Head(ExplainChar(node, context, in_class));
    case NodeType::kLiteral: return Head(ExplainLiteral(node, context));
    case NodeType::kDot: return Head(ExplainDot(node, context));
    case NodeType::kShorthand: return Head(ExplainShorthand(node, context, in_class));
    case NodeType::kProperty: return Head(ExplainProperty(node, context, in_class));
    case NodeType::kClass: return ExplainClass(node, context);
    case NodeType::kRange: return Head(ExplainRange(node, context));
    case NodeType::kPosix: return Head(ExplainPosix(node, context));
    case NodeType::kEquivalence: return Head(ExplainEquivalence(node));
    case NodeType::kSetop: return Head(ExplainSetop(node));
    case NodeType::kAnchor: return Head(ExplainAnchor(node, context));
    case NodeType::kBackref: return Head(ExplainBackref(node, context));
    case NodeType::kRecursion: return Head(ExplainRecursion(node, context));
    case NodeType::kPosition: return Head(ExplainPosition(node));
    case NodeType::kFlags: return Head(ExplainFlags(node, context));
    case NodeType::kComment: return Head(ExplainComment(node));
    case NodeType::kVerb: return Head(ExplainVerb(node));
    case NodeType::kCallout: return Head(ExplainCallout(node));
    case NodeType::kBalanced: return Head(ExplainBalanced(node));
    case NodeType::kFrontier: return ExplainFrontier(node, context);
    case NodeType::kError: return Head(ExplainError(node));
  }
  // A node missing the children its type promises: say so rather than guess.
  ExplainItem row(node.start, node.end, Badge::kError, u"This part could not be read");
  row.warn = true;
  return Head(std::move(row));
}

namespace {

// Vim's \c and \C set the case for the whole pattern, wherever they stand
// (\c winning over \C), and over the i flag.
ExplainContext WithVimCase(const PatternNode& root, ExplainContext context) {
  bool ignore = false, match = false;
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kFlags) {
      ignore = ignore || node->text == u"c";
      match = match || node->text == u"C";
    }
    for (const PatternNode& child : node->children) stack.push_back(&child);
  }
  if (ignore) {
    context.ignore_case = true;
  } else if (match) {
    context.ignore_case = false;
  }
  return context;
}

// PCRE2's (*UCP) stands before the pattern and, like the u flag, gives
// every class after it every script's characters.
ExplainContext WithLeadingSettings(const PatternNode& root, ExplainContext context) {
  const PatternNode* first = &root;
  if (first->type == NodeType::kAlternation && !first->children.empty()) first = &first->children[0];
  if (first->type != NodeType::kSequence) {
    if (first->type == NodeType::kVerb && first->text == u"UCP") context.ucp = true;
    return context;
  }
  for (const PatternNode& item : first->children) {
    if (item.type != NodeType::kVerb) break;
    if (item.text == u"UCP") context.ucp = true;
  }
  return context;
}

}  // namespace

std::vector<ExplainItem> ExplainTree(const PatternNode& root, const ExplainContext& given) {
  const ExplainContext context =
      given.flavor == catalogue::Flavor::kVim ? WithVimCase(root, given) : WithLeadingSettings(root, given);
  struct Task {
    ExplainItem* slot;
    Pending pending;
  };
  // The top rows live in `top`; each head is placed into its slot before the
  // slots below it are filled, and no vector grows once its slots are handed
  // out, so the pointers on the stack stay valid.
  Head top;
  top.AddItemsOf(RowPath(), root, context);
  ExplainItem container = std::move(top.item);
  std::vector<Task> stack;
  for (Pending& p : top.pending) stack.push_back({&container.children[p.path.index[0]], std::move(p)});
  while (!stack.empty()) {
    Task task = std::move(stack.back());
    stack.pop_back();
    Head head = ExplainNode(*task.pending.node, task.pending.context, task.pending.in_class);
    *task.slot = std::move(head.item);
    for (Pending& p : head.pending) {
      ExplainItem* slot = task.slot;
      for (std::uint8_t i = 0; i < p.path.depth; ++i) slot = &slot->children[p.path.index[i]];
      stack.push_back({slot, std::move(p)});
    }
  }
  return std::move(container.children);
}

std::vector<ExplainItem> ExplainPattern(const tree::ParsedPattern& parsed, std::u16string_view flags,
                                        catalogue::Flavor flavor, std::u16string_view source) {
  if (source.empty()) return {};
  return ExplainTree(parsed.root, MakeExplainContext(flavor, flags, parsed.groups, source));
}

}  // namespace qx::explain
