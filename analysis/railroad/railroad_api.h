// The railroad diagram's entry in the core's JSON interface (core_api.h).

#ifndef QX_ANALYSIS_RAILROAD_RAILROAD_API_H_
#define QX_ANALYSIS_RAILROAD_RAILROAD_API_H_

#include "base/json.h"
#include "base/result.h"

namespace qx::railroad {

// railroadDiagram {flavor, pattern, flags?, width?, charWidth?, titles?}
//   → {"svg": string, "width": number, "height": number}
// Reads `pattern` as `flavor` does under `flags` (the effective flag
// letters; "m" makes ^ and $ lines) and draws it (layout_railroad.h) for
// `width` SVG units (absent or null: unbounded), each character of text
// `charWidth` wide (absent or null: 7.2). With `titles` (default true) each
// box and frame whose span is exactly an explanation row's gets that row's
// label as data-title. An empty pattern answers an empty svg of size 0.
// Fails, with a message naming the argument, when one is missing or of the
// wrong kind, or `charWidth` is not a positive number.
[[nodiscard]] Result<json::Value> RailroadDiagramFn(const json::Value& request);

}  // namespace qx::railroad

#endif  // QX_ANALYSIS_RAILROAD_RAILROAD_API_H_
