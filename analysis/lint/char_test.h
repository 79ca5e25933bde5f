// Single-character tests, answered for a fixed set of probe characters.
//
// The backtracking checks ask two questions of small parts of a pattern:
// can two alternatives match the same character, and can a lookbehind's
// character be the one a repetition starts with? Both are answered by
// trying probe characters rather than by reasoning about sets: a part that
// stands for one character (a char, class, shorthand, dot or property) is
// read as a one-character JavaScript expression with Unicode semantics, and
// the answer is the set of probes it accepts.
//
//   std::optional<ProbeSet> w = SingleCharacterTest(node_of_backslash_w, source);
//   bool shared = ((*w & *digit) & ChoiceProbes()).any();

#ifndef QX_ANALYSIS_LINT_CHAR_TEST_H_
#define QX_ANALYSIS_LINT_CHAR_TEST_H_

#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "analysis/tree/pattern_node.h"

namespace qx::lint {

// The probes: the 95 printable ASCII characters (space to ~), tab, line
// feed, carriage return, é, É, ß, Ω, ٣ (Arabic-Indic digit three) and the
// no-break space, in that order.
inline constexpr std::size_t kProbeCount = 106;
using ProbeSet = std::bitset<kProbeCount>;

[[nodiscard]] std::span<const char32_t, kProbeCount> Probes();

// The probes the choice check tries: a, Z, 0, _, space, tab, line feed, .,
// -, é, !.
[[nodiscard]] const ProbeSet& ChoiceProbes();

// The probe that is `c`, alone; the empty set when `c` is no probe.
[[nodiscard]] ProbeSet CharacterProbes(char32_t c);

// The probes that `node` accepts, after unwrapping sequences of one item, its
// text taken from `source`; nullopt when the node is no char, class,
// shorthand, dot or property, when its text does not read as exactly one
// such JavaScript expression under the u flag (a dot also under s), or when
// it names a Unicode property this table cannot answer for every probe.
[[nodiscard]] std::optional<ProbeSet> SingleCharacterTest(const tree::PatternNode& node,
                                                          std::u16string_view source);

// The probes that the property `body` (as written between the braces of
// \p{…}, JavaScript's names) accepts; nullopt for a name this table does not
// know.
[[nodiscard]] std::optional<ProbeSet> PropertyProbes(std::u16string_view body);

}  // namespace qx::lint

#endif  // QX_ANALYSIS_LINT_CHAR_TEST_H_
