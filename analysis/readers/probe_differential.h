// For the readers' differential tests against a small probe program built
// on the engine's own library (std_regex_probe with libc++, posix_probe with
// musl): patterns generated per dialect, one probe run over all of them, and
// the agreement of ParsesCleanly with the probe per flavor. Test-only.
//
// The probe reads records "{letter}{pattern}\0" on its standard input and
// answers a line per record: "1" when the pattern compiles, else "0 {why}".

#ifndef QX_ANALYSIS_READERS_PROBE_DIFFERENTIAL_H_
#define QX_ANALYSIS_READERS_PROBE_DIFFERENTIAL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engines/catalogue/catalogue.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::readers::testing {

struct ProbeDialect {
  catalogue::Flavor flavor;
  char letter;  // the probe's letter for the dialect
  std::vector<std::string> atoms;
  std::vector<std::string> openings;
  std::string close;
  std::string alternative;  // empty when the dialect has none
  std::vector<std::string> hand_picked;
};

// Why the reader and the engine may still disagree about a pattern; empty
// when there is no known reason.
using KnownReason = std::function<std::string(catalogue::Flavor flavor, const std::string& pattern, bool clean)>;

inline std::string GenerateProbePattern(const ProbeDialect& d, std::mt19937& random, int depth) {
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
  };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::string out;
  const int terms = 1 + static_cast<int>(random() % 5);
  for (int i = 0; i < terms; ++i) {
    if (depth < 3 && chance(0.2)) {
      out += pick(d.openings) + GenerateProbePattern(d, random, depth + 1);
      if (!d.alternative.empty() && chance(0.3)) out += d.alternative + GenerateProbePattern(d, random, depth + 1);
      if (chance(0.9)) out += d.close;
    } else {
      out += pick(d.atoms);
    }
  }
  return out;
}

// Runs `probe` once over every record; one answer line per record.
inline std::vector<std::string> RunProbe(const std::string& probe,
                                         const std::vector<std::pair<char, std::string>>& records) {
  const std::string name = probe.substr(probe.rfind('/') + 1);
  const std::string in = ::testing::TempDir() + name + ".in";
  const std::string out = ::testing::TempDir() + name + ".out";
  {
    std::ofstream file(in, std::ios::binary);
    for (const auto& [letter, pattern] : records) file << letter << pattern << '\0';
  }
  const std::string command = probe + " < '" + in + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> answers;
  std::ifstream file(out);
  for (std::string line; std::getline(file, line);) answers.push_back(line);
  return answers;
}

// Each dialect's hand-picked patterns, then generated ones up to 4,000 in
// all, through the probe and through ParsesCleanly. Prints the agreement per
// flavor, the disagreements with a known reason, and the others, which fail
// the test. `engine` names the engine in the lines printed.
inline void ExpectAgreementWithProbe(const std::string& probe, const std::string& engine,
                                     const std::vector<ProbeDialect>& dialects, const KnownReason& known_reason) {
  std::mt19937 random(20261213);
  std::vector<std::pair<char, std::string>> records;
  std::vector<catalogue::Flavor> flavors;
  for (const ProbeDialect& d : dialects) {
    std::set<std::string> seen;
    for (const std::string& pattern : d.hand_picked) {
      seen.insert(pattern);
      records.push_back({d.letter, pattern});
      flavors.push_back(d.flavor);
    }
    while (seen.size() < 4000) {
      const std::string pattern = GenerateProbePattern(d, random, 0);
      if (!seen.insert(pattern).second) continue;
      records.push_back({d.letter, pattern});
      flavors.push_back(d.flavor);
    }
  }
  const std::vector<std::string> answers = RunProbe(probe, records);
  ASSERT_EQ(answers.size(), records.size());
  struct Tally {
    int total = 0;
    int agree = 0;
    std::vector<std::string> known;
    std::vector<std::string> unknown;
  };
  std::map<catalogue::Flavor, Tally> tallies;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& pattern = records[i].second;
    const bool compiles = answers[i] == "1";
    const bool clean = tree::ParsesCleanly(flavors[i], Utf8ToUtf16(pattern), u"");
    Tally& tally = tallies[flavors[i]];
    ++tally.total;
    if (clean == compiles) {
      ++tally.agree;
      continue;
    }
    std::string shown = pattern;
    for (std::size_t k = shown.find('\n'); k != std::string::npos; k = shown.find('\n', k)) shown.replace(k, 1, "\\n");
    const std::string line = "/" + shown + "/ reader " + (clean ? "accepts" : "refuses") + ", " + engine + " " +
                             (compiles ? "compiles" : "refuses (" + answers[i].substr(2) + ")");
    const std::string reason = known_reason(flavors[i], pattern, clean);
    (reason.empty() ? tally.unknown : tally.known).push_back(line + (reason.empty() ? "" : ": " + reason));
  }
  for (const auto& [flavor, tally] : tallies) {
    std::cout << catalogue::Info(flavor).id << ": " << tally.total << " patterns, agreement "
              << (100.0 * tally.agree / tally.total) << "%\n";
    for (const std::string& line : tally.known) std::cout << "  known: " << line << "\n";
    for (const std::string& line : tally.unknown) std::cout << "  DISAGREES: " << line << "\n";
    EXPECT_TRUE(tally.unknown.empty()) << catalogue::Info(flavor).id;
  }
}

}  // namespace qx::readers::testing

#endif  // QX_ANALYSIS_READERS_PROBE_DIFFERENTIAL_H_
