// The code generator's row of the core's JSON table (analysis/core_api.h).

#ifndef QX_ANALYSIS_CODE_CODE_API_H_
#define QX_ANALYSIS_CODE_CODE_API_H_

#include "base/json.h"
#include "base/result.h"

namespace qx::code {

// {flavor, pattern, flags?, replacement?, replacementEscapes?, language?,
//  operation?: "test"|"find"|"replace"|"tests", shouldMatch?: [string],
//  shouldNotMatch?: [string]} →
// {languages: [{id, label, runs}] (the flavor's own languages first, `runs`
//  true for them), and with a language: imports, body (lines), code, notes,
//  check?: {flavor, source, flags, engine}}. For a Pomsky flavor `pattern` is
// the compiled regex. An unknown flavor, language or operation, or an
// argument of the wrong type, is an Error.
[[nodiscard]] Result<json::Value> GenerateCodeFn(const json::Value& request);

}  // namespace qx::code

#endif  // QX_ANALYSIS_CODE_CODE_API_H_
