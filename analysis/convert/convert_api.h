// The converter's row of the core's JSON table (analysis/core_api.h).

#ifndef QX_ANALYSIS_CONVERT_CONVERT_API_H_
#define QX_ANALYSIS_CONVERT_CONVERT_API_H_

#include "base/json.h"
#include "base/result.h"

namespace qx::convert {

// {pattern, flags?, replacement?, replacementEscapes?, from, to} with run
// flavor ids →
// {pattern, flags, replacement?, replacementEscapes?, notes: [{message,
// severity: "lost" | "differs"}], changed}. An unknown or Pomsky flavor id, or
// an argument of the wrong type, is an Error.
[[nodiscard]] Result<json::Value> ConvertPatternFn(const json::Value& request);

}  // namespace qx::convert

#endif  // QX_ANALYSIS_CONVERT_CONVERT_API_H_
