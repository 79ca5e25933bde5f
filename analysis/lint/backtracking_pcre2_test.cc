// Every safer form the backtracking check offers, against the real PCRE2:
// it matches what the original matches, and where the original runs into
// PCRE2's match limit, the safer form finishes in a small fraction of it.
// Steps, not time: the match limit counts PCRE2's own backtracking.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "analysis/lint/backtracking.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

Code Compile(std::u16string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset,
                            nullptr));
}

// Every match of `code` in `text`, left to right, with its groups:
// "start-end[,group start-end…]" per match; or "limit" when the match limit
// ran out, "error N" for another failure.
std::string AllMatches(const pcre2_code* code, std::u16string_view text, std::uint32_t limit) {
  std::unique_ptr<pcre2_match_context, MatchContextFree> context(pcre2_match_context_create(nullptr));
  pcre2_set_match_limit(context.get(), limit);
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code, nullptr));
  std::string out;
  PCRE2_SIZE at = 0;
  while (at <= text.size()) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, 0, data.get(),
                               context.get());
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc == PCRE2_ERROR_MATCHLIMIT) return "limit";
    if (rc < 0) return "error " + std::to_string(rc);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    for (int pair = 0; pair < rc; ++pair) {
      out += pair == 0 ? " " : ",";
      if (ovector[2 * pair] == PCRE2_UNSET) {
        out += "unset";
      } else {
        out += std::to_string(ovector[2 * pair]) + "-" + std::to_string(ovector[2 * pair + 1]);
      }
    }
    at = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  return out;
}

struct SaferCase {
  std::string_view pattern;
  std::string_view safer_pattern;  // the pattern with the repetition replaced
  std::string_view catastrophic;   // a text the original can't finish on
};

TEST(SaferForms, MatchTheSameInPcre2WithoutTheBlowUp) {
  constexpr SaferCase kCases[] = {
      {"(a+)+$", "(a+)$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"},
      {"(?:a+)+$", "a+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"},
      {"(?:a+)*$", "a*$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"},
      {"(?:a*)+$", "a*$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"},
      {"(?<n>\\d+)+!", "(?<n>\\d+)!", "111111111111111111111111111111x!"},
      {"(?:\\w+)*:", "\\w*:", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!:"},
      {"x(?:[ab]+)+y", "x[ab]+y", "xabababababababababababababababab!y"},
  };
  constexpr std::string_view kTexts[] = {"", "a", "aaa", "aaab", "baaa!", "aa!aa", "123!", "12a!4!", "ab:cd:", "x\ny",
                                         "aaaa\n", "xaby xay xy xbbbbay"};
  for (const SaferCase& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern));
    const std::u16string pattern = Utf8ToUtf16(c.pattern);
    const std::vector<BacktrackingRisk> risks =
        FindBacktrackingRisks(tree::ParsePattern(Flavor::kPcre2, pattern, u""), pattern, Flavor::kPcre2);
    ASSERT_EQ(risks.size(), 1u);
    ASSERT_TRUE(risks[0].safer.has_value());
    const std::u16string safer =
        pattern.substr(0, risks[0].start) + *risks[0].safer + pattern.substr(risks[0].end);
    EXPECT_EQ(Utf16ToUtf8(safer), c.safer_pattern);

    const Code original_code = Compile(pattern);
    const Code safer_code = Compile(safer);
    ASSERT_TRUE(original_code && safer_code);
    for (std::string_view text : kTexts) {
      const std::u16string subject = Utf8ToUtf16(text);
      EXPECT_EQ(AllMatches(safer_code.get(), subject, 10'000'000), AllMatches(original_code.get(), subject, 10'000'000))
          << "on “" << text << "”";
    }
    const std::u16string catastrophic = Utf8ToUtf16(c.catastrophic);
    EXPECT_EQ(AllMatches(original_code.get(), catastrophic, 10'000'000), "limit");
    EXPECT_NE(AllMatches(safer_code.get(), catastrophic, 100'000), "limit");
  }
}

// The shapes reported without a safer form really blow up in PCRE2 on a text
// that fails late, and the look-alikes left unreported do not. Every text
// holds the pattern's last character, so that PCRE2's check for a required
// character can't turn the failure away before matching starts.
TEST(ReportedShapes, ExhaustPcre2WhereTheLookAlikesFinish) {
  struct ShapeCase {
    std::string_view pattern;
    std::string text;
    bool reported;
  };
  const std::string as = std::string(40, 'a') + "cb";
  std::string chunks;
  for (int k = 0; k < 100; ++k) chunks += "x,";
  chunks += "xP";
  const ShapeCase kCases[] = {
      {"(a|aa)*b", as, true},
      {"(?:aa|a)+b", as, true},
      {"(.*?,){11}P", chunks, true},
      {"(?:.*,){5}P", chunks, true},
      {"(.*,)*P", chunks, true},
      {"a*b", as, false},
      {"(?:a)*b", as, false},
      {"(a|b)*c", as, false},
      {"(ab|a)*b", as, false},
      {"(ab|a)*c", as, false},
      {"([^,]*,){11}P", chunks, false},
      {"(\\w+,)*P", chunks, false},
      // Three repetitions are left unreported as a small power of the
      // text's length; followed by a P that fails, they still grow as its
      // cube and pass the small limit on this text.
      {"(.*?,){3}", chunks, false},
      {"(?>.*?,){11}P", chunks, false},
      {"(.*+,){11}P", chunks, false},
  };
  for (const ShapeCase& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern));
    const std::u16string pattern = Utf8ToUtf16(c.pattern);
    const std::vector<BacktrackingRisk> risks =
        FindBacktrackingRisks(tree::ParsePattern(Flavor::kPcre2, pattern, u""), pattern, Flavor::kPcre2);
    EXPECT_EQ(risks.size(), c.reported ? 1u : 0u);
    const Code code = Compile(pattern);
    ASSERT_TRUE(code);
    const std::u16string text = Utf8ToUtf16(c.text);
    if (c.reported) {
      EXPECT_EQ(AllMatches(code.get(), text, 10'000'000), "limit");
    } else {
      EXPECT_NE(AllMatches(code.get(), text, 100'000), "limit");
    }
  }
}

// The forms that are not offered would match otherwise: PCRE2 shows it.
TEST(SaferForms, TheOnesWithheldWouldChangeTheMatch) {
  struct Withheld {
    std::string_view pattern;
    std::string_view naive;  // the nesting dropped anyway
    std::string_view text;
  };
  constexpr Withheld kCases[] = {
      {"(a+?)+", "(a+?)", "aaa"},
      {"(?:a{2,})+", "a+", "a"},
      {"(a+){2,}", "(a+)", "a"},
  };
  for (const Withheld& c : kCases) {
    const std::u16string pattern = Utf8ToUtf16(c.pattern);
    const std::vector<BacktrackingRisk> risks =
        FindBacktrackingRisks(tree::ParsePattern(Flavor::kPcre2, pattern, u""), pattern, Flavor::kPcre2);
    ASSERT_EQ(risks.size(), 1u) << c.pattern;
    EXPECT_FALSE(risks[0].safer.has_value()) << c.pattern;
    const Code original = Compile(pattern);
    const Code naive = Compile(Utf8ToUtf16(c.naive));
    ASSERT_TRUE(original && naive);
    const std::u16string text = Utf8ToUtf16(c.text);
    EXPECT_NE(AllMatches(original.get(), text, 100'000), AllMatches(naive.get(), text, 100'000)) << c.pattern;
  }
}

}  // namespace
}  // namespace qx::lint
