// Table-driven checks of parsed trees, for the readers' tests.
//
//   constexpr TreeCase kCases[] = {
//       {Flavor::kPcre2, "", "ab*", "char{a} rep{0,inf char{b}}"},
//   };
//   ExpectTrees(kCases);

#ifndef QX_ANALYSIS_TREE_TESTING_TREE_CASES_H_
#define QX_ANALYSIS_TREE_TESTING_TREE_CASES_H_

#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "analysis/tree/testing/tree_dump.h"
#include "engines/catalogue/catalogue.h"

namespace qx::tree {

struct TreeCase {
  catalogue::Flavor flavor;
  std::string_view flags;
  std::string_view pattern;  // UTF-8
  std::string_view tree;     // DumpTree of the root
};

inline void ExpectTrees(std::span<const TreeCase> cases, bool spans = false) {
  for (const TreeCase& c : cases) {
    EXPECT_EQ(DumpParse(c.flavor, c.pattern, c.flags, spans), c.tree)
        << catalogue::Info(c.flavor).id << " /" << c.pattern << "/" << c.flags;
  }
}

}  // namespace qx::tree

#endif  // QX_ANALYSIS_TREE_TESTING_TREE_CASES_H_
