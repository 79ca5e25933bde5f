// Drives the real quilvex-worker program through its pipes, as the host does.

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "engines/worker/worker_test_support.h"

namespace qx::worker {
namespace {

// rfind from position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

class WorkerProtocol : public ::testing::Test {
 protected:
  // Each test gets a fresh worker; a failed start ends the test with the start error.
  void SetUp() override { ASSERT_TRUE(worker_.process()) << worker_.start_error(); }

  std::string Next() {
    std::optional<std::string> message = worker_.Next();
    EXPECT_TRUE(message) << "no answer from the worker";
    // Gives an empty string when nothing arrives, so the checks that follow fail as mismatches
    // instead of throwing.
    return message.value_or("");
  }

  CollectedWorker worker_;
};

TEST_F(WorkerProtocol, LoadsPcre2OnceThenRunsFromTheCachedText) {
  worker_.process()->Post(
      R"x({"id":1,"flavor":"pcre2","source":"(?<y>\\d{4})-(\\d\\d)","flags":"g",)x"
      R"x("text":"from 2024-05 to 2025-01","replacement":"$2/${y}"})x");
  EXPECT_EQ(Next(), R"({"id":1,"loading":"pcre2"})");
  EXPECT_EQ(Next(), R"({"id":1,"loaded":true})");
  const std::string first = Next();
  // In "from 2024-05 to 2025-01", 2024 spans 5 to 9, the dash is at 9, 05 spans 10 to 12, so the
  // whole match is 5 to 12; the second begins at 16.
  EXPECT_PRED2(StartsWith, first,
            R"({"id":1,"ok":true,"matches":[{"start":5,"end":12,"groups":[)"
            R"({"index":1,"name":"y","start":5,"end":9},{"index":2,"start":10,"end":12}]},)"
            R"({"start":16,"end":23,)");
  // $2/${y} swaps the groups: 2024-05 becomes 05/2024.
  EXPECT_NE(first.find(R"("replaced":{"text":"from 05/2024 to 01/2025",)"), std::string::npos) << first;

  // No text: the worker searches the one it has; no second load.
  worker_.process()->Post(R"({"id":2,"flavor":"pcre2","source":"\\d+","flags":""})");
  const std::string second = Next();
  EXPECT_PRED2(StartsWith, second, R"({"id":2,"ok":true,"matches":[{"start":5,"end":9,"groups":[]}],"truncated":false,)");

  worker_.process()->Post(R"({"id":3,"flavor":"swift","source":"a","flags":""})");
  // swift names a known flavor with no engine entry, so its label appears in the error.
  EXPECT_EQ(Next(), R"({"id":3,"ok":false,"error":"The Swift* engine isn’t available yet."})");

  worker_.process()->Post(R"({"id":4,"flavor":"pcre2","source":"a(","flags":""})");
  // Position 2 is the end of the two-character pattern, where the parenthesis should close.
  EXPECT_EQ(Next(), R"({"id":4,"ok":false,"error":"Missing closing parenthesis at position 2"})");
}

TEST_F(WorkerProtocol, LoneSurrogatesSurviveTheWholeTrip) {
  worker_.process()->Post(
      R"({"id":1,"flavor":"pcre2","source":"[^a]","flags":"g","text":"a\ud800b",)"
      R"("replacement":"<$0>","tests":["\udc00x"]})");
  // The loading and loaded notices come first; only the result is checked.
  Next();
  Next();
  Result<json::Value> result = json::ParseUtf8(Next());
  ASSERT_TRUE(result.ok());
  const json::Value& r = result.value();
  ASSERT_TRUE(r.Find(u"ok")->as_bool());
  // The lone unit is invalid UTF-16: PCRE2 matches around it, never across it.
  const json::Array& matches = r.Find(u"matches")->as_array();
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].Find(u"start")->as_number(), 2);
  EXPECT_EQ(r.Find(u"replaced")->Find(u"text")->as_string(), (std::u16string{u'a', 0xD800, u'<', u'b', u'>'}));
  EXPECT_EQ(r.Find(u"tests")->as_array()[0].Find(u"start")->as_number(), 1);
}

TEST_F(WorkerProtocol, CarriesBigTextsBothWays) {
  // A million matches of a reach the match cap with truncated set, while the replacement still
  // covers every a; each é takes two UTF-8 bytes, so the answer is about 2 MB.
  json::Object request{{u"id", json::Value(1)},
                       {u"flavor", json::Value(u"pcre2")},
                       {u"source", json::Value(u"a")},
                       {u"flags", json::Value(u"g")},
                       {u"text", json::Value(std::u16string(1'000'000, u'a'))},
                       {u"replacement", json::Value(u"\u00e9")}};
  worker_.process()->Post(json::SerializeUtf8(json::Value(std::move(request))));
  Next();
  Next();
  Result<json::Value> result = json::ParseUtf8(Next());
  ASSERT_TRUE(result.ok());
  const json::Value& r = result.value();
  EXPECT_EQ(r.Find(u"matches")->as_array().size(), 20000u);
  EXPECT_TRUE(r.Find(u"truncated")->as_bool());
  EXPECT_EQ(r.Find(u"replaced")->Find(u"count")->as_number(), 1'000'000);
  EXPECT_EQ(r.Find(u"replaced")->Find(u"text")->as_string(), std::u16string(1'000'000, u'\u00e9'));
}

TEST_F(WorkerProtocol, ReportsEngineVersions) {
  // Only the start of PCRE2's version is checked, so any 10.x release passes.
  worker_.process()->Post(R"({"id":5,"engines":true})");
  const std::string answer = Next();
  EXPECT_EQ(answer.rfind(R"({"id":5,"engines":[{"name":"PCRE2","version":"10.)", 0), 0u) << answer;
}

}  // namespace
}  // namespace qx::worker
