// For the family reader's differential tests: a seeded generator of
// Perl-like patterns, over the constructs where the twelve flavors differ
// (escapes, group kinds, verbs, classes, quantifiers). Test-only.

#ifndef QX_ANALYSIS_READERS_FAMILY_CORPUS_H_
#define QX_ANALYSIS_READERS_FAMILY_CORPUS_H_

#include <random>
#include <string>
#include <vector>

namespace qx::readers::testing {

inline const std::vector<std::string> kAtoms = {
    "a", "b", "é", "😀", ".", "^", "$", "\\d", "\\W", "\\h", "\\R", "\\X", "\\N", "\\K", "\\G",
    "\\A", "\\Z", "\\z", "\\b", "\\B", "\\1", "\\2", "\\10", "\\8", "\\g1", "\\g{-1}", "\\g<1>",
    "\\g'n'", "\\k<n>", "\\k{n}", "\\pL", "\\p{Lu}", "\\P{^L}", "\\p", "\\x41", "\\x{263A}",
    "\\x{110000}", "\\o{101}", "\\0", "\\07", "\\cA", "\\c", "\\e", "\\a", "\\q", "\\L", "\\u",
    "\\Qa+\\E", "\\E", "\\N{U+41}", "\\N{x}", "{", "}", "]", "{2}", "{,2}", ")", "*", "+", "?",
    "|", "\\", "#", " ", "[:alpha:]", "(*ACCEPT)", "(*FAIL)", "(*MARK:m)", "(*SKIP)", "(*UTF)",
    "(*NOPE)", "(?R)", "(?1)", "(?-1)", "(?+1)", "(?&n)", "(?P>n)", "(?P=n)", "(?C1)", "(?C)",
    "(?C\"x\")", "(?#c)", "(?i)", "(?-i)", "(?^)", "(?u)", "(?q)", "(?aD)",
};
// Items are also joined with nothing between them, so "a", "-", "z" in a row make a range even
// though no single item says so. An item of "]" or "[" can close or nest the class early.
inline const std::vector<std::string> kClassItems = {
    "a", "z", "-", "\\d", "\\b", "^", "]", "[", "\\p{L}", "[:alpha:]", "[:^digit:]", "[:nope:]",
    "\\Q]\\E", "\\R", "\\N", "\\x{41}", "a-z", "z-a", "\\d-z", "\\1", "\\8", "\\q", "\\E", "&&",
    // Ranges whose ends are equal: every engine takes them.
    "a-a", "é-é", "\\x41-A",
};
// Each opening gets a recursively generated body, and most of the time a closing ), so some groups
// are never closed.
inline const std::vector<std::string> kOpenings = {
    "(",     "(?:",   "(?=",       "(?!",     "(?<=",   "(?<!",  "(?<n>", "(?P<n>", "(?'n'",
    "(?>",   "(?|",   "(?i:",      "(?-i:",   "(?^x:",  "(?u:",  "(*pla:", "(*atomic:",
    "(*sr:", "(?*",   "(?<*",      "(?(1)",   "(?(<n>)", "(?(R)", "(?(DEFINE)", "(?(?=a)",
    "(?(VERSION>=10.4)", "(?(x", "(?<1>",
};
// One of these may follow any term, including a term that already ends in a quantifier. That way
// "a*" followed by "+" gives "a*+". The list also holds reversed bounds, as in {3,2}, and spaced
// braces, as in { 2 }.
inline const std::vector<std::string> kQuantifiers = {"*", "+", "?", "{2}", "{2,}", "{2,3}", "{,3}",
                                               "{3,2}", "*?", "++", "{2}+", "??", "{ 2 }"};
inline const std::vector<std::string> kFlags = {"", "x", "i", "n"};

// The same seed in a std::mt19937 always yields the same sequence of patterns. Each call makes 1
// to 4 terms. A draw below 0.5 picks an atom, a draw from 0.5 up to 0.7 picks a class, and the
// remaining draws pick a group. The group choice adds nothing at depth 3, so nesting stops there.
inline std::string Generate(std::mt19937& random, int depth) {
  // The bounds 0 to size()-1 need a non-empty list, which holds for each list here.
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
      // The value of random() % 4 runs from 0 to 3, so zero items gives "[]" or "[^]" followed by
      // whatever comes next.
      const int items = static_cast<int>(random() % 4);
      for (int k = 0; k < items; ++k) out += pick(kClassItems);
      // About 5% of classes are left open, so later atoms are read as members.
      if (chance(0.95)) out += "]";
    } else if (depth < 3) {
      out += pick(kOpenings) + Generate(random, depth + 1);
      // An alternation adds a second body at the same depth, inside the same group.
      if (chance(0.3)) out += "|" + Generate(random, depth + 1);
      if (chance(0.95)) out += ")";
    }
    // When the last branch added nothing (depth 3), the quantifier lands straight after the
    // previous term or at the pattern's start.
    if (chance(0.3)) out += pick(kQuantifiers);
  }
  return out;
}

}  // namespace qx::readers::testing

#endif  // QX_ANALYSIS_READERS_FAMILY_CORPUS_H_
