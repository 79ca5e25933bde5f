// A compact, test-only text form of colour spans, so a table can state a
// whole colouring in one line: each span as its colour and the text it
// covers, `group'(' quant'+' group')' esc'\d'`.

#ifndef QX_ANALYSIS_LINT_TESTING_COLOUR_DUMP_H_
#define QX_ANALYSIS_LINT_TESTING_COLOUR_DUMP_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/lint/colour.h"
#include "base/utf16.h"

namespace qx::lint {

inline std::string_view ColourShortName(Colour colour) {
  switch (colour) {
    case Colour::kEscape: return "esc";
    case Colour::kClass: return "class";
    case Colour::kGroup: return "group";
    case Colour::kQuantifier: return "quant";
    case Colour::kAnchor: return "anchor";
    case Colour::kDot: return "dot";
    case Colour::kComment: return "comment";
  }
  return "?";
}

// The spans over `text` (UTF-16); fails loudly on spans out of order,
// overlapping, empty or past the text, which no colouring may produce.
inline std::string DumpColours(std::u16string_view text, const std::vector<ColourSpan>& spans) {
  std::string out;
  std::uint32_t previous_end = 0;
  for (const ColourSpan& span : spans) {
    if (span.start < previous_end || span.end <= span.start || span.end > text.size()) {
      return "BAD SPAN " + std::to_string(span.start) + "-" + std::to_string(span.end);
    }
    previous_end = span.end;
    if (!out.empty()) out += ' ';
    out += ColourShortName(span.colour);
    out += '\'';
    out += Utf16ToUtf8(text.substr(span.start, span.end - span.start));
    out += '\'';
  }
  return out;
}

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_TESTING_COLOUR_DUMP_H_
