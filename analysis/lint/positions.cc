/*
 * Answers where a quantifier belongs in a parsed pattern. It uses the chain of nodes that
 * tree::NodePathAt returns for a position, root first and innermost last, so the reverse walks
 * start innermost. Two node-type predicates decide which nodes count.
 */
#include "analysis/lint/positions.h"

#include <algorithm>
#include <vector>

#include "analysis/tree/parse_pattern.h"

namespace qx::lint {
namespace {

using tree::NodeType;
using tree::PatternNode;

// These types have inner positions that are not boundaries between atoms, so a caret inside one is
// moved to its end.
bool IsAtomWithInside(NodeType type) {
  return type == NodeType::kClass || type == NodeType::kShorthand || type == NodeType::kProperty ||
         type == NodeType::kChar || type == NodeType::kBackref;
}

// The node types that are not atoms a quantifier could follow.
bool TakesNoQuantifier(NodeType type) {
  switch (type) {
    case NodeType::kSequence:
    case NodeType::kAlternation:
    case NodeType::kAnchor:
    case NodeType::kError:
    case NodeType::kVerb:
    case NodeType::kComment:
    case NodeType::kFlags:
    case NodeType::kCallout: return true;
    default: return false;
  }
}

}  // namespace

Slot QuantifierSlot(const PatternNode& root, std::uint32_t position) {
  // Clamping makes a position past the end act as the end, e.g. "ab" at 9 acts as 2.
  std::uint32_t p = std::min(position, root.end);
  std::vector<const PatternNode*> path = tree::NodePathAt(root, p);
  // Only the innermost such atom counts. For "\d+x" at 1, \d spans 0-2, so p becomes 2 and the
  // path is recomputed there.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!IsAtomWithInside((*it)->type)) continue;
    if ((*it)->start < p && p < (*it)->end) {
      p = (*it)->end;
      path = tree::NodePathAt(root, p);
    }
    break;
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if ((*it)->type != NodeType::kQuantified) continue;
    // Only the innermost quantified node is tried, and its quantifier span holds both ends.
    // "a{2,3}?b" at 4 gives 1-7.
    if ((*it)->quantifier_start <= p && p <= (*it)->quantifier_end) return {(*it)->quantifier_start, (*it)->quantifier_end};
    break;
  }
  return {p, p};
}

bool TakesQuantifierAt(const PatternNode& root, std::uint32_t position) {
  const std::vector<const PatternNode*> path = tree::NodePathAt(root, position);
  const PatternNode& innermost = *path.back();
  // `start < position` keeps empty nodes from counting as an atom that ends there.
  return innermost.end == position && innermost.start < position && !TakesNoQuantifier(innermost.type);
}

bool IsSingleAtom(catalogue::Flavor flavor, std::u16string_view text, std::u16string_view flags) {
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor, text, flags);
  const PatternNode& root = parsed.root;
  // Empty text has no child, so it is no atom.
  if (root.type != NodeType::kSequence || root.children.size() != 1) return false;
  const NodeType type = root.children[0].type;
  // Literal is excluded too, so a BRE "a+" read as a literal is not one atom.
  return !TakesNoQuantifier(type) && type != NodeType::kLiteral && type != NodeType::kQuantified;
}

}  // namespace qx::lint
