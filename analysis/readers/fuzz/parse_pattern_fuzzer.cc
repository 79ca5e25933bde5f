// libFuzzer target: parsePattern over every flavor. Built by `./quilvex fuzz`
// with clang; the saved corpus in corpus/ is replayed by an ordinary test.

#include <cstdio>
#include <cstdlib>

#include "analysis/readers/fuzz/parse_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = qx::readers::CheckParseInvariants(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "parse invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
