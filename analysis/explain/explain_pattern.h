// A pattern described in plain English, part by part, as a tree of rows.
//
//   tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kJavascript, u"a+", u"");
//   std::vector<ExplainItem> items = ExplainPattern(parsed, u"", Flavor::kJavascript, u"a+");
//   // items[0].label: "Match the character “a” literally (case sensitive)"
//   // items[0].children[0].label: "Between one and unlimited times, …"
//
// The labels depend on the flavor and its flags: `.`, `$`, `\w` and the
// quantifiers mean different things in different flavors, and the labels say
// which. Nothing recurses over the pattern's nesting.

#ifndef QX_ANALYSIS_EXPLAIN_EXPLAIN_PATTERN_H_
#define QX_ANALYSIS_EXPLAIN_EXPLAIN_PATTERN_H_

#include <string_view>
#include <vector>

#include "analysis/explain/explain_context.h"
#include "analysis/explain/explain_item.h"
#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::explain {

// The rows of the pattern `source`, read as `flavor` under `flags` into
// `parsed`: the root's items when the root is a sequence, else one row for the
// root. An empty source has no rows.
[[nodiscard]] std::vector<ExplainItem> ExplainPattern(const tree::ParsedPattern& parsed,
                                                      std::u16string_view flags,
                                                      catalogue::Flavor flavor,
                                                      std::u16string_view source);

// The same, for a tree and a context made elsewhere (a tree built by hand).
[[nodiscard]] std::vector<ExplainItem> ExplainTree(const tree::PatternNode& root,
                                                   const ExplainContext& context);

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_EXPLAIN_PATTERN_H_
