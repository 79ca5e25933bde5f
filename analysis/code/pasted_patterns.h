// Patterns found in pasted source code: a call such as re.compile(r"\d+",
// re.I), new Regex(@"^\w+$"), a JavaScript literal /a+/gi, or a declared
// string that a regex interface uses, read as its language reads the literal.
//
//   std::vector<PastedPattern> found = FindPastedPatterns(u"re.compile(r\"\\d+\", re.I)");
//   // found[0]: Python, python, \d+, flags "i".

#ifndef QX_ANALYSIS_CODE_PASTED_PATTERNS_H_
#define QX_ANALYSIS_CODE_PASTED_PATTERNS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace qx::code {

struct PastedPattern {
  std::string language;  // as shown: Python, PHP, Java, Kotlin, C#, Go, Rust, JavaScript or Perl
  std::string flavor;    // flavor id
  std::u16string pattern;
  std::string flags;                // flag letters found in the code
  std::vector<std::string> ignored;  // options named that have no flag here, as written
  std::optional<std::u16string> name;  // the variable it was assigned to
  friend bool operator==(const PastedPattern&, const PastedPattern&) = default;
};

// Every pattern found in `text`, in order, later duplicates dropped; empty
// when the text holds none. Never fails.
[[nodiscard]] std::vector<PastedPattern> FindPastedPatterns(std::u16string_view text);

// The core's findPastedPatterns {text} → [{language, flavor, pattern, flags,
// ignored, name?}].
[[nodiscard]] Result<json::Value> FindPastedPatternsFn(const json::Value& request);

}  // namespace qx::code

#endif  // QX_ANALYSIS_CODE_PASTED_PATTERNS_H_
