// The core functions of the pattern editor's colouring, marks and quantifier
// positions (the rows of CallCore's table; see analysis/core_api.h for their
// arguments and answers). Each takes the whole request object and answers
// its value, or an Error naming the argument that is missing or wrong.

#ifndef QX_ANALYSIS_LINT_LINT_API_H_
#define QX_ANALYSIS_LINT_LINT_API_H_

#include "base/json.h"
#include "base/result.h"

namespace qx::lint {

// {flavor, pattern, flags?} → {"spans": [start, end, colour, …]}
[[nodiscard]] Result<json::Value> ColourPatternFn(const json::Value& request);
// {flavor, template, escapes?} → {"spans": [start, end, colour, …]}
[[nodiscard]] Result<json::Value> ColourReplacementFn(const json::Value& request);
// {flavor, pattern, flags?} → {"diagnostics": […], "risks": […]}
[[nodiscard]] Result<json::Value> LintPatternFn(const json::Value& request);
// {flavor, pattern, flags?, position} → {start, end}
[[nodiscard]] Result<json::Value> QuantifierSlotFn(const json::Value& request);
// {flavor, pattern, flags?, position} → boolean
[[nodiscard]] Result<json::Value> TakesQuantifierAtFn(const json::Value& request);
// {flavor, text, flags?} → boolean
[[nodiscard]] Result<json::Value> IsSingleAtomFn(const json::Value& request);

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_LINT_API_H_
