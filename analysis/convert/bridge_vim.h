// The Vim bridge: Vim's patterns to PCRE2's and back, both regenerated from
// the tree, and Vim's :s replacements.
//
//   Translation t = TranslateVimToPcre2(u"foo\\zsbar", "g");
//   // t.pattern == u"foo\\Kbar", t.flags == "gm"

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_VIM_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_VIM_H_

#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"

namespace qx::convert::bridge {

// A Vim pattern under Vim's flags (g, i) as PCRE2 reads it: flags g, i (when
// case is ignored) and always m. Notes in Vim's own wording ("the others").
[[nodiscard]] Translation TranslateVimToPcre2(std::u16string_view pattern, std::string_view flags);

// A PCRE2 pattern under PCRE2's flags, written for Vim with every operator
// behind a backslash; flags g and i as the hub's.
[[nodiscard]] Translation TranslatePcre2ToVim(std::u16string_view pattern, std::string_view flags);

// The notes on how Vim's engine behaves for `vim_pattern` (either side of a
// conversion), `other` naming the flavor on the other side.
void AddVimChecks(std::u16string_view vim_pattern, std::string_view flags,
                  std::u16string_view other, Notes& notes);

// `pieces` in Vim's :s syntax.
[[nodiscard]] std::u16string WriteVimReplacement(const std::vector<TemplatePiece>& pieces,
                                                 Notes& notes);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_VIM_H_
