// The VBScript* bridge: VBScript.RegExp's patterns (JavaScript's syntax of
// about 1999) to JavaScript's, regenerated, and back, patched.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_VBSCRIPT_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_VBSCRIPT_H_

#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"

namespace qx::convert::bridge {

// A VBScript pattern as JavaScript reads it; flags kept.
[[nodiscard]] Translation TranslateVbscriptToJavascript(std::u16string_view pattern,
                                                        std::string_view flags);

// A JavaScript pattern patched for VBScript; flags lose s, u, v, y and d.
[[nodiscard]] Translation TranslateJavascriptToVbscript(std::u16string_view pattern,
                                                        std::string_view flags);

// The notes on VBScript's engine for `vbscript_pattern`; with `from_vbscript`
// each "VBScript’s X " reads "VBScript’s X (here) ".
void AddVbscriptChecks(std::u16string_view vbscript_pattern, std::string_view flags,
                       bool from_vbscript, Notes& notes);

// `pieces` in JavaScript's syntax with groups by number, as VBScript reads
// its replacements; notes that name JavaScript name VBScript*.
[[nodiscard]] std::u16string WriteVbscriptReplacement(std::vector<TemplatePiece> pieces,
                                                      bool escapes, Notes& notes);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_VBSCRIPT_H_
