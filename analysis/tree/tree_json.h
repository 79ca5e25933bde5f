// The JSON form of a parsed pattern, as the page and `qvx parse` receive it.
//
// Every node is an object {"type", "start", "end", …} with the fields its type
// carries, named as the page names them (`items`, `alternatives`, `body`,
// `target`, `quantifier`, …); fields that do not apply are absent. Offsets are
// UTF-16 code units. A ParsedPattern is {"root": node, "groups": [{number,
// name?}]}.

#ifndef QX_ANALYSIS_TREE_TREE_JSON_H_
#define QX_ANALYSIS_TREE_TREE_JSON_H_

#include "analysis/tree/pattern_node.h"
#include "base/json.h"

namespace qx::tree {

// Builds the JSON of `node` without recursion, so any depth is safe.
[[nodiscard]] json::Value NodeToJson(const PatternNode& node);

[[nodiscard]] json::Value ParsedPatternToJson(const ParsedPattern& parsed);

// The group list alone: [{number, name?}] in pattern order.
[[nodiscard]] json::Value GroupsToJson(const std::vector<GroupEntry>& groups);

}  // namespace qx::tree

#endif  // QX_ANALYSIS_TREE_TREE_JSON_H_
