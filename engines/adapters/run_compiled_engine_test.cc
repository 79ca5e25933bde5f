/*
 * Checks RunCompiledEngine's decisions with a literal-search engine that records the limits and
 * templates it was given. The tests cover the limit chosen for each case, cutting the list while
 * replacing every match, escape decoding, test-string searches and error propagation.
 */
#include "engines/adapters/run_compiled_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx::adapters {
namespace {

// A tiny engine: the pattern is a literal found left to right without
// overlaps; a replacement's expansion is the template with each "&" standing
// for the match. It remembers how it was asked, which is what the shared run
// decides.
class LiteralEngine final : public EngineAdapter {
 public:
  // The switches are public so each case can set them. The vectors record every Find call in
  // order.
  bool every_line = false;
  bool reads_escapes = false;
  std::vector<long> limits;
  std::vector<std::u16string> templates;

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view) override {
    // An empty literal is refused. The failure case below relies on this, and the search loop
    // would not move forward with an empty literal.
    if (source.empty()) return Error{"Empty pattern"};
    source_ = source;
    // No groups, so only the whole-match name slot.
    return CompiledGroups{0, {u""}};
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string>) override {
    limits.push_back(limit);
    if (replacement) templates.emplace_back(*replacement);
    // This text makes Find fail, so errors can be traced from the main search and from test
    // strings.
    if (text == u"boom") return Error{"The engine broke"};
    FoundMatches found;
    // The next search starts at the end of the last match, so matches never overlap.
    for (std::size_t at = text.find(source_); at != std::u16string_view::npos;
         at = text.find(source_, at + source_.size())) {
      // A positive limit caps how many matches are recorded.
      if (limit > 0 && found.matches.size() == static_cast<std::size_t>(limit)) break;
      found.matches.push_back({at, at + source_.size(), {}});
      if (replacement) {
        std::u16string expansion;
        for (char16_t c : *replacement) {
          // The match always equals the literal, so "&" expands to source_.
          if (c == u'&') expansion += source_;
          else expansion += c;
        }
        found.replacements.push_back(expansion);
      }
    }
    return found;
  }

  bool EveryLine() const override { return every_line; }
  bool ReadsReplacementEscapes() const override { return reads_escapes; }

 private:
  std::u16string source_;
};

// Builds an input with no replacement and no test strings.
RunInput In(std::u16string_view source, std::u16string_view flags, std::u16string_view text) {
  RunInput input;
  input.source = source;
  input.flags = flags;
  input.text = text;
  return input;
}

std::vector<std::pair<std::size_t, std::size_t>> Spans(const protocol::RunSuccess& run) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const auto& m : run.matches) spans.emplace_back(m.start, m.end);
  return spans;
}

// With max_matches 3, the g cases expect a limit of 4: three to list and one more to detect the
// cut.
TEST(RunCompiledEngine, AsksForOneMatchOrEveryMatchAsTheRunNeeds) {
  const std::u16string replacement = u"<&>";
  const struct {
    const char* what;
    std::u16string_view flags;
    bool every_line;
    bool replace;
    long limit;
  } kCases[] = {
      {"no g: the first match", u"i", false, false, kFirstMatch},
      {"g: one more than the list holds, to know it is cut", u"gi", false, false, 4},
      {"g with a replacement: all of them", u"g", false, true, kEveryMatch},
      {"an every-line engine counts as g", u"", true, false, 4},
  };
  for (const auto& c : kCases) {
    LiteralEngine engine;
    engine.every_line = c.every_line;
    RunInput input = In(u"ab", c.flags, u"ab ab ab ab ab");
    if (c.replace) input.replacement = replacement;
    const protocol::RunAnswer answer = RunCompiledEngine(engine, input, 3);
    ASSERT_TRUE(answer.ok()) << c.what;
    ASSERT_EQ(engine.limits.size(), 1u) << c.what;
    EXPECT_EQ(engine.limits[0], c.limit) << c.what;
  }
}

// "ab-ab-ab-ab" has four matches. Only two are listed, but all four are replaced, and the replaced
// spans 0–4 and 5–9 cover just the listed two.
TEST(RunCompiledEngine, CutsTheListButReplacesEveryMatch) {
  LiteralEngine engine;
  const std::u16string replacement = u"[&]";
  RunInput input = In(u"ab", u"g", u"ab-ab-ab-ab");
  input.replacement = replacement;
  const protocol::RunAnswer answer = RunCompiledEngine(engine, input, 2);
  ASSERT_TRUE(answer.ok());
  const protocol::RunSuccess& run = answer.value();
  EXPECT_TRUE(run.truncated);
  EXPECT_EQ(Spans(run), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {3, 5}}));
  ASSERT_TRUE(run.replaced);
  EXPECT_EQ(run.replaced->text, u"[ab]-[ab]-[ab]-[ab]");
  EXPECT_EQ(run.replaced->count, 4u);
  EXPECT_EQ(run.replaced->spans, (std::vector<protocol::Span>{{0, 4}, {5, 9}}));
}

// Two matches with max_matches 2: the limit of 3 finds only 2, so nothing is cut.
TEST(RunCompiledEngine, ListsEverythingWhenNothingIsCut) {
  LiteralEngine engine;
  const protocol::RunAnswer answer = RunCompiledEngine(engine, In(u"x", u"g", u"xax"), 2);
  ASSERT_TRUE(answer.ok());
  EXPECT_FALSE(answer.value().truncated);
  EXPECT_EQ(answer.value().matches.size(), 2u);
  EXPECT_FALSE(answer.value().replaced);
  EXPECT_FALSE(answer.value().tests);
}

// When escapes are decoded here, the engine receives a tab, "&" and "$". When the engine reads
// escapes itself, it gets the template untouched.
TEST(RunCompiledEngine, DecodesEscapesUnlessTheEngineReadsThem) {
  for (bool reads_escapes : {false, true}) {
    LiteralEngine engine;
    engine.reads_escapes = reads_escapes;
    const std::u16string replacement = uR"(\t&\x24)";
    RunInput input = In(u"a", u"", u"a");
    input.replacement = replacement;
    input.replacement_escapes = true;
    ASSERT_TRUE(RunCompiledEngine(engine, input, 10).ok());
    ASSERT_EQ(engine.templates.size(), 1u);
    EXPECT_EQ(engine.templates[0], reads_escapes ? replacement : u"\t&$");
  }
}

// The main search asks for 10 + 1 = 11. Each test string then gets one first-match search, and the
// empty string has no match.
TEST(RunCompiledEngine, SearchesEachTestStringOnceForItsFirstMatch) {
  LiteralEngine engine;
  const std::vector<std::u16string> tests = {u"zzab ab", u"nothing", u""};
  RunInput input = In(u"ab", u"g", u"ab");
  input.tests = std::span<const std::u16string>(tests);
  const protocol::RunAnswer answer = RunCompiledEngine(engine, input, 10);
  ASSERT_TRUE(answer.ok());
  ASSERT_TRUE(answer.value().tests);
  const auto& outcomes = *answer.value().tests;
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0], (protocol::Span{2, 4}));
  EXPECT_FALSE(outcomes[1]);
  EXPECT_FALSE(outcomes[2]);
  EXPECT_EQ(engine.limits, (std::vector<long>{11, kFirstMatch, kFirstMatch, kFirstMatch}));
}

// Covers a failure at each stage: compile, the main search, and a search over a test string.
TEST(RunCompiledEngine, AnswersFailuresWithTheEnginesMessage) {
  LiteralEngine engine;
  const protocol::RunAnswer bad_pattern = RunCompiledEngine(engine, In(u"", u"g", u"text"), 10);
  ASSERT_FALSE(bad_pattern.ok());
  EXPECT_EQ(bad_pattern.error().message, "Empty pattern");

  const protocol::RunAnswer broken = RunCompiledEngine(engine, In(u"b", u"g", u"boom"), 10);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "The engine broke");

  const std::vector<std::u16string> tests = {u"fine", u"boom"};
  RunInput input = In(u"b", u"", u"abc");
  input.tests = std::span<const std::u16string>(tests);
  const protocol::RunAnswer broken_test = RunCompiledEngine(engine, input, 10);
  ASSERT_FALSE(broken_test.ok());
  EXPECT_EQ(broken_test.error().message, "The engine broke");
}

}  // namespace
}  // namespace qx::adapters
