// The order of the engine menu.
//
// The menu sorts by English locale collation, as a browser's Intl.Collator("en")
// does. The core cannot carry ICU's collation tables into WebAssembly for one
// menu, so CompareEnglish is a small collation that agrees with the root
// collation (the one English uses) wherever the menu needs it:
//   - it compares code points by their primary weight first: white space, then
//     ASCII punctuation and symbols in the root order (_ - , ; : ! ? . ' " ( )
//     [ ] { } @ * / \ & # % ` ^ + < = > | ~ $), then digits, then letters,
//     a-z with case ignored;
//   - ASCII control characters are ignored, as the root collation does;
//   - any other code point weighs after every ASCII letter, ordered by its
//     value: accented letters, other scripts and non-ASCII symbols are NOT
//     placed as ICU would place them;
//   - equal primary weights are broken by case, lower case first, and then by
//     the code points themselves, so the order is total.
// Sort keys are lower-cased and ASCII today, where this is exact.

#ifndef QX_ENGINES_CATALOGUE_MENU_ORDER_H_
#define QX_ENGINES_CATALOGUE_MENU_ORDER_H_

#include <string>
#include <string_view>
#include <vector>

#include "engines/catalogue/catalogue.h"

namespace qx::catalogue {

// The engine label when the flavor has an engine record, else its label;
// without leading characters that are neither letters nor digits; in lower
// case. Letters and digits are told apart exactly in ASCII; beyond ASCII,
// punctuation, symbols and spaces of the Latin-1 supplement and of
// U+2000–U+2BFF and U+3000–U+303F count as neither, everything else as a
// letter. Only ASCII is lower-cased.
[[nodiscard]] std::string MenuSortKey(Flavor flavor);

// Compares two UTF-8 strings by the collation described above: negative when
// `a` sorts first, 0 only when they are equal, positive otherwise.
[[nodiscard]] int CompareEnglish(std::string_view a, std::string_view b);

// Every flavor: non-legacy before legacy, then by MenuSortKey under
// CompareEnglish, then in catalogue order.
[[nodiscard]] std::vector<Flavor> MenuOrder();

}  // namespace qx::catalogue

#endif  // QX_ENGINES_CATALOGUE_MENU_ORDER_H_
