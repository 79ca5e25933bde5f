// The family core against the real engines: each pattern (and replacement)
// runs in its own flavor's engine and, converted, in the target's engine, in
// a real quilvex-worker; the matches and the replaced text must be the same.
// Every case converts without a `lost` note, so the converted pattern claims
// to say the same thing. The engines used are those this build runs in
// process or through installed packages (PCRE2, ICU, RE2, Python, .NET, musl).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/convert/family_test_support.h"
#include "base/json.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_test_support.h"

namespace qx::convert::testing {
namespace {

// One engine check. A nullopt replacement runs a match only, and text is what both patterns run
// over.
struct EngineCase {
  const char* from;
  const char* to;
  const char* pattern;
  const char* flags;
  std::optional<const char*> replacement;
  const char* text;
};

// What one run gave: the match spans and the replaced text, as one string.
struct Outcome {
  // On failure, summary holds the worker's error message, or "refused" or "no answer".
  bool ok = false;
  std::string summary;
};

class FamilyEngine : public ::testing::Test {
 protected:
  // If the worker failed to start, every test fails at setup and reports start_error.
  void SetUp() override { ASSERT_TRUE(worker_.process()) << worker_.start_error(); }

  // Posts one run request with a fresh id, then waits for a reply that parses as JSON and has an
  // ok field, skipping any other message. Waiting more than 120 seconds for a message gives ok
  // false with "no answer".
  Outcome Run(const std::string& flavor, std::u16string_view pattern, std::string_view flags,
              const std::optional<std::u16string>& replacement, bool escapes, std::u16string_view text) {
    protocol::RunRequest request;
    // id_ starts at 0, so the first request carries 1.
    request.id = ++id_;
    request.flavor = Utf8ToUtf16(flavor);
    request.source = std::u16string(pattern);
    request.flags = Utf8ToUtf16(flags);
    request.text = std::u16string(text);
    request.replacement = replacement;
    request.replacement_escapes = escapes;
    worker_.process()->Post(json::SerializeUtf8(protocol::RunRequestJson(request)));
    while (true) {
      std::optional<std::string> message = worker_.Next(std::chrono::seconds(120));
      // Only the wait for each single message is bounded; every skipped message restarts the
      // 120-second wait.
      if (!message) return Outcome{false, "no answer"};
      Result<json::Value> parsed = json::ParseUtf8(*message);
      if (!parsed.ok()) continue;
      const json::Value* ok = parsed.value().Find(u"ok");
      if (ok == nullptr) continue;
      Outcome outcome;
      // ok must be a JSON true. A non-bool or false value reports the error text instead.
      outcome.ok = ok->is_bool() && ok->as_bool();
      if (!outcome.ok) {
        const json::Value* error = parsed.value().Find(u"error");
        outcome.summary = error != nullptr && error->is_string() ? Utf16ToUtf8(error->as_string()) : "refused";
        return outcome;
      }
      const json::Value* matches = parsed.value().Find(u"matches");
      if (matches != nullptr && matches->is_array()) {
        // Each match adds its span as [start,end), cast to int. Matches at 3–7 and 12–16 read
        // "[3,7)[12,16)", so equal summaries mean equal spans in the same order.
        for (const json::Value& match : matches->as_array()) {
          outcome.summary += "[" + std::to_string(static_cast<int>(match.Find(u"start")->as_number())) + "," +
                             std::to_string(static_cast<int>(match.Find(u"end")->as_number())) + ")";
        }
      }
      const json::Value* replaced = parsed.value().Find(u"replaced");
      if (replaced != nullptr && replaced->is_object()) {
        // The replaced text follows an arrow, so a case with no replacement is summarized by its
        // spans only.
        outcome.summary += " → " + Utf8(replaced->Find(u"text")->as_string());
      }
      return outcome;
    }
  }

  // The worker process serves all of one test's requests; id_ numbers the requests posted to it.
  worker::CollectedWorker worker_;
  int id_ = 0;
};

// Each case converts from one flavor to the other, then runs both the original and the converted
// pattern over the same text, each in its own engine.
TEST_F(FamilyEngine, ConvertedPatternsMatchAlike) {
  const std::vector<EngineCase> cases = {
      {"pcre2", "python", "(?<y>\\d{4})-(\\d\\d)", "g", "$2/${y}", "on 2024-05 and 1999-12"},
      {"python", "pcre2", "(?P<w>\\w+)@(?P=w)", "g", "[\\g<w>]", "ab@ab cd@ce"},
      {"pcre2", "dotnet", "(?<a>x)(y)\\2", "g", "$2$1", "xyy xyx"},
      {"dotnet", "pcre2", "(?<a>x)(y)\\1", "g", "${a}$1", "xyy xyx"},
      {"dotnet", "python", "(?<a>x)(y)\\1", "g", "$1", "xyy xyx"},
      {"pcre2", "posix-ere", "(?:ab)+(c)", "g", "<$1>", "ababc abc c"},
      {"pcre2", "posix-bre", "a+b?", "g", "[$0]", "aab ab b"},
      {"pcre2", "posix-bre", "(a|b)\\1", "g", "<$1>", "aa ab bb"},
      {"posix-ere", "pcre2", "a.c", "", std::nullopt, "a\nc"},
      {"pcre2", "posix-ere", "x.y", "g", std::nullopt, "x\ny xzy"},
      {"pcre2", "icu", "\\Aab\\z", "", std::nullopt, "ab"},
      {"pcre2", "re2", "(a)(b)?", "g", "$2-$1", "ab a"},
      {"python", "dotnet", "\\bfoo\\b", "gi", "X", "Foo foo_ foo"},
      {"pcre2", "dotnet", "a++b", "g", "<$0>", "aaab aaa"},
      {"pcre2", "python", "a$", "", std::nullopt, "ba\n"},
      {"pcre2", "posix-ere", "[[:alpha:]]+\\d", "g", "&", "ab1 c2"},
      {"pcre2", "dotnet", "\\h+", "g", "_", "a \tb"},
      {"pcre2", "python", "\\R", "g", "|", "a\r\nb\nc\rd"},
      {"pcre2", "dotnet", "\\R", "g", "|", "a\r\nb\nc\rd"},
      {"pcre2", "icu", "[\\w-]+!", "g", "?", "ab-c! d-!"},
      {"icu", "pcre2", "\\p{L}+\\d$", "gm", "_", "éa1\nb2"},
      {"posix-ere", "python", "[[:alpha:]]+[^a]", "gm", "<&>", "xyz\nab"},
      {"python", "re2", "(?P<n>\\w)\\s", "g", "\\g<n>", "a b c"},
      {"pcre2", "python", "(?i:A)b(?#note)", "g", "[$0]", "ab Ab aB"},
      {"python", "pcre2", "\\w+", "g", "<\\g<0>>", "héllo wörld"},
      {"pcre2", "python", "\\w+", "g", "<$0>", "héllo wörld"},
      {"pcre2", "python", "\\w+", "gi", "<$0>", "HÉllo"},
      {"pcre2", "posix-ere", "\\w+\\s\\S", "g", "<$0>", "héllo wörld ab c"},
      {"posix-bre", "pcre2", "\\(a\\)\\{2\\}*b", "g", "[\\1&]", "aab aaaab b"},
      {"pcre2", "posix-bre", "x{2}[.*]\\$\\^\\+", "g", "[$0]", "xx.$^+ xx*$^+"},
      {"dotnet", "python", "(?<y>\\d+)-(\\w)", "g", "$1|${y}|$2", "12-a 3-b"},
      {"python", "dotnet", "(?P<y>\\d+)-(\\w)", "g", "\\1|\\g<y>|\\2", "12-a 3-b"},
      {"pcre2", "re2", "a{2,}?|b*", "", "[$0]", "aaab"},
      {"pcre2", "python", "\\Qa.b\\E+", "g", "_", "a.bbb axb"},
      {"pcre2", "dotnet", "\\x{1F600}+", "g", "_", "x😀😀y"},
      {"pcre2", "dotnet", "😀{2}", "g", "_", "x😀😀y"},
      {"pcre2", "python", "[^\\W\\d]+", "g", "_", "ab12cd"},
      {"pcre2", "python", "a\\Z", "g", "_", "ba\n"},
      {"pcre2", "dotnet", "(?m)^a$", "g", "_", "a\nb\na"},
      {"pcre2", "posix-ere", "(?i)ab", "g", "_", "AB ab aB"},
      {"posix-ere", "pcre2", "\\<ab\\>", "g", "_", "ab abc cab ab"},
      {"posix-ere", "python", "\\<ab\\>", "g", "_", "ab abc cab ab"},
      {"pcre2", "icu", "\\h+\\N", "g", "_", "a \tb\n"},
      {"pcre2", "python", "\\N+", "g", "_", "ab\ncd"},
      {"pcre2", "python", "(?<=ab)c", "g", "_", "abc xbc"},
      {"pcre2", "python", "[[:^digit:]]+", "g", "_", "ab12cd"},
      {"pcre2", "python", "[[:punct:]]+", "g", "_", "a!?b{c"},
      {"posix-ere", "dotnet", "[[:space:]]x", "g", "_", "a x\tx"},
      {"pcre2", "python", "x*+y", "g", "_", "xxy xx"},
      {"pcre2", "python", "(?U)a+b?", "g", "_", "aab a"},
      {"python", "pcre2", "(a)", "g", "<\\1>\\t\\\\", "xay"},
      {"python", "dotnet", "(a)", "g", "<\\1>\\t$", "xay"},
      {"python", "icu", "(a)", "g", "\\1\\n$\\\\", "xay"},
      {"python", "re2", "(a)", "g", "\\1\\n\\\\", "xay"},
      {"python", "posix-ere", "(a)", "g", "\\1\\t&\\\\", "xay"},
      {"pcre2", "icu", "a+?b??", "gU", "_", "aab a"},
      {"pcre2", "icu", "a.c", "gs", "_", "a\nc abc"},
      {"pcre2", "dotnet", "(?x) a b  # two letters\n | c", "g", "_", "ab c"},
      {"pcre2", "python", "(?x) a b  # two letters\n | c", "g", "_", "ab c"},
      {"pcre2", "dotnet", "[\\d\\-x]+", "g", "_", "1-2x y"},
      {"pcre2", "posix-bre", "(?:a|b)c\\d", "g", "_", "ac1 bc2 cc3"},
      {"python", "posix-bre", "(a)(?:x)\\1", "g", "<\\1>", "axa axb"},
      {"pcre2", "python", "\\x{263A}\\t\\x{1}", "g", "_", "a\u263A\t\u0001"},
  };
  // No case may draw a lost note. The source runs with replacement escapes off, and the target
  // with the converted escapes (off when unset); both runs must succeed with the same spans and
  // the same replaced text.
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " → " + c.to + ": " + c.pattern);
    ConversionInput input;
    input.pattern = Utf8ToUtf16(c.pattern);
    input.flags = c.flags;
    if (c.replacement) input.replacement = Utf8ToUtf16(*c.replacement);
    const Conversion converted = ConvertPattern(input, F(c.from), F(c.to));
    for (const ConversionNote& note : converted.notes) {
      EXPECT_NE(note.severity, NoteSeverity::kLost) << Utf8(note.message);
    }
    const std::u16string text = Utf8ToUtf16(c.text);
    const Outcome source = Run(c.from, input.pattern, c.flags, input.replacement, false, text);
    const Outcome target = Run(c.to, converted.pattern, converted.flags, converted.replacement,
                               converted.replacement_escapes.value_or(false), text);
    EXPECT_TRUE(source.ok) << source.summary;
    EXPECT_TRUE(target.ok) << Utf8(converted.pattern) << ": " << target.summary;
    // Summaries would also compare equal if both runs failed with the same error, which is why
    // both runs are first required to succeed.
    EXPECT_EQ(target.summary, source.summary) << "converted: " << Utf8(converted.pattern) << " /"
                                              << converted.flags;
  }
}

}  // namespace
}  // namespace qx::convert::testing
