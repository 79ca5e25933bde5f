/*
 * Checks WitnessProbes on small patterns: that the expected samples and variations appear among
 * the probes, that test-text lines and then the empty string follow them, that the count, length
 * and line caps hold for large inputs, and that the JSON core function rejects a bad flavor and
 * otherwise answers with a probes array.
 */
#include "analysis/convert/witness_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf16.h"

namespace qx::convert {
namespace {

using catalogue::Flavor;

// Membership only; the order of probes is not checked here.
bool Has(const std::vector<std::u16string>& probes, std::u16string_view text) {
  return std::find(probes.begin(), probes.end(), text) != probes.end();
}

struct ProbeCase {
  const char* name;
  Flavor flavor;
  std::u16string pattern;
  std::vector<std::u16string> expected;  // each must be among the probes
};

TEST(WitnessProbesTest, SamplesAndTheirVariations) {
  // Each case lists probes that must be present, traced through the builder: \d+ repeats once, so
  // the sample is "7" and "77" is the doubled variation; (ab){2,} repeats twice to give "abab";
  // [b-d]x takes the range's first endpoint.
  const ProbeCase cases[] = {
      {"digits vary by script", Flavor::kJavascript, u"\\d+", {u"7", u"\u0663", u"\uFF17", u"77"}},
      {"a dot tries line breaks", Flavor::kPcre2, u"a.b", {u"aab", u"a\rb", u"a\u2028b", u"a\nb"}},
      {"letters change case and script", Flavor::kPython, u"ks", {u"ks", u"KS", u"\u212As", u"k\u017F", u"\u00E9s"}},
      {"line breaks around the sample", Flavor::kPcre2, u"^x$", {u"x\n", u"\nx", u"x\r\n", u" x"}},
      {"a class by its first item", Flavor::kJavascript, u"[b-d]x", {u"bx", u"\u00E9x"}},
      {"a negated class by a character outside it", Flavor::kJavascript, u"[^a]", {u"@", u"\n"}},
      {"quantifiers repeat up to three times", Flavor::kPcre2, u"(ab){2,}", {u"abab"}},
      {"a backreference repeats its group", Flavor::kPcre2, u"(a)\\1", {u"aa"}},
      {"a named backreference too", Flavor::kPython, u"(?P<x>q)(?P=x)", {u"qq"}},
      {"lookarounds add nothing", Flavor::kPcre2, u"a(?=b)", {u"a", u"a\n"}},
      {"each top-level alternative", Flavor::kPcre2, u"cat|\\s", {u"cat", u" ", u"\u00A0", u"\u3000"}},
      {"a combining mark after the sample", Flavor::kPcre2, u"e", {u"ee\u0301"}},
      {"POSIX classes", Flavor::kPosixEre, u"[[:alpha:]]", {u"a", u"\u00E9"}},
  };
  for (const ProbeCase& c : cases) {
    // Empty flags and empty test text, so only the pattern's own probes and the empty string
    // appear.
    const std::vector<std::u16string> probes = WitnessProbes(c.flavor, c.pattern, u"", u"");
    for (const std::u16string& expected : c.expected) {
      EXPECT_TRUE(Has(probes, expected)) << c.name << ": missing \"" << Utf16ToUtf8(expected) << "\"";
    }
  }
}

TEST(WitnessProbesTest, TextLinesThenTheEmptyString) {
  // The lines are "first" with its CR stripped, an empty line that is skipped, "  second" with its
  // leading spaces, and "first" again, which the list drops as a repeat.
  const std::vector<std::u16string> probes =
      WitnessProbes(Flavor::kPcre2, u"z", u"", u"first\r\n\n  second\nfirst\n");
  ASSERT_GE(probes.size(), 3u);
  EXPECT_TRUE(Has(probes, u"first"));
  EXPECT_TRUE(Has(probes, u"  second"));
  EXPECT_FALSE(Has(probes, u"first\r"));  // a CR LF line ends before its CR
  EXPECT_EQ(probes.back(), u"");
  EXPECT_EQ(std::count(probes.begin(), probes.end(), u"first"), 1);
}

TEST(WitnessProbesTest, StaysWithinItsLimits) {
  std::u16string many_lines;
  for (int i = 0; i < 100; ++i) many_lines += u"line " + AsciiToUtf16(std::to_string(i)) + u"\n";
  std::u16string wide;
  for (int i = 0; i < 60; ++i) wide += u"(\\w|\\s|\\d)";
  // a{500} is cut to three repetitions, the wide pattern gives a sixty-position sample full of
  // alternatives, and three hundred open parentheses nest past kMaxDepth; the hundred text lines
  // exercise the line cap.
  for (const std::u16string& pattern : {std::u16string(u"a{500}"), wide, std::u16string(300, u'(') + u"x"}) {
    const std::vector<std::u16string> probes = WitnessProbes(Flavor::kPcre2, pattern, u"", many_lines);
    EXPECT_LE(probes.size(), kMaxWitnessProbes);
    for (const std::u16string& probe : probes) EXPECT_LE(probe.size(), kMaxWitnessProbeLength);
    EXPECT_LE(std::count_if(probes.begin(), probes.end(),
                            [](const std::u16string& p) { return p.rfind(u"line ", 0) == 0; }),
              static_cast<long>(kWitnessTextLines));
  }
}

TEST(WitnessProbesTest, TheCoreFunctionChecksItsArguments) {
  json::Value request = json::Object();
  request.Set(u"flavor", json::Value(u"nope"));
  request.Set(u"pattern", json::Value(u"a"));
  // "nope" is no flavor id, so the call fails before any probing.
  EXPECT_FALSE(WitnessProbesFn(request).ok());
  request.Set(u"flavor", json::Value(u"pcre2"));
  Result<json::Value> answer = WitnessProbesFn(request);
  ASSERT_TRUE(answer.ok());
  const json::Value* probes = answer.value().Find(u"probes");
  ASSERT_NE(probes, nullptr);
  ASSERT_TRUE(probes->is_array());
  // The whole-pattern sample is added first, so for "a" the first probe is "a" itself.
  EXPECT_EQ(probes->as_array().front().as_string(), u"a");
}

}  // namespace
}  // namespace qx::convert
