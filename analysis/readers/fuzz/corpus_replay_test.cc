// Replays the fuzz target's saved corpus: every input must keep the parse
// invariants (no crash, no span out of range).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "analysis/readers/fuzz/parse_invariants.h"

namespace qx::readers {
namespace {

TEST(ParsePatternCorpus, EveryInputKeepsTheInvariants) {
  const std::filesystem::path corpus = QX_FUZZ_CORPUS;
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(CheckParseInvariants(bytes.data(), bytes.size()), "") << entry.path();
    ++count;
  }
  EXPECT_GT(count, 0u) << "no corpus in " << corpus;
}

}  // namespace
}  // namespace qx::readers
