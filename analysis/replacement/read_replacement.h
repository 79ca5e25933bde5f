// Reads a replacement template the way the flavor's engine will.
//
//   std::vector<ReplacementToken> tokens =
//       ReadReplacement(u"$1-$<y>", parsed.groups, /*escapes=*/false, Flavor::kJavascript);
//
// Which reader a flavor gets, and whether it looks at the escapes switch (the
// workspace's toggle that makes \n, \t and their kin stand for characters):
//   JavaScript  javascript, cpp-*                      the switch
//   PCRE2       pcre2                                  the switch: extended syntax
//   Go          go, rust (braces as the regex crate reads them)  the switch
//   RE2         re2                                    the switch
//   Python      python                                 always reads escapes
//   sed         posix-ere, posix-bre                   always reads escapes
//   Vim         vim                                    always reads escapes
//   Emacs       emacs                                  no escapes
//   Lua         lua                                    no
//   Perl        perl                                   always reads its own
//   Ruby        ruby                                   no
//   .NET        dotnet                                 no
//   VBScript    vbscript                               the switch: decoded first
//   Java        java, icu                              no
//   (none)      swift: the template is literal text    the switch: decoded first
// A Pomsky flavor is read as its target.

#ifndef QX_ANALYSIS_REPLACEMENT_READ_REPLACEMENT_H_
#define QX_ANALYSIS_REPLACEMENT_READ_REPLACEMENT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/replacement/replacement_token.h"
#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::replacement {

// The tokens of `template_text` as `flavor` reads it, given the pattern's
// capturing groups (`groups`, as ParsePattern lists them) and the escapes
// switch. Never fails: what the flavor refuses is an `invalid` token in
// place. An empty template gives no tokens. Runs in time linear in the
// template's length, apart from Perl's bracket matching and PCRE2's brace
// matching, which are bounded by it too.
[[nodiscard]] std::vector<ReplacementToken> ReadReplacement(std::u16string_view template_text,
                                                            const std::vector<tree::GroupEntry>& groups,
                                                            bool escapes, catalogue::Flavor flavor);

// The text sed's template makes for one match: `text` and `escape` tokens give
// their value, `match` gives `match`, `group` its capture (nothing when the
// group took no part); every other token gives nothing. `captures[n - 1]` is
// group n; a group beyond the list, or nullopt, took no part.
[[nodiscard]] std::u16string ExpandSedTemplate(
    const std::vector<ReplacementToken>& tokens, std::u16string_view match,
    std::span<const std::optional<std::u16string_view>> captures);

}  // namespace qx::replacement

#endif  // QX_ANALYSIS_REPLACEMENT_READ_REPLACEMENT_H_
