// Differential check of the std::regex readers against libc++'s std::regex
// itself (std_regex_probe, built with clang and libc++): for generated and
// hand-picked patterns in each of the six grammars, ParsesCleanly must agree
// with whether std::wregex compiles the pattern. The agreement per grammar is
// printed; the disagreements that remain are listed with their reason, and
// any other fails the test.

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

struct Grammar {
  Flavor flavor;
  char letter;  // the probe's grammar letter
  std::vector<std::string> atoms;
  std::vector<std::string> openings;
  std::string close;
  std::string alternative;
  std::vector<std::string> hand_picked;
};

const std::vector<std::string> kBracketed = {
    "[a-z]", "[^a]", "[]a]", "[^]a]", "[[:alpha:]]", "[[:w:]]", "[[:nope:]]", "[[.a.]]", "[[.ab.]]",
    "[[=e=]]", "[[=ab=]]", "[a-]", "[z-a]", "[[.-.]-z]", "[\\t]", "[\\q]", "[a", "[]", "[[:alpha:]",
};
const std::vector<std::string> kBre = {
    "a", "b", "é", ".", "^", "$", "*", "+", "?", "{", "}", "(", ")", "|", "\\.", "\\*", "\\[", "\\$",
    "\\^", "\\\\", "\\1", "\\2", "\\q", "\\)", "\\|", "\\+", "\\{2\\}", "\\{2,\\}", "\\{2,3\\}",
    "\\{3,2\\}", "\\{,2\\}", "\\{2", "\\{x\\}", "\\}", "\\n", "\\",
};
const std::vector<std::string> kEre = {
    "a", "b", "é", ".", "^", "$", "*", "+", "?", "{", "}", ")", "]", "|", "\\.", "\\*", "\\(", "\\)",
    "\\|", "\\{", "\\}", "\\+", "\\1", "\\2", "\\q", "\\n", "\\t", "\\101", "\\0", "\\\"", "\\/",
    "\\\\", "\\y", "{2}", "{2,}", "{2,3}", "{3,2}", "{,2}", "{2", "{x}", "{2x}", "{2,x}", "\\",
};
const std::vector<std::string> kEcmascript = {
    "a", "b", ".", "^", "$", "*", "+?", "{", "}", "]", "|", "a{2}", "a{2,3}", "a{3,2}", "a{,2}",
    "(?=a)", "(?!a)", "(?<=a)", "(?<!a)", "(?<n>a)", "\\k<n>", "(?:a)", "(?i:a)", "\\d", "\\W", "\\b",
    "\\B", "\\p{L}", "\\x41", "\\x4", "\\u0041", "\\u{41}", "\\cA", "\\c1", "\\0", "\\q", "\\-",
    "\\$", "\\/", "\\1", "\\2", "[\\q]", "[a-z]", "[\\b]", "(a)", "\\", "(?=a)*", "^*",
    "\\8", "\\_", "\\k", "\\u{41}", "[\\0]", "[\\c1]", "[\\cj]", "[\\B]", "[\\-]", "[^]", "[]",
    "[\\d-z]", "[a-\\d]", "[\\w-]", "[a-z-\\d]", "[--\\d]", "[\\w-.]", "[z-a]", "a{2}?", "a{2,}?", ".*?", "\\b*", "(?!a)?", "\\s", "\\n",
    "\\cj", "\\f\\v", "\\é", "é", "(?<n>a)|\\k<n>", "\\1(a)", "a??", "a{2,1}", "\\0",
};

std::vector<Grammar> Grammars() {
  const std::vector<std::string> bre_hand = {
      "", "a**", "*a", "^*a$", "\\(a\\)\\1", "\\1\\(a\\)", "\\(a$\\)", "\\(a$", "a\\{1,\\}",
      "[[.space.]]", "\\(\\)", "\\(*\\)",
  };
  const std::vector<std::string> ere_hand = {
      "", "a**", "a|", "()", "(a|)", "a)", "^*", "(a)\\1", "\\1(a)", "a{2}{3}", "x(a\\q)", "(",
      "a|*", "[[.space.]]",
  };
  std::vector<Grammar> grammars;
  grammars.push_back({Flavor::kCppBasic, 'b', kBre, {"\\("}, "\\)", "", bre_hand});
  grammars.push_back({Flavor::kCppGrep, 'g', kBre, {"\\("}, "\\)", "\n", bre_hand});
  grammars.push_back({Flavor::kCppExtended, 'x', kEre, {"("}, ")", "|", ere_hand});
  grammars.push_back({Flavor::kCppAwk, 'a', kEre, {"("}, ")", "|", ere_hand});
  std::vector<std::string> egrep_hand = ere_hand;
  for (const char* extra : {"ab\\qc", "a**|b\nc", "a\n*", "\n", "a\n\nb"}) egrep_hand.push_back(extra);
  grammars.push_back({Flavor::kCppEgrep, 'e', kEre, {"(", "\n"}, ")", "|", egrep_hand});
  grammars.push_back({Flavor::kCppEcmascript, 'E', kEcmascript, {"(", "(?:", "(?="}, ")", "|",
                      {"", "a{", "a}", "]", "\\$", "(?<n>a)\\k<n>", "\\1(a)", "(a\\1)", "(a)\\2", "(a)(?=\\1)",
                       "(?=(a)\\1)", "(a)(?=(b)\\1)", "(a)(?=(b)\\2)", "(?=(a))\\1", "(a)(?=(?=\\1))"}});
  for (Grammar& g : grammars) {
    if (g.flavor != Flavor::kCppEcmascript) g.atoms.insert(g.atoms.end(), kBracketed.begin(), kBracketed.end());
  }
  return grammars;
}

std::string Generate(const Grammar& g, std::mt19937& random, int depth) {
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
  };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::string out;
  const int terms = 1 + static_cast<int>(random() % 5);
  for (int i = 0; i < terms; ++i) {
    if (depth < 3 && chance(0.2)) {
      out += pick(g.openings) + Generate(g, random, depth + 1);
      if (!g.alternative.empty() && chance(0.3)) out += g.alternative + Generate(g, random, depth + 1);
      if (chance(0.9)) out += g.close;
    } else {
      out += pick(g.atoms);
    }
  }
  return out;
}

// Runs the probe once over every record; one answer per record.
std::vector<std::string> Probe(const std::vector<std::pair<char, std::string>>& records) {
  const std::string in = testing::TempDir() + "std_regex_probe.in";
  const std::string out = testing::TempDir() + "std_regex_probe.out";
  {
    std::ofstream file(in, std::ios::binary);
    for (const auto& [letter, pattern] : records) file << letter << pattern << '\0';
  }
  const std::string command = std::string(QX_STD_REGEX_PROBE) + " < '" + in + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> answers;
  std::ifstream file(out);
  for (std::string line; std::getline(file, line);) answers.push_back(line);
  return answers;
}

// Why the reader and libc++ may still disagree about a pattern; empty when
// there is no known reason.
std::string KnownReason(Flavor flavor, const std::string& pattern, bool clean) {
  if (flavor != Flavor::kCppEcmascript && !clean && pattern.find("[[.space.]]") != std::string::npos) {
    return "libc++ also knows characters by their POSIX names ([.space.], [.hyphen.]); the reader takes one "
           "character only";
  }
  return "";
}

TEST(StdRegexDifferential, AgreesWithLibcxx) {
  std::mt19937 random(20261213);
  std::vector<std::pair<char, std::string>> records;
  std::vector<Flavor> flavors;
  for (const Grammar& g : Grammars()) {
    std::set<std::string> seen;
    for (const std::string& pattern : g.hand_picked) {
      seen.insert(pattern);
      records.push_back({g.letter, pattern});
      flavors.push_back(g.flavor);
    }
    while (seen.size() < 4000) {
      const std::string pattern = Generate(g, random, 0);
      if (!seen.insert(pattern).second) continue;
      records.push_back({g.letter, pattern});
      flavors.push_back(g.flavor);
    }
  }
  const std::vector<std::string> answers = Probe(records);
  ASSERT_EQ(answers.size(), records.size());
  struct Tally {
    int total = 0;
    int agree = 0;
    std::vector<std::string> known;
    std::vector<std::string> unknown;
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
    std::string shown = pattern;
    for (std::size_t k = shown.find('\n'); k != std::string::npos; k = shown.find('\n', k)) shown.replace(k, 1, "\\n");
    const std::string line = "/" + shown + "/ reader " + (clean ? "accepts" : "refuses") + ", libc++ " +
                             (compiles ? "compiles" : "refuses (" + answers[i] + ")");
    const std::string reason = KnownReason(flavors[i], pattern, clean);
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

}  // namespace
}  // namespace qx::tree
