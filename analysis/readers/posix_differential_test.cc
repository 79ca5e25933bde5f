// Differential check of the POSIX reader against musl's regcomp itself
// (posix_probe, linked statically with musl-gcc): for generated and
// hand-picked EREs and BREs, ParsesCleanly must agree with whether regcomp
// compiles the pattern. The agreement per flavor is printed; the
// disagreements that remain are listed with their reason, and any other
// fails the test.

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
    "\\n", "\\x41", "\\x{263A}", "\\x{110000}", "\\x{1234567}", "\\x{}", "\\x{4", "\\q", "\\.", "\\1", "\\2", "\\", "\\{", "\\}", "\\(", "\\)", "\\|", "\\+", "\\?",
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

// Why the reader and musl may still disagree about a pattern; empty when
// there is no known reason.
std::string KnownReason(Flavor, const std::string& pattern, bool clean) {
  if (!clean && pattern.find("\\x{110000}") != std::string::npos) {
    return "musl takes \\x{…} past U+10FFFF, a character no text holds; the reader refuses it";
  }
  return "";
}

TEST(PosixDifferential, AgreesWithMusl) {
  readers::testing::ExpectAgreementWithProbe(QX_POSIX_PROBE, "musl", Dialects(), KnownReason);
}

}  // namespace
}  // namespace qx::tree
