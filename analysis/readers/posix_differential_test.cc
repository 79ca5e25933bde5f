// Differential check of the POSIX reader against musl's regcomp itself
// (posix_probe, linked statically with musl-gcc): for generated and
// hand-picked EREs and BREs, ParsesCleanly must agree with whether regcomp
// compiles the pattern. The agreement per flavor is printed with every
// disagreement, and any disagreement fails the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/readers/probe_differential.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

using Dialect = readers::testing::ProbeDialect;

const std::vector<std::string> kBracketed = {
    "[a-z]", "[^a]", "[]a]", "[^]a]", "[[:alpha:]]", "[[:nope:]]", "[[.a.]]", "[[=e=]]", "[a-]",
    "[z-a]", "[\\]", "[a-z-0]", "[a-z--@]", "[--0]", "[a", "[]", "[[:alpha:]", "[é-ü]",
};
const std::vector<std::string> kCommon = {
    "a", "b", "é", ".", "^", "$", "*", "+", "?", "{", "}", "(", ")", "|", "\\w", "\\D", "\\<", "\\b",
    "\\n", "\\x41", "\\q", "\\.", "\\1", "\\2", "\\", "\\{", "\\}", "\\(", "\\)", "\\|", "\\+", "\\?",
};
const std::vector<std::string> kBraces = {
    "{2}", "{2,}", "{2,3}", "{3,2}", "{,2}", "{256}", "{2", "{x}", "\\{2\\}", "\\{2,\\}", "\\{3,2\\}",
    "\\{,2\\}", "\\{256\\}", "\\{2", "\\{x\\}",
};

std::vector<Dialect> Dialects() {
  std::vector<std::string> atoms = kCommon;
  atoms.insert(atoms.end(), kBracketed.begin(), kBracketed.end());
  atoms.insert(atoms.end(), kBraces.begin(), kBraces.end());
  return {
      {Flavor::kPosixEre, 'E', atoms, {"("}, ")", "|",
       {"", "a)", "(a", "()", "(|a)", "a{256}", "\\1", "(a)\\1", "^*", "a**", "a+?", "*a", "{2}a"}},
      {Flavor::kPosixBre, 'B', atoms, {"\\("}, "\\)", "\\|",
       {"", "a\\)", "\\(a", "\\(a\\)\\2", "\\(a\\)\\1", "\\1", "^*", "*a", "\\(*a\\)", "\\{2\\}", "a\\|*b",
        "\\(^a$\\)", "a$b", "\\+a", "a\\{2}"}},
  };
}

// musl and the reader must agree on every pattern: no disagreement has a known reason.
TEST(PosixDifferential, AgreesWithMusl) {
  readers::testing::ExpectAgreementWithProbe(QX_POSIX_PROBE, "musl", Dialects(),
                                             [](Flavor, const std::string&, bool) { return std::string(); });
}

}  // namespace
}  // namespace qx::tree
