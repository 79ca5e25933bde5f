// The pieces ExplainPattern is built from, private to analysis/explain.
//
// Each node type has a builder that makes the node's own row and says which
// nodes below it still need rows (a Head). The walk in explain_pattern.cc
// places the head, then explains the pending nodes into the slots left for
// them, so the work stays on an explicit stack however deep the pattern nests.
// A builder only ever looks one or two rows deep.

#ifndef QX_ANALYSIS_EXPLAIN_EXPLAIN_PARTS_H_
#define QX_ANALYSIS_EXPLAIN_EXPLAIN_PARTS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/explain/explain_context.h"
#include "analysis/explain/explain_item.h"
#include "analysis/tree/pattern_node.h"

namespace qx::explain {

using tree::NodeType;
using tree::PatternNode;

// A row below a head's own row: the child indices from the head down.
struct RowPath {
  static constexpr std::size_t kMaxDepth = 4;
  std::uint8_t depth = 0;
  std::array<std::uint32_t, kMaxDepth> index{};

  [[nodiscard]] RowPath Then(std::uint32_t i) const;
};

// A node still to be explained into the row at `path` (an empty placeholder
// until then).
struct Pending {
  RowPath path;
  const PatternNode* node = nullptr;
  ExplainContext context;
  bool in_class = false;  // explained as a class item ("A digit", not "Match a digit")
};

struct Head {
  ExplainItem item;
  std::vector<Pending> pending;

  Head() = default;
  explicit Head(ExplainItem row) : item(std::move(row)) {}

  [[nodiscard]] ExplainItem& Row(const RowPath& path);
  // Appends `row` under the row at `parent`; returns the new row's path.
  RowPath AddRow(const RowPath& parent, ExplainItem row);
  // Leaves a slot under `parent` for `node`, explained later.
  void AddNode(const RowPath& parent, const PatternNode& node, const ExplainContext& context,
               bool in_class = false);
  // A sequence's items, or the node itself when it is not a sequence.
  void AddItemsOf(const RowPath& parent, const PatternNode& node, const ExplainContext& context);
  // Appends another head's row under `parent`, its pending slots with it.
  void Embed(const RowPath& parent, Head other);
};

// The row "Not closed yet: add “{close}”" that ends an unterminated group or
// class.
[[nodiscard]] ExplainItem NotClosedRow(const PatternNode& node, std::u16string_view close);

// The head of any node: dispatches on its type (explain_pattern.cc).
[[nodiscard]] Head ExplainNode(const PatternNode& node, const ExplainContext& context, bool in_class);

// explain_characters.cc
[[nodiscard]] ExplainItem ExplainLiteral(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainChar(const PatternNode& node, const ExplainContext& context,
                                      bool in_class);
[[nodiscard]] ExplainItem ExplainDot(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainProperty(const PatternNode& node, const ExplainContext& context,
                                          bool in_class);

// explain_shorthands.cc
[[nodiscard]] ExplainItem ExplainShorthand(const PatternNode& node, const ExplainContext& context,
                                           bool in_class);

// explain_classes.cc
[[nodiscard]] Head ExplainClass(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainRange(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainPosix(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainEquivalence(const PatternNode& node);
[[nodiscard]] ExplainItem ExplainSetop(const PatternNode& node);

// explain_quantifiers.cc
enum class QuantifierMode : std::uint8_t { kGreedy, kLazy, kPossessive };
[[nodiscard]] std::u16string QuantifierPhrase(std::int64_t min, std::optional<std::int64_t> max,
                                              QuantifierMode mode);
// The quantifier's own row, spanning its text.
[[nodiscard]] ExplainItem QuantifierRow(const PatternNode& quantified, const ExplainContext& context);

// explain_groups.cc
[[nodiscard]] Head ExplainGroup(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainFlags(const PatternNode& node, const ExplainContext& context);
// The context inside a modifiers group, or after a mode switch: what its
// letters change of case, line anchors, the dot, greediness and what \d, \w
// and \s know.
[[nodiscard]] ExplainContext ContextAfterModes(const ExplainContext& context, std::u16string_view modifiers);
// The context after the mode switches among a sequence's items (or the node
// itself, when it is a switch).
[[nodiscard]] ExplainContext ContextAfterSwitches(const ExplainContext& context, const PatternNode& node);
// The mode letters of a group or switch ("i-s") as a phrase.
[[nodiscard]] std::u16string ModesPhrase(std::u16string_view modifiers, catalogue::Flavor flavor);

// explain_anchors.cc
[[nodiscard]] ExplainItem ExplainAnchor(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainPosition(const PatternNode& node);
[[nodiscard]] Head ExplainFrontier(const PatternNode& node, const ExplainContext& context);

// explain_structure.cc
[[nodiscard]] Head ExplainSequence(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] Head ExplainAlternation(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] Head ExplainAnd(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] Head ExplainOptionalSequence(const PatternNode& node, const ExplainContext& context);

// explain_references.cc
[[nodiscard]] ExplainItem ExplainBackref(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainRecursion(const PatternNode& node, const ExplainContext& context);
[[nodiscard]] ExplainItem ExplainBalanced(const PatternNode& node);

// explain_verbs.cc
[[nodiscard]] ExplainItem ExplainVerb(const PatternNode& node);
[[nodiscard]] ExplainItem ExplainCallout(const PatternNode& node);
[[nodiscard]] ExplainItem ExplainComment(const PatternNode& node);
[[nodiscard]] ExplainItem ExplainError(const PatternNode& node);

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_EXPLAIN_PARTS_H_
