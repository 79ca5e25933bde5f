// An explanation as the page receives it (JSON) and as qvx prints it for
// people (indented text).

#ifndef QX_ANALYSIS_EXPLAIN_EXPLAIN_JSON_H_
#define QX_ANALYSIS_EXPLAIN_EXPLAIN_JSON_H_

#include <string>
#include <vector>

#include "analysis/explain/explain_item.h"
#include "base/json.h"

namespace qx::explain {

// [{start, end, badge, glyph?, variant?, label, warn?, unfinished?,
//   children: […]}…]; the optional members only when they apply.
[[nodiscard]] json::Value ExplainItemsToJson(const std::vector<ExplainItem>& items);

// One line per row, children indented by two spaces under their parent:
//   [badge `glyph` variant warn unfinished] label  @start-end
// Control characters in labels are written as escapes (\n, \u{7}), so a row
// stays on its line.
[[nodiscard]] std::u16string ExplainItemsToText(const std::vector<ExplainItem>& items);

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_EXPLAIN_JSON_H_
