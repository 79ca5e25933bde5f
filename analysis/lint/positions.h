// Where a quantifier goes: the questions the editors ask about a position
// in the pattern (dropping a dragged quantifier, inserting one from the
// palette).
//
//   tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, u"\\d+x", u"");
//   QuantifierSlot(parsed.root, 1);       // {2, 3}: the caret inside \d, the +
//   TakesQuantifierAt(parsed.root, 4);    // true: x ends there

#ifndef QX_ANALYSIS_LINT_POSITIONS_H_
#define QX_ANALYSIS_LINT_POSITIONS_H_

#include <cstdint>
#include <string_view>

#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::lint {

struct Slot {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Slot&, const Slot&) = default;
};

// The quantifier that belongs to the atom at `position` (UTF-16 units): a
// position strictly inside a char, class, shorthand, property or backref
// counts as its end; then the quantifier of the innermost quantified node
// around it, when its quantifier's span holds the position, else the empty
// span at the position. `position` past the tree's end counts as its end.
[[nodiscard]] Slot QuantifierSlot(const tree::PatternNode& root, std::uint32_t position);

// True when an atom that can take a quantifier ends exactly at `position`:
// the innermost node around it ends there, starts before it, and is none of
// sequence, alternation, anchor, error, verb, comment, flags or callout.
[[nodiscard]] bool TakesQuantifierAt(const tree::PatternNode& root, std::uint32_t position);

// True when `text`, read alone as `flavor` under `flags`, is one atom: its
// root is a sequence of exactly one item that is none of sequence,
// alternation, anchor, error, verb, comment, flags, callout, literal or
// quantified.
[[nodiscard]] bool IsSingleAtom(catalogue::Flavor flavor, std::u16string_view text, std::u16string_view flags);

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_POSITIONS_H_
