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

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

const std::vector<std::string> kAtoms = {
    "a", "b", "é", "😀", ".", "^", "$", "\\d", "\\W", "\\h", "\\R", "\\X", "\\N", "\\K", "\\G",
    "\\A", "\\Z", "\\z", "\\b", "\\B", "\\1", "\\2", "\\10", "\\8", "\\g1", "\\g{-1}", "\\g<1>",
    "\\g'n'", "\\k<n>", "\\k{n}", "\\pL", "\\p{Lu}", "\\P{^L}", "\\p", "\\x41", "\\x{263A}",
    "\\x{110000}", "\\o{101}", "\\0", "\\07", "\\cA", "\\c", "\\e", "\\a", "\\q", "\\L", "\\u",
    "\\Qa+\\E", "\\E", "\\N{U+41}", "\\N{x}", "{", "}", "]", "{2}", "{,2}", ")", "*", "+", "?",
    "|", "\\", "#", " ", "[:alpha:]", "(*ACCEPT)", "(*FAIL)", "(*MARK:m)", "(*SKIP)", "(*UTF)",
    "(*NOPE)", "(?R)", "(?1)", "(?-1)", "(?+1)", "(?&n)", "(?P>n)", "(?P=n)", "(?C1)", "(?C)",
    "(?C\"x\")", "(?#c)", "(?i)", "(?-i)", "(?^)", "(?u)", "(?q)", "(?aD)",
};
const std::vector<std::string> kClassItems = {
    "a", "z", "-", "\\d", "\\b", "^", "]", "[", "\\p{L}", "[:alpha:]", "[:^digit:]", "[:nope:]",
    "\\Q]\\E", "\\R", "\\N", "\\x{41}", "a-z", "z-a", "\\d-z", "\\1", "\\8", "\\q", "\\E", "&&",
};
const std::vector<std::string> kOpenings = {
    "(",     "(?:",   "(?=",       "(?!",     "(?<=",   "(?<!",  "(?<n>", "(?P<n>", "(?'n'",
    "(?>",   "(?|",   "(?i:",      "(?-i:",   "(?^x:",  "(?u:",  "(*pla:", "(*atomic:",
    "(*sr:", "(?*",   "(?<*",      "(?(1)",   "(?(<n>)", "(?(R)", "(?(DEFINE)", "(?(?=a)",
    "(?(VERSION>=10.4)", "(?(x", "(?<1>",
};
const std::vector<std::string> kQuantifiers = {"*", "+", "?", "{2}", "{2,}", "{2,3}", "{,3}",
                                               "{3,2}", "*?", "++", "{2}+", "??", "{ 2 }"};
const std::vector<std::string> kFlags = {"", "x", "i", "n"};

std::string Generate(std::mt19937& random, int depth) {
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
  };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::string out;
  const int terms = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < terms; ++i) {
    const double r = std::uniform_real_distribution<double>(0, 1)(random);
    if (r < 0.5) {
      out += pick(kAtoms);
    } else if (r < 0.7) {
      out += chance(0.3) ? "[^" : "[";
      const int items = static_cast<int>(random() % 4);
      for (int k = 0; k < items; ++k) out += pick(kClassItems);
      if (chance(0.95)) out += "]";
    } else if (depth < 3) {
      out += pick(kOpenings) + Generate(random, depth + 1);
      if (chance(0.3)) out += "|" + Generate(random, depth + 1);
      if (chance(0.95)) out += ")";
    }
    if (chance(0.3)) out += pick(kQuantifiers);
  }
  return out;
}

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
