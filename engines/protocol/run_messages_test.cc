/*
 * Checks the run protocol's JSON in both directions. ReadRunRequest turns a parsed message into a
 * RunRequest and RunRequestJson writes one back. RunResultUtf8, LoadingNotice and LoadedNotice
 * write what goes back to the page. Several tests compare exact serialized strings, so key order,
 * which keys are left out and how characters are escaped are all part of what is checked. Lone
 * UTF-16 surrogates must survive both reading and writing, and a malformed request must fail with
 * an error that names the field at fault.
 */
#include "engines/protocol/run_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace qx::protocol {
namespace {

// A parse failure is recorded as a test failure that shows the text, but an empty json::Value is
// still returned, so the caller's own assertions report what went wrong instead of the test
// stopping here.
json::Value ParseOrDie(std::string_view text) {
  Result<json::Value> parsed = json::ParseUtf8(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? parsed.value() : json::Value();
}

TEST(RunMessages, ReadsARequestWithLoneSurrogatesIntact) {
  const json::Value message = ParseOrDie(
      R"({"id":7,"flavor":"pcre2","source":"\ud800","flags":"g","text":"a\udc00b",)"
      R"("replacement":"$0","replacementEscapes":true,"tests":["x\ud83d","\ud83d\ude00"]})");
  Result<RunRequest> request = ReadRunRequest(json::Value(message));
  ASSERT_TRUE(request.ok()) << request.error().message;
  const RunRequest& r = request.value();
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.flavor, u"pcre2");
  EXPECT_EQ(r.source, std::u16string{0xD800});
  EXPECT_EQ(r.text, (std::u16string{u'a', 0xDC00, u'b'}));
  EXPECT_EQ(r.replacement, u"$0");
  EXPECT_TRUE(r.replacement_escapes);
  ASSERT_TRUE(r.tests);
  EXPECT_EQ((*r.tests)[0], (std::u16string{u'x', 0xD83D}));
  // A proper pair of escapes combines into one supplementary character, which is two units in the
  // u16string.
  EXPECT_EQ((*r.tests)[1], u"\U0001F600");
  // And back out, as qvx sends it: the lone halves stay escapes.
  const std::string written = json::SerializeUtf8(RunRequestJson(r));
  EXPECT_NE(written.find(R"("source":"\ud800")"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("text":"a\udc00b")"), std::string::npos) << written;
}

TEST(RunMessages, OptionalFieldsStayAbsent) {
  Result<RunRequest> request = ReadRunRequest(ParseOrDie(R"({"id":1,"flavor":"pcre2"})"));
  ASSERT_TRUE(request.ok());
  EXPECT_FALSE(request.value().text);
  EXPECT_FALSE(request.value().replacement);
  EXPECT_FALSE(request.value().tests);
  // Absent optional fields are left out on writing, while source and flags are written as empty
  // strings even though the request gave neither.
  EXPECT_EQ(json::SerializeUtf8(RunRequestJson(request.value())),
            R"({"id":1,"flavor":"pcre2","source":"","flags":""})");
}

// Each case must be refused, and the error must contain the field's name in curly quotes. The
// top-level array case instead expects the phrase for the wanted type. A null text is refused
// rather than treated as absent, and packed must be a boolean.
TEST(RunMessages, RefusesAMalformedRequestNamingTheField) {
  const struct {
    const char* message;
    const char* field;
  } kCases[] = {
      {R"([1])", "JSON object"},
      {R"({"flavor":"pcre2"})", "“id”"},
      {R"({"id":"1"})", "“id”"},
      {R"({"id":1,"source":3})", "“source”"},
      {R"({"id":1,"text":null})", "“text”"},
      {R"({"id":1,"replacementEscapes":"yes"})", "“replacementEscapes”"},
      {R"({"id":1,"tests":["a",2]})", "“tests”"},
      {R"({"id":1,"packed":1})", "“packed”"},
  };
  for (const auto& c : kCases) {
    Result<RunRequest> request = ReadRunRequest(ParseOrDie(c.message));
    ASSERT_FALSE(request.ok()) << c.message;
    EXPECT_NE(request.error().message.find(c.field), std::string::npos)
        << c.message << " → " << request.error().message;
  }
}

TEST(RunMessages, WritesResultsAsThePageReadsThem) {
  RunSuccess run;
  // Group 2 took no part, so it is not listed at all; group 3 has no name, so it is written
  // without a name key.
  run.matches.push_back({0, 4, {{1, u"y", 0, 2}, {3, std::nullopt, 2, 4}}});
  run.truncated = true;
  run.elapsed = 1.5;
  // Everything JSON must escape, and a lone surrogate, which must stay one.
  run.replaced = ReplacedText{u"x\U0001F600\"\\\n\x01\u00e9" + std::u16string{0xDC00}, {{0, 1}}, 2};
  // One entry per test string: a Span is written as an object and nullopt as null.
  run.tests = std::vector<std::optional<Span>>{Span{1, 2}, std::nullopt};
  EXPECT_EQ(RunResultUtf8(3, RunAnswer(run)),
            R"({"id":3,"ok":true,"matches":[{"start":0,"end":4,"groups":[)"
            R"({"index":1,"name":"y","start":0,"end":2},{"index":3,"start":2,"end":4}]}],)"
            R"("truncated":true,"elapsed":1.5,"replaced":{"text":"x😀\"\\\n\u0001é\udc00","spans":[{"start":0,"end":1}],"count":2},)"
            R"("tests":[{"start":1,"end":2},null]})");
  // The page reads it with JSON.parse; the core's own reader and writer agree.
  const std::string written = RunResultUtf8(3, RunAnswer(run));
  // Parsing the output and serializing it again must give the same bytes.
  Result<json::Value> parsed = json::ParseUtf8(written);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(json::SerializeUtf8(parsed.value()), written);
  // The error text, curly quotes included, is copied through as UTF-8.
  EXPECT_EQ(RunResultUtf8(4, RunAnswer(Error{"Nope “x”"})),
            R"({"id":4,"ok":false,"error":"Nope “x”"})");
  EXPECT_EQ(json::SerializeUtf8(LoadingNotice(5, u"pcre2")), R"({"id":5,"loading":"pcre2"})");
  EXPECT_EQ(json::SerializeUtf8(LoadedNotice(5)), R"({"id":5,"loaded":true})");
}

TEST(RunMessages, PacksMatchesWhenAsked) {
  Result<RunRequest> request = ReadRunRequest(ParseOrDie(R"({"id":1,"packed":true})"));
  ASSERT_TRUE(request.ok());
  EXPECT_TRUE(request.value().packed);
  RunSuccess run;
  // A named group in two matches is named once; an empty match has no groups.
  run.matches.push_back({0, 4, {{1, u"y", 0, 2}, {3, std::nullopt, 2, 4}}});
  run.matches.push_back({7, 7, {}});
  run.matches.push_back({9, 12, {{1, u"y", 9, 10}, {2, u"q\"", 10, 12}}});
  run.elapsed = 2;
  // The packed data is start, end and group count per match, then index, start and end per group:
  // 0,4,2 | 1,0,2 | 3,2,4 | 7,7,0 | 9,12,2 | 1,9,10 | 2,10,12. names maps each index to its name
  // once, so y appears once although two matches use it.
  EXPECT_EQ(RunResultUtf8(8, RunAnswer(run), MatchLayout::kPacked),
            R"({"id":8,"ok":true,"packedMatches":{"data":[0,4,2,1,0,2,3,2,4,7,7,0,9,12,2,1,9,10,2,10,12],)"
            R"("names":{"1":"y","2":"q\""}},"truncated":false,"elapsed":2})");
  RunSuccess none;
  // A run with no matches still writes an empty data array and names object, with elapsed 0.
  EXPECT_EQ(RunResultUtf8(9, RunAnswer(none), MatchLayout::kPacked),
            R"({"id":9,"ok":true,"packedMatches":{"data":[],"names":{}},"truncated":false,"elapsed":0})");
}

}  // namespace
}  // namespace qx::protocol
