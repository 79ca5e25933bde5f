// The Swift* bridge: Swift Regex's patterns to PCRE2's and back, patched
// span by span, and Swift's plain-text replacements.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_SWIFT_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_SWIFT_H_

#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::bridge {

// A Swift pattern as PCRE2 reads it; flags g, u and the letters of imsxnU
// that are on. Notes name PCRE2.
[[nodiscard]] Translation TranslateSwiftToPcre2(std::u16string_view pattern,
                                                std::string_view flags);

// A PCRE2 pattern patched for Swift; `source` (the conversion's source
// flavor's label) replaces "PCRE2" in the notes. Flags: the letters of
// gimsxnU that are on, and w when the pattern has \b or \B.
[[nodiscard]] Translation TranslatePcre2ToSwift(std::u16string_view pattern, std::string_view flags,
                                                std::u16string_view source);

// The note on empty matches, for `swift_pattern` on either side.
void AddSwiftChecks(std::u16string_view swift_pattern, std::string_view flags, Notes& notes);

// After the core step from the hub to `target`.
void AddSwiftTargetChecks(std::u16string_view swift_pattern, std::string_view flags,
                          catalogue::Flavor target, Notes& notes);

// `pieces` as Swift's replacing(_:with:) takes them: text only. Sets
// *escapes when the text holds control characters.
[[nodiscard]] std::u16string WriteSwiftReplacement(const std::vector<TemplatePiece>& pieces,
                                                   bool* escapes, Notes& notes);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_SWIFT_H_
