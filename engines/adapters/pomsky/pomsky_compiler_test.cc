/*
 * Checks the Pomsky compiler against a real helper program given by QX_TEST_RUST_HELPER, along
 * with the parts that need no helper. The tests cover the index of each target, the named-group
 * form each target gets, diagnostic spans measured in UTF-16 units, the compiler's help text,
 * errors that depend on the target, refusal of an unknown target, failure to load the helper and
 * the JSON shape of a result.
 */
#include "engines/adapters/pomsky/pomsky_compiler.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "base/utf16.h"

namespace qx::adapters::pomsky {
namespace {

// The ids are listed in the order the header gives, so each must map to its own position; "go" is
// not a target.
TEST(PomskyTargets, EightTargetsByTheirIndex) {
  const char* kIds[] = {"pcre2", "python", "java", "javascript", "dotnet", "ruby", "rust", "re2"};
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(TargetIndex(kIds[i]), i) << kIds[i];
  EXPECT_EQ(TargetIndex("go"), std::nullopt);
}

// Each test builds its own Compiler, so the helper starts at that test's first Compile.
class PomskyTest : public ::testing::Test {
 protected:
  Compiler compiler_{QX_TEST_RUST_HELPER};
};

// The same source is compiled for every target, so only the named-group syntax tells the targets
// apart.
TEST_F(PomskyTest, CompilesForEachTarget) {
  // Pomsky writes a named group per target: (?P<…>) for PCRE, Python and
  // Rust, (?<…>) for the rest; a wrong index shows as the wrong form.
  const struct {
    const char* target;
    std::u16string_view regex;
  } kCases[] = {
      {"pcre2", u"(?P<y>[0-9]+)"},     {"python", u"(?P<y>[0-9]+)"}, {"java", u"(?<y>[0-9]+)"},
      {"javascript", u"(?<y>[0-9]+)"}, {"dotnet", u"(?<y>[0-9]+)"},  {"ruby", u"(?<y>[0-9]+)"},
      {"rust", u"(?P<y>[0-9]+)"},      {"re2", u"(?<y>[0-9]+)"},
  };
  for (const auto& c : kCases) {
    // A capture named y holding one or more digits.
    Result<Compiled> compiled = compiler_.Compile(u":y(['0'-'9']+)", c.target);
    ASSERT_TRUE(compiled.ok()) << c.target << ": " << compiled.error().message;
    ASSERT_TRUE(compiled.value().regex) << c.target;
    EXPECT_EQ(Utf16ToUtf8(*compiled.value().regex), Utf16ToUtf8(c.regex)) << c.target;
  }
}

// Both "é" and the emoji take more bytes than units, so the offsets drift apart before "nope"; the
// test passes only if the span is in UTF-16 units.
TEST_F(PomskyTest, AnErrorsSpanIsInUtf16UnitsOfTheSource) {
  // "é" is two bytes and one unit, the emoji four bytes and two units: the
  // unknown variable starts at byte 12 and at unit 9.
  const std::u16string source = u"'é😀' 'a' | nope";
  Result<Compiled> compiled = compiler_.Compile(source, "rust");
  ASSERT_TRUE(compiled.ok());
  EXPECT_FALSE(compiled.value().regex);
  ASSERT_FALSE(compiled.value().diagnostics.empty());
  const Diagnostic& d = compiled.value().diagnostics.front();
  EXPECT_TRUE(d.error);
  // The span is cut from the UTF-16 source, so it must be in units to land on "nope".
  EXPECT_EQ(source.substr(d.start, d.end - d.start), u"nope");
  EXPECT_FALSE(d.message.empty());
}

// "(?=b)" is regex syntax, which Pomsky rejects; the test checks that the help points to ">>".
TEST_F(PomskyTest, AnErrorCarriesTheCompilersHelp) {
  // Pomsky writes lookahead as >>; given regex syntax, its help says so.
  Result<Compiled> compiled = compiler_.Compile(u"^ 'a' (?=b)", "pcre2");
  ASSERT_TRUE(compiled.ok());
  ASSERT_FALSE(compiled.value().diagnostics.empty());
  const Diagnostic& d = compiled.value().diagnostics.front();
  EXPECT_TRUE(d.error);
  ASSERT_TRUE(d.help) << Utf16ToUtf8(d.message);
  EXPECT_NE(Utf16ToUtf8(*d.help).find(">>"), std::string::npos) << Utf16ToUtf8(*d.help);
}

// The same lookahead is an error with no regex for rust, but compiles to "(?=a)" for pcre2, so
// support depends on the target.
TEST_F(PomskyTest, AFeatureTheTargetLacksIsAnError) {
  Result<Compiled> compiled = compiler_.Compile(u">> 'a'", "rust");
  ASSERT_TRUE(compiled.ok());
  EXPECT_FALSE(compiled.value().regex);
  ASSERT_FALSE(compiled.value().diagnostics.empty());
  EXPECT_TRUE(compiled.value().diagnostics.front().error);
  Result<Compiled> pcre = compiler_.Compile(u">> 'a'", "pcre2");
  ASSERT_TRUE(pcre.ok());
  EXPECT_EQ(pcre.value().regex, std::optional<std::u16string>(u"(?=a)"));
}

// TargetIndex refuses the id before any helper is started.
TEST_F(PomskyTest, AnUnknownTargetIsRefused) {
  Result<Compiled> compiled = compiler_.Compile(u"'a'", "go");
  ASSERT_FALSE(compiled.ok());
  EXPECT_EQ(compiled.error().message, "Pomsky doesn’t compile to go");
}

// The path doesn't exist, so the start fails and its status is kept in parentheses.
TEST(PomskyLoad, AMissingHelperIsALoadFailure) {
  Compiler compiler("/nonexistent/quilvex-rust");
  Result<Compiled> compiled = compiler.Compile(u"'a'", "rust");
  ASSERT_FALSE(compiled.ok());
  EXPECT_EQ(compiled.error().message, "Couldn’t load Pomsky (2)");
}

// A warning with no help and no regex: both absent optionals become null, and the offsets, written
// as doubles, print as whole numbers.
TEST(PomskyJson, WritesRegexAndDiagnostics) {
  Compiled compiled;
  compiled.diagnostics.push_back({false, u"w", std::nullopt, 1, 2});
  EXPECT_EQ(json::SerializeUtf8(ToJson(compiled)),
            R"({"regex":null,"diagnostics":[{"error":false,"message":"w","help":null,"start":1,"end":2}]})");
}

}  // namespace
}  // namespace qx::adapters::pomsky
