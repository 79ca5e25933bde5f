// Backtracking risks: which repetitions are reported, with what message and
// what safer text or advice; and the single-character tests behind them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "analysis/lint/backtracking.h"
#include "analysis/lint/char_test.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;

constexpr std::string_view kNested =
    " repeats too, so a run of text can be shared between them in very many ways. When what follows fails, the "
    "engine tries them all: on a long enough text it seems to hang.";
constexpr std::string_view kChoice =
    " repeats a choice where more than one alternative can match the same character, so a text can be matched in "
    "very many ways. When what follows fails, the engine tries them all: on a long enough text it seems to hang.";
constexpr std::string_view kRun =
    " repeats a choice where one alternative matches what a run of another matches, so a text can be matched in very "
    "many ways. When what follows fails, the engine tries them all: on a long enough text it seems to hang.";
constexpr std::string_view kSwallowed =
    " after it, so the text can be divided between the repetitions in very many ways. When what follows fails, the "
    "engine tries them all: on a long enough text it seems to hang.";
constexpr std::string_view kRunAdvice =
    "Make the alternatives exclusive, so each text can be matched only one way: (?:a|aa)* matches what a* matches.";
constexpr std::string_view kChoiceAdvice =
    "Make the alternatives exclusive, or merge them into one class, as [\\w\\s] instead of (\\w|\\s).";
constexpr std::string_view kGenericAdvice =
    "Write it so each character can only be matched one way, as (?:\\w+\\s)*\\w+ for words with spaces between.";

// One line per risk: "start-end text | message | safer: … or advice: …",
// with the long message tails written as "…nested", "…choice", "…run" and
// "…swallowed".
std::string Dump(const std::vector<BacktrackingRisk>& risks) {
  std::string out;
  for (const BacktrackingRisk& risk : risks) {
    if (!out.empty()) out += '\n';
    std::string message = Utf16ToUtf8(risk.message);
    for (auto [tail, name] : {std::pair{kNested, "…nested"}, std::pair{kChoice, "…choice"}, std::pair{kRun, "…run"},
                              std::pair{kSwallowed, "…swallowed"}}) {
      if (message.ends_with(tail)) message = message.substr(0, message.size() - tail.size()) + name;
    }
    out += std::to_string(risk.start) + "-" + std::to_string(risk.end) + " " + Utf16ToUtf8(risk.text) + " | " +
           message + " | ";
    if (risk.safer) out += "safer: " + Utf16ToUtf8(*risk.safer);
    if (risk.advice) {
      const std::string advice = Utf16ToUtf8(*risk.advice);
      out += advice == kGenericAdvice  ? "advice: generic"
             : advice == kChoiceAdvice ? "advice: choice"
             : advice == kRunAdvice    ? "advice: run"
                                       : "advice: " + advice;
    }
  }
  return out;
}

std::string Risks(Flavor flavor, std::string_view pattern) {
  const std::u16string source = Utf8ToUtf16(pattern);
  return Dump(FindBacktrackingRisks(tree::ParsePattern(flavor, source, u""), source, flavor));
}

struct RiskCase {
  Flavor flavor;
  std::string_view pattern;
  std::string_view risks;
};

TEST(FindBacktrackingRisks, RepetitionsOfRepetitions) {
  constexpr RiskCase kCases[] = {
      {Flavor::kPcre2, "(a+)+$", "0-5 (a+)+ | (a+)+ repeats a+, which…nested | safer: (a+)"},
      {Flavor::kPcre2, "(?:a+)+", "0-7 (?:a+)+ | (?:a+)+ repeats a+, which…nested | safer: a+"},
      {Flavor::kPcre2, "(?:a+)*", "0-7 (?:a+)* | (?:a+)* repeats a+, which…nested | safer: a*"},
      {Flavor::kPcre2, "(?:a*)+", "0-7 (?:a*)+ | (?:a*)+ repeats a*, which…nested | safer: a*"},
      {Flavor::kPcre2, "(?<n>\\d+)+!", "0-10 (?<n>\\d+)+ | (?<n>\\d+)+ repeats \\d+, which…nested | safer: (?<n>\\d+)"},
      // The body is more than the inner repetition: advice, by flavor.
      {Flavor::kPcre2, "(\\w+\\s?)*$",
       "0-9 (\\w+\\s?)* | (\\w+\\s?)* repeats \\w+, which…nested | advice: Make the inner part match one way only: "
       "atomic, as (?>\\w+\\s?), or possessive, as \\w++."},
      {Flavor::kJava, "(?:a+|b)+", "0-9 (?:a+|b)+ | (?:a+|b)+ repeats a+, which…nested | advice: Make the inner part "
                                   "match one way only: atomic, as (?>a+|b), or possessive, as a++."},
      {Flavor::kJavascript, "(\\w+\\s?)*$", "0-9 (\\w+\\s?)* | (\\w+\\s?)* repeats \\w+, which…nested | advice: generic"},
      {Flavor::kRuby, "(a+)+", "0-5 (a+)+ | (a+)+ repeats a+, which…nested | safer: (a+)"},
      // Where the shorter form would match otherwise, advice instead: a lazy
      // part finds another match, and a minimum above one can't be merged.
      {Flavor::kPcre2, "(a+?)+", "0-6 (a+?)+ | (a+?)+ repeats a+?, which…nested | advice: Make the inner part match "
                                 "one way only: atomic, as (?>a+?), or possessive, as a+?+."},
      {Flavor::kPerl, "(?:a{2,})+", "0-10 (?:a{2,})+ | (?:a{2,})+ repeats a{2,}, which…nested | advice: generic"},
      {Flavor::kPerl, "(a+){2,}", "0-8 (a+){2,} | (a+){2,} repeats a+, which…nested | advice: generic"},
      // Reported once, for the outermost repetition.
      // Its safer form drops one level; the one left is reported in turn.
      {Flavor::kPcre2, "((a+)+)+", "0-8 ((a+)+)+ | ((a+)+)+ repeats (a+)+, which…nested | safer: ((a+)+)"},
      {Flavor::kPcre2, "((a+)+)", "1-6 (a+)+ | (a+)+ repeats a+, which…nested | safer: (a+)"},
      {Flavor::kPcre2, "(a+)+x(?:b+)*",
       "0-5 (a+)+ | (a+)+ repeats a+, which…nested | safer: (a+)\n"
       "6-13 (?:b+)* | (?:b+)* repeats b+, which…nested | safer: b*"},
      // An inner repetition found through an optional part.
      {Flavor::kPcre2, "(?:(?:a+)?)*", "0-12 (?:(?:a+)?)* | (?:(?:a+)?)* repeats a+, which…nested | advice: Make the "
                                       "inner part match one way only: atomic, as (?>(?:a+)?), or possessive, as a++."},
      // A lookbehind before the inner repetition that rules out its
      // characters keeps the repetitions apart; a negative one never does.
      {Flavor::kPcre2, "(?:(?<=x)y+)+", ""},
      {Flavor::kPcre2, "(?:(?<=[a-z])\\d+)+", ""},
      {Flavor::kPcre2, "(?:(?<!x)y+)+",
       "0-13 (?:(?<!x)y+)+ | (?:(?<!x)y+)+ repeats y+, which…nested | advice: Make the inner part match one way "
       "only: atomic, as (?>(?<!x)y+), or possessive, as y++."},
      {Flavor::kPcre2, "(?:(?<=\\w)\\d+)+",
       "0-15 (?:(?<=\\w)\\d+)+ | (?:(?<=\\w)\\d+)+ repeats \\d+, which…nested | advice: Make the inner part match "
       "one way only: atomic, as (?>(?<=\\w)\\d+), or possessive, as \\d++."},
  };
  for (const RiskCase& c : kCases) {
    EXPECT_EQ(Risks(c.flavor, c.pattern), c.risks) << catalogue::Info(c.flavor).id << " /" << c.pattern << "/";
  }
}

TEST(FindBacktrackingRisks, RepeatedChoices) {
  constexpr RiskCase kCases[] = {
      {Flavor::kPcre2, "(a|a)*", "0-6 (a|a)* | (a|a)*…choice | advice: choice"},
      {Flavor::kPcre2, "(\\w|\\d)+", "0-8 (\\w|\\d)+ | (\\w|\\d)+…choice | advice: choice"},
      {Flavor::kPcre2, "(?:.|\\s)*x", "0-9 (?:.|\\s)* | (?:.|\\s)*…choice | advice: choice"},
      {Flavor::kPcre2, "(\\p{L}|[0-9_])+(x|é|[^a-z])+", "15-28 (x|é|[^a-z])+ | (x|é|[^a-z])+…choice | advice: choice"},
      {Flavor::kDotnet, "(?:b|\\p{Lu}|Z)*", "0-15 (?:b|\\p{Lu}|Z)* | (?:b|\\p{Lu}|Z)*…choice | advice: choice"},
      {Flavor::kPcre2, "(\\w|\\s)*", ""},
      {Flavor::kPcre2, "(a|b|c)*", ""},
      // Ω is a probe of lookbehinds only: no choice probe is shared.
      {Flavor::kPcre2, "(Ω|\\p{Greek})*", ""},
      // Parts the JavaScript reading can't answer for are no tests.
      {Flavor::kPcre2, "(\\h|\\p{Foo}|[[:alpha:]]|\\x{61})*", ""},
      // One alternative a run of the other: a run of a's splits into a and
      // aa in Fibonacci-many ways.
      {Flavor::kPcre2, "(a|aa)*b", "0-7 (a|aa)* | (a|aa)*…run | advice: run"},
      {Flavor::kJavascript, "(?:aa|a)+b", "0-9 (?:aa|a)+ | (?:aa|a)+…run | advice: run"},
      {Flavor::kPcre2, "(a-|a-a-)*$", "0-10 (a-|a-a-)* | (a-|a-a-)*…run | advice: run"},
      {Flavor::kPcre2, "(?:\\d|[0-4]\\w[0-9a-f])*!",
       "0-23 (?:\\d|[0-4]\\w[0-9a-f])* | (?:\\d|[0-4]\\w[0-9a-f])*…run | advice: run"},
      {Flavor::kPcre2, "(é|éé)*", "0-7 (é|éé)* | (é|éé)*…run | advice: run"},
      // Not a run of the other: the b of ab is never an a; 3 is no multiple
      // of 2; the second a of a\d is a digit nowhere.
      {Flavor::kPcre2, "(ab|a)*", ""},
      {Flavor::kPcre2, "(ab|aba)*c", ""},
      {Flavor::kPcre2, "(a|a\\d)*c", ""},
      {Flavor::kPcre2, "(a|b)*c", ""},
      // Ω is no choice probe; a group in an alternative is no run of
      // characters; a bounded, possessive or atomic repetition backtracks
      // only so far.
      {Flavor::kPcre2, "(Ω|ΩΩ)*", ""},
      {Flavor::kPcre2, "(a|(?:a)a)*b", ""},
      {Flavor::kPcre2, "(a|aa){1,20}b", ""},
      {Flavor::kPcre2, "(a|aa)*+b", ""},
      {Flavor::kPcre2, "(?>a|aa)*b", ""},
  };
  for (const RiskCase& c : kCases) {
    EXPECT_EQ(Risks(c.flavor, c.pattern), c.risks) << catalogue::Info(c.flavor).id << " /" << c.pattern << "/";
  }
}

TEST(FindBacktrackingRisks, RepeatedPartsThatCanMatchTheirEnd) {
  constexpr RiskCase kCases[] = {
      {Flavor::kPcre2, "(.*?,){11}P",
       "0-10 (.*?,){11} | (.*?,){11} repeats .*?, which can also match the ,…swallowed | advice: Keep .*? "
       "from matching ,, as a class without it, or make it possessive or atomic."},
      {Flavor::kJavascript, "(.*?,){11}P",
       "0-10 (.*?,){11} | (.*?,){11} repeats .*?, which can also match the ,…swallowed | advice: Keep .*? "
       "from matching ,, as a class without it."},
      {Flavor::kPython, "(?:.*,)*x",
       "0-8 (?:.*,)* | (?:.*,)* repeats .*, which can also match the ,…swallowed | advice: Keep .* from "
       "matching ,, as a class without it, or make it possessive or atomic."},
      // Five repetitions at most are enough; the item after may be a
      // literal (its first character counts) or a class.
      {Flavor::kPcre2, "(?:x\\w+abc){5}",
       "0-14 (?:x\\w+abc){5} | (?:x\\w+abc){5} repeats \\w+, which can also match the abc…swallowed | "
       "advice: Keep \\w+ from matching abc, as a class without it, or make it possessive or atomic."},
      {Flavor::kRuby, "([a-z]+[aeiou]){2,}",
       "0-19 ([a-z]+[aeiou]){2,} | ([a-z]+[aeiou]){2,} repeats [a-z]+, which can also match the [aeiou]…swallowed"
       " | advice: Keep [a-z]+ from matching [aeiou], as a class without it."},
      // The first such part is named.
      {Flavor::kPcre2, "(\\d+\\d.*;){9}",
       "0-13 (\\d+\\d.*;){9} | (\\d+\\d.*;){9} repeats \\d+, which can also match the \\d…swallowed | "
       "advice: Keep \\d+ from matching \\d, as a class without it, or make it possessive or atomic."},
      // Reported for the outermost repetition only: the repeated choice
      // inside gives way.
      {Flavor::kPcre2, "(?:(a|aa)*.*?,){11}",
       "0-19 (?:(a|aa)*.*?,){11} | (?:(a|aa)*.*?,){11} repeats .*?, which can also match the ,…swallowed "
       "| advice: Keep .*? from matching ,, as a class without it, or make it possessive or atomic."},
      // The first risk of a repetition is kept: a body covered by one
      // repetition is a repetition of a repetition.
      {Flavor::kPcre2, "(?:.*(a|aa)*)+",
       "0-14 (?:.*(a|aa)*)+ | (?:.*(a|aa)*)+ repeats .*, which…nested | advice: Make the inner part match one way "
       "only: atomic, as (?>.*(a|aa)*), or possessive, as .*+."},
      // What the repeated part can't match ends each repetition in one place.
      {Flavor::kPcre2, "([^,]*,){11}P", ""},
      {Flavor::kPcre2, "(\\w+,)*x", ""},
      {Flavor::kPcre2, "(\\w+\\s)*\\w+$", ""},
      // Up to four repetitions, possessive or atomic ones, a possessive or
      // bounded repeated part: not reported.
      {Flavor::kPcre2, "(.*?,){3}", ""},
      {Flavor::kPcre2, "(.*?,){0,4}P", ""},
      {Flavor::kPcre2, "(.*?,){11}+P", ""},
      {Flavor::kPcre2, "(?>.*?,){11}", ""},
      {Flavor::kPcre2, "(.*+,){11}", ""},
      {Flavor::kPcre2, "(.{0,9}?,){11}P", ""},
      // The part's target and the item after it must each be one character.
      {Flavor::kPcre2, "((?:ab)+a){11}", ""},
      {Flavor::kPcre2, "(.*(?:,)){11}", ""},
  };
  for (const RiskCase& c : kCases) {
    EXPECT_EQ(Risks(c.flavor, c.pattern), c.risks) << catalogue::Info(c.flavor).id << " /" << c.pattern << "/";
  }
}

TEST(FindBacktrackingRisks, WhatIsNotARisk) {
  constexpr RiskCase kCases[] = {
      {Flavor::kPcre2, "a*b", ""},
      {Flavor::kPcre2, "(?:a)*b", ""},
      // The safer forms of the reported patterns.
      {Flavor::kPcre2, "(a+)$", ""},
      {Flavor::kPcre2, "(?>\\w+\\s?)*$", ""},
      {Flavor::kPcre2, "(\\w++\\s?)*$", ""},
      {Flavor::kPcre2, "(\\w+\\s)*\\w+$", ""},
      {Flavor::kPcre2, "(?:\\w+\\s)*\\w+", ""},
      {Flavor::kPcre2, "[\\w\\s]*", ""},
      {Flavor::kPcre2, "(a+)++", ""},
      {Flavor::kPcre2, "(?=a+)+", ""},
      {Flavor::kPcre2, "(a+b)+", ""},
      {Flavor::kPcre2, "(a?)+", ""},
      {Flavor::kPcre2, "a++", ""},
  };
  for (const RiskCase& c : kCases) {
    EXPECT_EQ(Risks(c.flavor, c.pattern), c.risks) << catalogue::Info(c.flavor).id << " /" << c.pattern << "/";
  }
}

TEST(FindBacktrackingRisks, NoneWhereTheEngineDoesNotBacktrack) {
  for (Flavor flavor : {Flavor::kGo, Flavor::kRe2, Flavor::kRust, Flavor::kPosixEre}) {
    EXPECT_EQ(Risks(flavor, "(a+)+(a|a)*(a|aa)*b(.*?,){11}"), "") << catalogue::Info(flavor).id;
  }
  EXPECT_EQ(Risks(Flavor::kPosixBre, "\\(a*\\)*"), "");
  EXPECT_EQ(Risks(Flavor::kPosixBre, "\\(.*,\\)*x"), "");
  EXPECT_NE(Risks(Flavor::kPython, "(a+)+"), "");
}

TEST(FindBacktrackingRisks, LongTextsAreShortened) {
  const std::string pattern = "([" + std::string(40, 'a') + "]+)+";
  EXPECT_EQ(Risks(Flavor::kPcre2, pattern), "0-46 ([aaaaaaaaaaaaaaaa…aaaaaaaa]+)+ | ([aaaaaaaaaaaaaaaa…aaaaaaaa]+)+ repeats [aaaaaaaaaaaaaaaaa…aaaaaaaaaa]+, which…nested | safer: ([aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa]+)");
  EXPECT_EQ(ShortenSource(u"0123456789012345678901234567890123456789"), u"0123456789012345678901234567890123456789");
  EXPECT_EQ(ShortenSource(u"01234567890123456789012345678901234567890"), u"012345678901234567…901234567890");
  // A surrogate pair at either cut stays whole.
  const std::u16string emoji = u"01234567890123456😀" + std::u16string(20, u'x') + u"😀01234567890";
  EXPECT_EQ(ShortenSource(emoji), u"01234567890123456…01234567890");
}

TEST(FindBacktrackingRisks, DeepNestingIsWalkedWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::u16string pattern;
  for (int i = 0; i < kDepth; ++i) pattern += u"(?:";
  pattern += u"a+";
  for (int i = 0; i < kDepth; ++i) pattern += u")+";
  const std::vector<BacktrackingRisk> risks =
      FindBacktrackingRisks(tree::ParsePattern(Flavor::kPcre2, pattern, u""), pattern, Flavor::kPcre2);
  ASSERT_EQ(risks.size(), 1u);
  EXPECT_EQ(risks[0].end, pattern.size());
}

struct ProbeCase {
  std::string_view source;  // read as PCRE2; the whole pattern is the node
  std::string_view accepts;
  std::string_view rejects;
};

// The characters a one-character part accepts, as read with JavaScript's
// Unicode semantics.
TEST(SingleCharacterTest, AcceptsWhatJavascriptWould) {
  constexpr ProbeCase kCases[] = {
      {"a", "a", "A"},
      {"\\w", "aZ0_", "é- \t"},
      {"\\W", "é- ", "a_"},
      {"\\d", "09", "a٣"},
      {"\\s", " \t\n\r\u00a0", "a_"},
      {"\\S", "a_", " \n"},
      {".", "a\n\r\u00a0٣", ""},
      {"[a-cX]", "abcX", "dxA"},
      {"[^a-c\\d]", "dé!", "ab0"},
      {"\\p{L}", "aZéÉßΩ", "0٣_ "},
      {"\\P{L}", "0٣_ ", "aΩ"},
      {"\\p{Lu}", "ZÉΩ", "aß"},
      {"\\p{Nd}", "0٣", "a"},
      {"\\p{Script=Greek}", "Ω", "aé"},
      {"\\p{scx=Thaana}", "٣", "0"},
      {"\\p{sc=Arab}", "٣", "0"},
      {"\\p{White_Space}", " \t\u00a0", "a"},
      {"[\\p{P}]", ".-!_()", "a$+"},
      {"\\p{Sm}", "+<=>|~", "-"},
  };
  const std::span<const char32_t, kProbeCount> probes = Probes();
  for (const ProbeCase& c : kCases) {
    const std::u16string source = Utf8ToUtf16(c.source);
    const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, source, u"");
    const std::optional<ProbeSet> test = SingleCharacterTest(parsed.root, source);
    ASSERT_TRUE(test.has_value()) << c.source;
    const auto accepted = [&](char32_t c) {
      for (std::size_t k = 0; k < kProbeCount; ++k) {
        if (probes[k] == c) return (*test)[k];
      }
      ADD_FAILURE() << "not a probe: U+" << std::hex << static_cast<unsigned>(c);
      return false;
    };
    const std::u16string accepts = Utf8ToUtf16(c.accepts);
    const std::u16string rejects = Utf8ToUtf16(c.rejects);
    for (char16_t ch : accepts) EXPECT_TRUE(accepted(ch)) << c.source << " should accept U+" << std::hex << +ch;
    for (char16_t ch : rejects) EXPECT_FALSE(accepted(ch)) << c.source << " should reject U+" << std::hex << +ch;
  }
}

TEST(SingleCharacterTest, NoneForWhatIsNotOneCharacter) {
  for (std::string_view text : {"ab", "a+", "(a)", "\\h", "\\p{Foo}", "\\p{Script=Klingon}", "[[:alpha:]]", "\\x{61}",
                                "[a", "^", "\\1", "[\\q]"}) {
    const std::u16string source = Utf8ToUtf16(text);
    EXPECT_FALSE(SingleCharacterTest(tree::ParsePattern(Flavor::kPcre2, source, u"").root, source).has_value())
        << text;
  }
}

}  // namespace
}  // namespace qx::lint
