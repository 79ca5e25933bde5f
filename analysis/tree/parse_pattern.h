// The single entry point that reads a pattern of any flavor into its tree.
//
//   ParsedPattern parsed = ParsePattern(Flavor::kPcre2, u"(?|(a)|(b))", u"");
//   bool clean = ParsesCleanly(Flavor::kJavascript, u"(?<=a)b", u"");

#ifndef QX_ANALYSIS_TREE_PARSE_PATTERN_H_
#define QX_ANALYSIS_TREE_PARSE_PATTERN_H_

#include <string_view>

#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::tree {

// Reads `source` as `flavor` reads it under the flag letters `flags`. A
// Pomsky flavor is read as its target (what it compiles to). Never fails: what
// the flavor refuses is an error node in place, and an unclosed group or class
// is marked unterminated. No limit on the length; nesting of any depth is read
// without deep recursion.
[[nodiscard]] ParsedPattern ParsePattern(catalogue::Flavor flavor, std::u16string_view source,
                                         std::u16string_view flags);

// True when the pattern reads without an error node, an unterminated group or
// class, or a class holding an error (see TreeParsesCleanly).
[[nodiscard]] bool ParsesCleanly(catalogue::Flavor flavor, std::u16string_view source,
                                 std::u16string_view flags);

}  // namespace qx::tree

#endif  // QX_ANALYSIS_TREE_PARSE_PATTERN_H_
