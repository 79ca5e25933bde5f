// The converter's bridges: flavors whose syntax is too far from the family
// core's to rewrite directly. Each bridge translates between its flavor and a
// hub flavor, and the family core (conversion.h) does the rest:
//
//   vim, ruby, perl, swift, emacs  through pcre2
//   vbscript, lua, cpp-ecmascript  through javascript
//   cpp-basic, cpp-grep            through posix-bre
//   cpp-extended, cpp-awk, cpp-egrep through posix-ere

#ifndef QX_ANALYSIS_CONVERT_BRIDGES_H_
#define QX_ANALYSIS_CONVERT_BRIDGES_H_

#include <optional>

#include "analysis/convert/conversion.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert {

// The bridged flavor a conversion between `from` and `to` goes through: the
// first of vim, ruby, perl, swift, emacs, vbscript, lua found on either side,
// else a std::regex grammar on either side; nullopt when neither side is
// bridged.
[[nodiscard]] std::optional<catalogue::Flavor> BridgedFlavor(catalogue::Flavor from,
                                                             catalogue::Flavor to);

// The conversion through the bridge of BridgedFlavor(from, to).
// Precondition: that is not nullopt and from != to. Never fails.
[[nodiscard]] Conversion ConvertThroughBridge(const ConversionInput& input, catalogue::Flavor from,
                                              catalogue::Flavor to);

}  // namespace qx::convert

#endif  // QX_ANALYSIS_CONVERT_BRIDGES_H_
