// The analysis core's one entry point, shared by the WebAssembly build (the
// page and its workers) and native callers.
//
// A request is a JSON object {"fn": name, ...arguments}; the answer is
// {"ok":true,"value":…} or {"ok":false,"error":"…"}. Strings are UTF-16 code
// units both ways, so lone surrogates pass through untouched.
//
// Functions and their arguments:
//   catalogue                      → {"flavors":[…], "menuOrder":[ids]}
//       each flavor: {id, label, title, flags:[[letter, description]…],
//       debugger, engine?:{id, label, dialect}, pomsky?:{target},
//       legacy?:true, family:[ids], runFlavor, menuSortKey,
//       engineCheckName?}; members absent when they do not apply
//   effectiveFlags {flavor, selected: string}   → string
//   isFlavorId {value: any}                     → boolean
//   decodeReplacementEscapes {text}             → string
//   replacementEscapes {text}                   → [{start, end, value, name}]
//   webEngineName {userAgent}                   → string or null
//   parsePattern {flavor, pattern, flags?}      → {"root": node, "groups":
//       [{number, name?}]}, the syntax tree (analysis/tree/tree_json.h)
//   parsesCleanly {flavor, pattern, flags?}     → boolean
//   leadingModes {flavor, pattern, flags?}      → {"letters", "source"}: the
//       mode switches written at the very start of the pattern
//   readReplacement {flavor, template, escapes?, groups? | pattern, flags?}
//       → [token…], the template read as the flavor reads it
//       (analysis/replacement/replacement_token.h), checked against `groups`
//       ([{number, name?}], as patternSummary gives them) or, without them,
//       against the groups of `pattern` read as `flavor`
//   explainPattern {flavor, pattern, flags?}    → [item…], the pattern described
//       part by part (analysis/explain/explain_json.h)
//   colourPattern {flavor, pattern, flags?}     → {"spans": [start, end,
//       colour, …]}: the editor's colours, three numbers a span, sorted and
//       not overlapping; colour indexes ["rx-escape", "rx-class", "rx-group",
//       "rx-quant", "rx-anchor", "rx-dot", "rx-comment"] (analysis/lint)
//   colourReplacement {flavor, template, escapes?} → {"spans": […]} likewise,
//       for the replacement as the run flavor reads it (group and escape only)
//   lintPattern {flavor, pattern, flags?}       → {"diagnostics": [{start, end,
//       message, severity: "error"|"warning", unfinished}], "risks": [{start,
//       end, text, message, safer?, advice?}]}; both empty for a Pomsky flavor
//   quantifierSlot {flavor, pattern, flags?, position} → {start, end}
//   takesQuantifierAt {flavor, pattern, flags?, position} → boolean
//   isSingleAtom {flavor, text, flags?}         → boolean
//   railroadDiagram {flavor, pattern, flags?, width?, charWidth?, titles?}
//       → {"svg", "width", "height"}: the pattern as a railroad diagram's
//       SVG text for `width` units (absent: unbounded), text measured at
//       `charWidth` a character (absent: 7.2), boxes and frames titled with
//       the explanation's labels unless `titles` is false; an empty pattern
//       gives "" of size 0 (analysis/railroad/railroad_api.h)
//   witnessProbes {flavor, pattern, flags?, text?} → {"probes": [string, …]}:
//       texts on which two flavors may disagree about the pattern, for the
//       convert bar's example (analysis/convert/witness_probes.h)
//   convertPattern {pattern, flags?, replacement?, replacementEscapes?, from, to}
//       → {pattern, flags, replacement?, replacementEscapes?, notes: [{message,
//       severity}], changed} (analysis/convert/convert_api.h)
//   generateCode {flavor, pattern, flags?, replacement?, replacementEscapes?,
//       language?, operation?, shouldMatch?, shouldNotMatch?} → {languages:
//       [{id, label, runs}], imports?, body?, code?, notes?, check?}: code
//       using the pattern in a language (analysis/code/code_api.h)
//   findPastedPatterns {text}                   → [{language, flavor, pattern,
//       flags, ignored, name?}]: patterns in pasted source code
//       (analysis/code/pasted_patterns.h)

#ifndef QX_ANALYSIS_CORE_API_H_
#define QX_ANALYSIS_CORE_API_H_

#include <string>
#include <string_view>

namespace qx {

// Answers one request. Never fails as a call: a request that is not JSON,
// names no known function or lacks an argument gets {"ok":false} with a
// message saying which.
[[nodiscard]] std::u16string CallCore(std::u16string_view request_json);

}  // namespace qx

#endif  // QX_ANALYSIS_CORE_API_H_
