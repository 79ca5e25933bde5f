// Differential check of the pcre2 reader against the PCRE2 library itself
// (Debian's libpcre2-16, the code-unit width the page's strings have): for a
// seeded corpus of generated and hand-picked patterns, ParsesCleanly must
// never refuse what PCRE2 compiles. What PCRE2 refuses and the reader lets
// through is counted and reported: the reader leaves much to the engine
// (unknown property names, backwards ranges, lookbehind lengths).

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/readers/family_corpus.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;
using readers::testing::Generate;
using readers::testing::kFlags;

// Whether PCRE2 compiles the pattern with the workspace's flags.
bool Pcre2Compiles(const std::u16string& pattern, std::string_view flags) {
  std::uint32_t options = PCRE2_UTF;
  for (char flag : flags) {
    switch (flag) {
      case 'i': options |= PCRE2_CASELESS; break;
      case 'x': options |= PCRE2_EXTENDED; break;
      case 'n': options |= PCRE2_NO_AUTO_CAPTURE; break;
      default: break;
    }
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &error, &offset, nullptr);
  if (code == nullptr) return false;
  pcre2_code_free(code);
  return true;
}

TEST(Pcre2Differential, NeverRefusesWhatPcre2Compiles) {
  std::vector<std::pair<std::string, std::string>> corpus = {
      {"", ""}, {"[]abc]", ""}, {"[^]a]", ""}, {"a{,2}", ""}, {"\\Qa+b\\E+", ""},
      {"(*UTF)(*LIMIT_MATCH=10)a", ""}, {"a(*UTF)", ""}, {"(?|(a)|(b)(c))(d)\\3", ""},
      {"(a)\\10", ""}, {"\\8", ""}, {"[[:alpha:]]", ""}, {"[:alpha:]", ""}, {"(?(1)a|b|c)", ""},
      {"(?<n>a)(?&n)", ""}, {"a b # c", "x"}, {"(?x)a b", ""}, {"\\N{3}", ""}, {"(?i:a)", ""},
      {"(?(DEFINE)(?<d>x))(?&d)", ""}, {"(*napla:a)", ""}, {"\\g<-1>(a)", ""}, {"(?-1)", ""},
  };
  std::set<std::string> seen;
  for (const auto& [pattern, flags] : corpus) seen.insert(flags + "/" + pattern);
  std::mt19937 random(20261212);
  while (corpus.size() < 4000) {
    std::string pattern = Generate(random, 0);
    std::string flags = kFlags[random() % kFlags.size()];
    if (!seen.insert(flags + "/" + pattern).second) continue;
    corpus.push_back({pattern, flags});
  }
  // The reader follows PCRE2 10.43 and later, which read {,n} and braces with
  // spaces inside as quantifiers; older libraries read them as text.
  const bool older_braces = PCRE2_MAJOR == 10 && PCRE2_MINOR < 43;
  int agree = 0;
  std::vector<std::string> refused_wrongly;
  std::vector<std::string> older_engine;
  for (const auto& [pattern, flags] : corpus) {
    const std::u16string source = Utf8ToUtf16(pattern);
    const bool clean = ParsesCleanly(Flavor::kPcre2, source, Utf8ToUtf16(flags));
    const bool compiles = Pcre2Compiles(source, flags);
    if (clean == compiles) {
      ++agree;
    } else if (!clean && older_braces &&
               (pattern.find("{,") != std::string::npos || pattern.find("{ ") != std::string::npos)) {
      older_engine.push_back("/" + pattern + "/" + flags);
    } else if (!clean) {
      refused_wrongly.push_back("/" + pattern + "/" + flags);
    }
  }
  std::cout << "pcre2: " << corpus.size() << " patterns, agreement "
            << (100.0 * agree / static_cast<double>(corpus.size())) << "%\n";
  std::cout << "  of which the installed PCRE2 " << PCRE2_MAJOR << "." << PCRE2_MINOR
            << " reads differently only for its version: " << older_engine.size() << "\n";
  for (const std::string& line : refused_wrongly) std::cout << "  refused, PCRE2 compiles: " << line << "\n";
  EXPECT_TRUE(refused_wrongly.empty());
}

}  // namespace
}  // namespace qx::tree
