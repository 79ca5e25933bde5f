// Differential check of the POSIX reader against musl's regcomp itself
// (posix_probe, linked statically with musl-gcc): for generated and
// hand-picked EREs and BREs, ParsesCleanly must agree with whether regcomp
// compiles the pattern. The agreement per flavor is printed with every
// disagreement, and any disagreement fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

struct Dialect {
  Flavor flavor;
  char letter;  // the probe's letter
  std::vector<std::string> atoms;
  std::string open;
  std::string close;
  std::string alternative;
  std::vector<std::string> hand_picked;
};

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
      {Flavor::kPosixEre, 'E', atoms, "(", ")", "|",
       {"", "a)", "(a", "()", "(|a)", "a{256}", "\\1", "(a)\\1", "^*", "a**", "a+?", "*a", "{2}a"}},
      {Flavor::kPosixBre, 'B', atoms, "\\(", "\\)", "\\|",
       {"", "a\\)", "\\(a", "\\(a\\)\\2", "\\(a\\)\\1", "\\1", "^*", "*a", "\\(*a\\)", "\\{2\\}", "a\\|*b",
        "\\(^a$\\)", "a$b", "\\+a", "a\\{2}"}},
  };
}

std::string Generate(const Dialect& d, std::mt19937& random, int depth) {
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
  };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::string out;
  const int terms = 1 + static_cast<int>(random() % 5);
  for (int i = 0; i < terms; ++i) {
    if (depth < 3 && chance(0.2)) {
      out += d.open + Generate(d, random, depth + 1);
      if (chance(0.3)) out += d.alternative + Generate(d, random, depth + 1);
      if (chance(0.9)) out += d.close;
    } else {
      out += pick(d.atoms);
    }
  }
  return out;
}

std::vector<std::string> Probe(const std::vector<std::pair<char, std::string>>& records) {
  const std::string in = testing::TempDir() + "posix_probe.in";
  const std::string out = testing::TempDir() + "posix_probe.out";
  {
    std::ofstream file(in, std::ios::binary);
    for (const auto& [letter, pattern] : records) file << letter << pattern << '\0';
  }
  const std::string command = std::string(QX_POSIX_PROBE) + " < '" + in + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> answers;
  std::ifstream file(out);
  for (std::string line; std::getline(file, line);) answers.push_back(line);
  return answers;
}

TEST(PosixDifferential, AgreesWithMusl) {
  std::mt19937 random(20261213);
  std::vector<std::pair<char, std::string>> records;
  std::vector<Flavor> flavors;
  for (const Dialect& d : Dialects()) {
    std::set<std::string> seen;
    for (const std::string& pattern : d.hand_picked) {
      seen.insert(pattern);
      records.push_back({d.letter, pattern});
      flavors.push_back(d.flavor);
    }
    while (seen.size() < 4000) {
      const std::string pattern = Generate(d, random, 0);
      if (!seen.insert(pattern).second) continue;
      records.push_back({d.letter, pattern});
      flavors.push_back(d.flavor);
    }
  }
  const std::vector<std::string> answers = Probe(records);
  ASSERT_EQ(answers.size(), records.size());
  struct Tally {
    int total = 0;
    int agree = 0;
    std::vector<std::string> disagreements;
  };
  std::map<Flavor, Tally> tallies;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& pattern = records[i].second;
    const bool compiles = answers[i] == "1";
    const bool clean = ParsesCleanly(flavors[i], Utf8ToUtf16(pattern), u"");
    Tally& tally = tallies[flavors[i]];
    ++tally.total;
    if (clean == compiles) {
      ++tally.agree;
      continue;
    }
    const std::string line = "/" + pattern + "/ reader " + (clean ? "accepts" : "refuses") + ", musl " +
                             (compiles ? "compiles" : "refuses (" + answers[i].substr(2) + ")");
    tally.disagreements.push_back(line);
  }
  for (const auto& [flavor, tally] : tallies) {
    std::cout << catalogue::Info(flavor).id << ": " << tally.total << " patterns, agreement "
              << (100.0 * tally.agree / tally.total) << "%\n";
    for (const std::string& line : tally.disagreements) std::cout << "  DISAGREES: " << line << "\n";
    EXPECT_TRUE(tally.disagreements.empty()) << catalogue::Info(flavor).id;
  }
}

}  // namespace
}  // namespace qx::tree
