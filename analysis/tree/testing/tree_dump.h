// A compact, test-only text form of a syntax tree, so that tests can state a
// whole tree in one line: `lit{ab} rep{0,inf char{b}}`.
//
//   sequence       the items, space-separated (at the root without braces),
//                  else seq{…}
//   alternation    alt{a|b}
//   group          kind[#n][<name>][(modifiers)][/limit][[condition]][!]{body};
//                  ! marks an unterminated group
//   quantified     rep{min,max|inf[?|+] target}
//   char           char{x}, char{U+0009~tab character} (~ precedes the note;
//                  code points outside printable ASCII as U+HHHH)
//   literal        lit{abc}          dot  dot (dot_ also matching a line break)
//   shorthand      sh{[_]d[arg]}     property  prop{[^]body[,literal]}
//   class          cls[_][^][!]{items}  range  range{a-z}
//                  (_ marks Vim's \_s, \_[…]: a line break too)
//   posix          posix{[^]alpha}   setop  op{&&}
//   anchor         anchor{kind[:bound]}
//   backref        backref{1} or backref{<name>}; recursion likewise recurse{…}
//   flags          flags{i}          comment  comment{text}
//   verb           verb{NAME[:arg]}  callout  callout{arg}
//   position       pos{kind[<|>][value|.|'mark]}  balanced  balanced{()}
//   optionalSequence optseq{items}   and  and{a&b}    frontier  frontier{cls{…}}
//   error          err{message}
//
// With spans, every node is followed by @start-end.

#ifndef QX_ANALYSIS_TREE_TESTING_TREE_DUMP_H_
#define QX_ANALYSIS_TREE_TESTING_TREE_DUMP_H_

#include <string>

#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::tree {

[[nodiscard]] std::string DumpTree(const PatternNode& root, bool spans = false);

// Parses the UTF-8 `pattern` as `flavor` under `flags` and dumps its tree.
[[nodiscard]] std::string DumpParse(catalogue::Flavor flavor, std::string_view pattern,
                                    std::string_view flags = "", bool spans = false);

// The group list: "1 2<name> 3".
[[nodiscard]] std::string DumpGroups(const ParsedPattern& parsed);

}  // namespace qx::tree

#endif  // QX_ANALYSIS_TREE_TESTING_TREE_DUMP_H_
