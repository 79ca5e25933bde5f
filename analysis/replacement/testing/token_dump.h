// A compact, test-only form of a token list, so that tables of cases can say
// what a template reads as in one line:
//   text"a" group:1 group:<y> missing:2 literal-ref:$0/no-group case:upper
#ifndef QX_ANALYSIS_REPLACEMENT_TESTING_TOKEN_DUMP_H_
#define QX_ANALYSIS_REPLACEMENT_TESTING_TOKEN_DUMP_H_

#include <string>
#include <string_view>
#include <vector>

#include "analysis/replacement/replacement_token.h"

namespace qx::replacement::testing {

std::string DumpTokens(const std::vector<ReplacementToken>& tokens);

// Empty when the tokens cover `template_text` from start to end without gaps
// or overlaps (or are one `expression` over all of it); else what is wrong.
std::string CoverageProblem(const std::vector<ReplacementToken>& tokens, std::u16string_view template_text);

// Groups 1 to n without names.
std::vector<tree::GroupEntry> Numbered(int n);

}  // namespace qx::replacement::testing

#endif  // QX_ANALYSIS_REPLACEMENT_TESTING_TOKEN_DUMP_H_
