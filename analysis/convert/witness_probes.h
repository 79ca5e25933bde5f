// Texts on which two flavors may disagree about a pattern.
//
// After a conversion with notes, the convert bar looks for an example: it
// runs the source pattern in its engine and the converted one in the
// target's on each of these texts and shows the shortest on which their
// first matches differ. The texts are built from the source pattern's tree:
// a sample that the pattern (or one of its top-level alternatives) matches,
// then that sample varied where engines tend to part ways — digits of other
// scripts, accented and special-cased letters, Unicode spaces and line
// breaks, line breaks around it, other case, doubled.

#ifndef QX_ANALYSIS_CONVERT_WITNESS_PROBES_H_
#define QX_ANALYSIS_CONVERT_WITNESS_PROBES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert {

inline constexpr std::size_t kMaxWitnessProbes = 400;
inline constexpr std::size_t kMaxWitnessProbeLength = 200;  // UTF-16 units
inline constexpr std::size_t kWitnessTextLines = 60;

// The probe texts for `pattern` read as `flavor`: at most kMaxWitnessProbes,
// each at most kMaxWitnessProbeLength long, without repeats. After the
// pattern's own probes come the first kWitnessTextLines non-empty lines of
// `text` (the workspace's test text), then the empty string. Never fails.
[[nodiscard]] std::vector<std::u16string> WitnessProbes(catalogue::Flavor flavor, std::u16string_view pattern,
                                                        std::u16string_view flags, std::u16string_view text);

// The core function: {flavor, pattern, flags?, text?} → {"probes": [string, …]}
[[nodiscard]] Result<json::Value> WitnessProbesFn(const json::Value& request);

}  // namespace qx::convert

#endif  // QX_ANALYSIS_CONVERT_WITNESS_PROBES_H_
