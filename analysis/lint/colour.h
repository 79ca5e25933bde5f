// The colours of the pattern editor and the replacement editor.
//
//   std::vector<ColourSpan> spans = ColourPattern(Flavor::kPcre2, u"(a+)\\d", u"");
//   // (0,1 group) (2,3 quantifier) (3,4 group) (4,6 escape)
//
// The pattern is recoloured from the whole text on every keystroke, so the
// colouring must be cheap and must cope with any half-written text. Most
// flavors are coloured by a scanner that reads the text left to right and
// needs no tree: the JavaScript scanner (javascript, cpp-ecmascript), the
// Pomsky scanner (the pomsky-* flavors) and the PCRE scanner (every other
// Perl-like flavor). The flavors whose syntax no scanner can follow (POSIX,
// the std::regex grammars, Lua, Vim, Emacs, VBScript) are parsed and their
// tree is coloured. A piece of text that no rule names gets no colour.

#ifndef QX_ANALYSIS_LINT_COLOUR_H_
#define QX_ANALYSIS_LINT_COLOUR_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "engines/catalogue/catalogue.h"

namespace qx::lint {

// The order is the page's: a colour travels as its index into
// ["rx-escape", "rx-class", "rx-group", "rx-quant", "rx-anchor", "rx-dot",
// "rx-comment"].
enum class Colour : std::uint8_t { kEscape, kClass, kGroup, kQuantifier, kAnchor, kDot, kComment };

// A coloured range, in UTF-16 code units of the text, `end` exclusive.
struct ColourSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  Colour colour = Colour::kEscape;
  friend bool operator==(const ColourSpan&, const ColourSpan&) = default;
};

// The colours of `pattern` written for `flavor`, sorted by start, none empty
// and none overlapping another. `flags` are the flag letters in effect: only
// the x flag matters (the PCRE scanner's extended mode). Never fails; takes
// time linear in the pattern's length (the tree colourer's parse included).
[[nodiscard]] std::vector<ColourSpan> ColourPattern(catalogue::Flavor flavor, std::u16string_view pattern,
                                                    std::u16string_view flags);

// The colours of a replacement template, as the flavor that runs reads it (a
// Pomsky flavor's target): references to the match and its groups are
// kGroup, escapes kEscape; nothing else is coloured. `escapes` is the
// workspace's switch that makes \n, \t and their kin stand for characters.
// Sorted, non-empty and non-overlapping like ColourPattern's.
[[nodiscard]] std::vector<ColourSpan> ColourReplacement(catalogue::Flavor flavor,
                                                        std::u16string_view template_text, bool escapes);

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_COLOUR_H_
