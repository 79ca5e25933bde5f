// The Emacs* bridge: Emacs's regular expressions to PCRE2's and back, both
// regenerated from the tree, and replace-match's replacements.
//
//   Translation t = TranslateEmacsToPcre2(u"\\(?3:x\\)", "");
//   // t.pattern == u"(x)", with a note on the group's number

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_EMACS_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_EMACS_H_

#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"

namespace qx::convert::bridge {

// An Emacs pattern as PCRE2 reads it: flags g, i (when Emacs ignores case),
// m and u. Notes name PCRE2 (the composition names the target instead).
[[nodiscard]] Translation TranslateEmacsToPcre2(std::u16string_view pattern,
                                                std::string_view flags);

// A PCRE2 pattern written for Emacs; flags g and i as the hub's.
[[nodiscard]] Translation TranslatePcre2ToEmacs(std::u16string_view pattern,
                                                std::string_view flags);

// The note on empty matches, for `emacs_pattern` on either side.
void AddEmacsChecks(std::u16string_view emacs_pattern, std::string_view flags, Notes& notes);

// The note on the replacement's case, when case is ignored and the
// replacement (either side's) holds a letter.
void AddEmacsReplacementCheck(std::string_view flags, std::u16string_view replacement,
                              Notes& notes);

// `pieces` in replace-match's syntax.
[[nodiscard]] std::u16string WriteEmacsReplacement(const std::vector<TemplatePiece>& pieces,
                                                   Notes& notes);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_EMACS_H_
