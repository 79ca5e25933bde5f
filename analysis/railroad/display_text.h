// The texts the railroad diagram draws: how a piece of the pattern is shown,
// how wide it is taken to be, and how it and the coordinates are written into
// the SVG.

#ifndef QX_ANALYSIS_RAILROAD_DISPLAY_TEXT_H_
#define QX_ANALYSIS_RAILROAD_DISPLAY_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qx::railroad {

// The most characters a drawn text keeps; a longer one is cut to one fewer
// and ends in "…".
inline constexpr std::size_t kMaxShownCharacters = 28;

// `text`, taken from the pattern, as the diagram shows it: a space as "␣", a
// no-break space as "⍽", line feed, carriage return, tab, form feed and
// vertical tab as the two characters \n, \r, \t, \f, \v, any other control
// character as \xHH (an SVG file cannot hold it), and a lone surrogate as
// U+FFFD. Not cut, not escaped.
[[nodiscard]] std::u16string DisplayText(std::u16string_view text);

// `text` cut to kMaxShownCharacters code points: a longer one keeps 27 and
// gets "…".
[[nodiscard]] std::u16string CutText(std::u16string_view text);

// How many character cells `text` fills in a monospaced font: one per code
// point, two for an East Asian wide or fullwidth one (CJK ideographs, kana,
// Hangul syllables, fullwidth forms, the common emoji blocks). A coarse table
// is enough: the width only sizes a box around the text.
[[nodiscard]] std::size_t TextCells(std::u16string_view text);

// `text` made safe inside an SVG element or a double-quoted attribute: &, <,
// > and " become entities, and what no XML file may hold (a control
// character other than tab, line feed and carriage return, a lone
// surrogate, U+FFFE, U+FFFF) becomes U+FFFD. Titles come from explanation
// labels, which quote the pattern as it is.
void AppendXmlEscaped(std::u16string& out, std::u16string_view text);

// `value` rounded to two decimals, written without trailing zeros ("12",
// "12.5", "-3.25"), so the same layout always gives the same text.
void AppendNumber(std::u16string& out, double value);

}  // namespace qx::railroad

#endif  // QX_ANALYSIS_RAILROAD_DISPLAY_TEXT_H_
