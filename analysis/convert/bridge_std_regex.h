// The std::regex bridge: the six grammars of C++'s std::regex converted by
// the family core under their hub flavor (javascript, posix-bre or
// posix-ere), then patched for the grammar itself.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_STD_REGEX_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_STD_REGEX_H_

#include <string_view>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::bridge {

// The hub of a std::regex grammar. REQUIRES: IsCppFlavor(grammar).
[[nodiscard]] catalogue::Flavor StdRegexHub(catalogue::Flavor grammar);

// `pattern`, written for the hub of `grammar` by the core, patched for the
// grammar: flags and notes added to `notes`. `hub_flags` are the core's.
[[nodiscard]] Translation PatchForStdRegex(std::u16string_view pattern, std::string_view hub_flags,
                                           catalogue::Flavor grammar, Notes& notes);

// A conversion with a std::regex grammar on at least one side (the other
// side a family flavor or a grammar). Never fails.
[[nodiscard]] Conversion ConvertStdRegex(const ConversionInput& input, catalogue::Flavor from,
                                         catalogue::Flavor to);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_STD_REGEX_H_
