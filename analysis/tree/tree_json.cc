/*
 * Converts a parsed pattern tree into the JSON values the page reads. NodeToJson visits nodes in
 * post-order with an explicit stack of frames, so each child's JSON is finished before its
 * parent's. OneNode then builds the parent's object from its type's fields and moves the finished
 * children in under keys such as items, body or target. ParsedPatternToJson pairs the root with
 * the group list.
 */
#include "analysis/tree/tree_json.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/utf16.h"

namespace qx::tree {
namespace {

using json::Array;
using json::Object;
using json::Value;

Value Span(std::uint32_t start, std::uint32_t end) {
  Value span = Object();
  span.Set(u"start", start);
  span.Set(u"end", end);
  return span;
}

// The assertion, when given, is moved in, leaving the caller's value moved-from; text appears only
// for a version condition.
Value ConditionJson(const GroupCondition& condition, Value* assertion) {
  Value out = Object();
  out.Set(u"kind", ConditionKindName(condition.kind));
  out.Set(u"start", condition.start);
  out.Set(u"end", condition.end);
  if (condition.number) out.Set(u"number", *condition.number);
  if (condition.name) out.Set(u"name", *condition.name);
  if (condition.kind == ConditionKind::kVersion) out.Set(u"text", condition.text);
  if (assertion != nullptr) out.Set(u"assertion", std::move(*assertion));
  return out;
}

// The object of one node, given the JSON of its children in order.
Value OneNode(const PatternNode& node, std::vector<Value>& kids) {
  Value out = Object();
  out.Set(u"type", NodeTypeName(node.type));
  out.Set(u"start", node.start);
  out.Set(u"end", node.end);
  // Moves every finished child into one array under key, in order, leaving kids holding moved-from
  // values.
  auto list = [&](std::u16string_view key) {
    Array array;
    array.reserve(kids.size());
    for (Value& kid : kids) array.push_back(std::move(kid));
    out.Set(key, std::move(array));
  };
  // Takes child i, or a null value when the node has fewer children, so a group with no children
  // gets body: null. Each call moves the child out, so asking twice for one index yields a
  // moved-from value.
  auto kid = [&](std::size_t i) { return i < kids.size() ? std::move(kids[i]) : Value(); };
  switch (node.type) {
    case NodeType::kSequence:
    case NodeType::kOptionalSequence:
      list(u"items");
      break;
    case NodeType::kAlternation:
      list(u"alternatives");
      break;
    case NodeType::kAnd:
      list(u"branches");
      break;
    case NodeType::kGroup:
      out.Set(u"kind", GroupKindName(node.group_kind));
      out.Set(u"body", kid(0));
      out.Set(u"unterminated", node.unterminated);
      if (node.number) out.Set(u"number", *node.number);
      if (node.name) out.Set(u"name", *node.name);
      if (node.group_kind == GroupKind::kModifiers) out.Set(u"modifiers", node.text);
      if (node.condition) {
        // The assertion is the second child, passed on only when it exists; otherwise the
        // condition object has no assertion field.
        Value assertion = kid(1);
        out.Set(u"condition",
                ConditionJson(*node.condition, kids.size() > 1 ? &assertion : nullptr));
      }
      if (node.arg) out.Set(u"balance", *node.arg);
      if (node.limit) out.Set(u"limit", *node.limit);
      break;
    case NodeType::kQuantified:
      out.Set(u"min", node.min);
      // A missing max is written as no max field, not as null; the quantifier's own start and end
      // go in a nested object.
      if (node.max) out.Set(u"max", *node.max);
      out.Set(u"lazy", node.lazy);
      out.Set(u"possessive", node.possessive);
      out.Set(u"quantifier", Span(node.quantifier_start, node.quantifier_end));
      out.Set(u"target", kid(0));
      break;
    case NodeType::kChar:
      out.Set(u"value", node.text);
      if (!node.note.empty()) out.Set(u"note", node.note);
      break;
    case NodeType::kLiteral:
    case NodeType::kEquivalence:
      out.Set(u"value", node.text);
      break;
    case NodeType::kDot:
      if (node.newline) out.Set(u"newline", true);
      break;
    case NodeType::kShorthand:
      out.Set(u"letter", node.text);
      if (node.arg) out.Set(u"arg", *node.arg);
      if (node.newline) out.Set(u"newline", true);
      break;
    case NodeType::kProperty:
      out.Set(u"negated", node.negated);
      out.Set(u"body", node.text);
      if (node.literal) out.Set(u"literal", true);
      break;
    case NodeType::kClass:
      out.Set(u"negated", node.negated);
      list(u"items");
      out.Set(u"unterminated", node.unterminated);
      if (node.newline) out.Set(u"newline", true);
      break;
    case NodeType::kRange:
      out.Set(u"from", kid(0));
      out.Set(u"to", kid(1));
      break;
    case NodeType::kPosix:
      out.Set(u"name", node.text);
      out.Set(u"negated", node.negated);
      break;
    case NodeType::kSetop:
      out.Set(u"op", node.text);
      break;
    case NodeType::kAnchor:
      out.Set(u"kind", AnchorKindName(node.anchor_kind));
      if (!node.bound.empty()) out.Set(u"bound", node.bound);
      break;
    case NodeType::kBackref:
    case NodeType::kRecursion:
      if (node.name) {
        out.Set(u"name", *node.name);
      } else {
        out.Set(u"number", node.number.value_or(0));
      }
      break;
    case NodeType::kPosition:
      out.Set(u"kind", PositionKindName(node.position_kind));
      out.Set(u"compare", node.compare);
      if (node.position_kind == PositionKind::kMark) {
        out.Set(u"mark", node.text);
      } else if (node.cursor) {
        out.Set(u"cursor", true);
      } else if (node.number) {
        out.Set(u"value", *node.number);
      }
      break;
    case NodeType::kFlags:
      out.Set(u"modifiers", node.text);
      break;
    case NodeType::kComment:
      out.Set(u"text", node.text);
      break;
    case NodeType::kVerb:
      out.Set(u"name", node.text);
      if (node.arg) out.Set(u"arg", *node.arg);
      break;
    case NodeType::kCallout:
      out.Set(u"arg", node.text);
      break;
    case NodeType::kBalanced: {
      // Two characters, either of which may take two code units.
      const std::size_t first = node.text.size() > 1 && IsHighSurrogate(node.text[0]) &&
                                        IsLowSurrogate(node.text[1])
                                    ? 2
                                    : 1;
      // The first character takes two units when the text starts with a surrogate pair. For ()
      // first is 1, giving open ( and close ); for a pair followed by x, first is 2.
      out.Set(u"open", node.text.substr(0, first));
      // std::min keeps substr from starting past the end: with empty text, first is 1 and size is
      // 0, so close is empty instead of substr throwing out_of_range.
      out.Set(u"close", node.text.substr(std::min(first, node.text.size())));
      break;
    }
    case NodeType::kFrontier:
      out.Set(u"set", kid(0));
      break;
    case NodeType::kError:
      out.Set(u"message", node.text);
      break;
  }
  return out;
}

}  // namespace

Value NodeToJson(const PatternNode& node) {
  struct Frame {
    const PatternNode* node;
    std::size_t next = 0;
    std::vector<Value> kids;
  };
  std::vector<Frame> stack;
  stack.push_back({&node, 0, {}});
  Value result;
  while (!stack.empty()) {
    // top is used only until the next push_back, which may reallocate the stack; after a push the
    // loop continues and reads the back afresh.
    Frame& top = stack.back();
    // Children are entered one at a time; a node is finished only when next has passed all its
    // children, so its kids hold their JSON in order.
    if (top.next < top.node->children.size()) {
      const PatternNode* child = &top.node->children[top.next++];
      stack.push_back({child, 0, {}});
      continue;
    }
    // OneNode must run before pop_back, since top refers to the frame being removed.
    Value done = OneNode(*top.node, top.kids);
    stack.pop_back();
    // An empty stack means the root just finished; otherwise its JSON becomes the next child of
    // its parent frame.
    if (stack.empty()) {
      result = std::move(done);
    } else {
      stack.back().kids.push_back(std::move(done));
    }
  }
  return result;
}

Value GroupsToJson(const std::vector<GroupEntry>& entries) {
  Array groups;
  for (const GroupEntry& entry : entries) {
    Value group = Object();
    group.Set(u"number", entry.number);
    // The number is always written; the name only for named groups.
    if (entry.name) group.Set(u"name", *entry.name);
    groups.push_back(std::move(group));
  }
  return groups;
}

Value ParsedPatternToJson(const ParsedPattern& parsed) {
  Value out = Object();
  out.Set(u"root", NodeToJson(parsed.root));
  out.Set(u"groups", GroupsToJson(parsed.groups));
  return out;
}

}  // namespace qx::tree
