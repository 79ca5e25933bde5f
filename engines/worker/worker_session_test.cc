/*
 * Tests WorkerSession by handing it JSON request text and checking the JSON messages it posts
 * back. Session wraps one session and returns whatever a single Handle call posted. FlakyPcre2
 * builds a PCRE2 engine entry whose loader fails a set number of times and counts every call.
 * Together they check that a load is announced only once, that a failed load is retried, that text
 * is cached between requests, how bad or unknown requests are answered, and that engine versions
 * are listed without loading anything.
 */
#include "engines/worker/worker_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/adapters/pcre2/pcre2_adapter.h"
#include "engines/adapters/pcre2/pcre2_module.h"

namespace qx::worker {
namespace {

// Runs messages through a session and keeps what it posts, as JSON text.
class Session {
 public:
  explicit Session(std::vector<EngineEntry> engines) : session_(std::move(engines)) {}

  // Only the messages posted while Handle runs are collected, because `posted` is returned once
  // Handle has returned.
  std::vector<std::string> Send(std::string_view message) {
    std::vector<std::string> posted;
    session_.Handle(message, [&](std::string_view m) { posted.emplace_back(m); });
    return posted;
  }

 private:
  WorkerSession session_;
};

// PCRE2 whose first `failures` loads fail, counting every load.
EngineEntry FlakyPcre2(int failures, int* loads) {
  // The entry's fields in order: display name, flavor names, a loader that is called on demand,
  // and a version function that the engines listing uses without loading.
  return {"PCRE2", {"pcre2"},
          [failures, loads]() -> Result<std::unique_ptr<adapters::EngineAdapter>> {
            // Post-increment counts every call, including the ones that succeed. With failures =
            // 1, the first call sees 0 < 1 and fails, and the second sees 1 < 1 and loads, leaving
            // *loads at 2.
            if ((*loads)++ < failures) return Error{"Couldn’t load the PCRE2 engine (12)"};
            return adapters::pcre2::LoadPcre2Adapter();
          },
          [] { return std::string("10.42"); }};
}

using Messages = std::vector<std::string>;

TEST(WorkerSession, AnnouncesALoadOnlyTheFirstTime) {
  int loads = 0;
  Session s({FlakyPcre2(0, &loads)});
  // "b+" over "abba" matches bytes 1 to 3. The first request also brings the loading and loaded
  // announcements.
  const Messages first = s.Send(R"({"id":1,"flavor":"pcre2","source":"b+","flags":"g","text":"abba"})");
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], R"({"id":1,"loading":"pcre2"})");
  EXPECT_EQ(first[1], R"({"id":1,"loaded":true})");
  // Only a 62-character prefix is compared, so whatever follows the matches array is not checked.
  EXPECT_EQ(first[2].substr(0, 62), R"({"id":1,"ok":true,"matches":[{"start":1,"end":3,"groups":[]}],)");
  // No "text" is given, so the cached "abba" is searched. One answer and a load count of 1 show
  // the engine was not loaded again.
  const Messages second = s.Send(R"({"id":2,"flavor":"pcre2","source":"a","flags":"g"})");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(loads, 1);
}

TEST(WorkerSession, ForgetsAFailedLoadAndTriesAgain) {
  int loads = 0;
  Session s({FlakyPcre2(1, &loads)});
  const char* request = R"({"id":1,"flavor":"pcre2","source":"a","flags":"","text":"a"})";
  EXPECT_EQ(s.Send(request),
            (Messages{R"({"id":1,"loading":"pcre2"})",
                      R"x({"id":1,"ok":false,"error":"Couldn’t load the PCRE2 engine (12)"})x"}));
  // The same request after a failure loads again instead of repeating the stored error.
  const Messages again = s.Send(request);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1], R"({"id":1,"loaded":true})");
  EXPECT_NE(again[2].find(R"("ok":true)"), std::string::npos);
  EXPECT_EQ(loads, 2);
}

TEST(WorkerSession, SearchesTheCachedTextUntilANewOneComes) {
  int loads = 0;
  Session s({FlakyPcre2(0, &loads)});
  (void)s.Send(R"({"id":1,"flavor":"pcre2","source":"x","flags":"g","text":"x-x"})");
  const Messages cached = s.Send(R"({"id":2,"flavor":"pcre2","source":"x","flags":"g"})");
  ASSERT_EQ(cached.size(), 1u);
  // In the cached "x-x", the second "x" sits at 2 to 3.
  EXPECT_NE(cached[0].find(R"({"start":2,"end":3,"groups":[]})"), std::string::npos) << cached[0];
  // Even a failed run keeps the text it brought.
  (void)s.Send(R"({"id":3,"flavor":"pcre2","source":"(","flags":"g","text":"yx"})");
  const Messages replaced = s.Send(R"({"id":4,"flavor":"pcre2","source":"x","flags":"g"})");
  // The matches array must hold exactly this one match at 1 to 2, so "yx" from the failed request
  // replaced "x-x".
  EXPECT_NE(replaced[0].find(R"("matches":[{"start":1,"end":2,"groups":[]}])"), std::string::npos)
      << replaced[0];
}

TEST(WorkerSession, AnswersWhatItCannotRun) {
  Session s(BuiltInEngines());
  const struct {
    const char* request;
    const char* answer;
  } kCases[] = {
      {R"({"id":1,"flavor":"swift","source":"a","flags":""})",
       R"({"id":1,"ok":false,"error":"The Swift* engine isn’t available yet."})"},
      {R"({"id":2,"flavor":"klingon","source":"a","flags":""})",
       R"({"id":2,"ok":false,"error":"There’s no flavor “klingon”."})"},
      {R"({"id":3,"flavor":"pcre2","source":7})",
       R"({"id":3,"ok":false,"error":"The run request’s “source” must be a string."})"},
      {R"({"flavor":"pcre2"})",
       R"({"id":null,"ok":false,"error":"The run request’s “id” must be a number."})"},
  };
  for (const auto& c : kCases) EXPECT_EQ(s.Send(c.request), Messages{c.answer}) << c.request;
  const Messages garbled = s.Send("{oops");
  ASSERT_EQ(garbled.size(), 1u);
  // rfind with a start of 0 can only match at position 0, which turns it into a prefix test. The
  // parser's own message that follows is left unchecked.
  EXPECT_EQ(garbled[0].rfind(R"({"id":null,"ok":false,"error":"The worker couldn’t read a request: )", 0), 0u)
      << garbled[0];
}

TEST(WorkerSession, ReportsEachEnginesVersionWithoutLoadingIt) {
  int loads = 0;
  Session s({FlakyPcre2(0, &loads)});
  EXPECT_EQ(s.Send(R"({"id":9,"engines":true})"),
            Messages{R"({"id":9,"engines":[{"name":"PCRE2","version":"10.42","flavors":["pcre2"]}]})"});
  // Listing engines must not call the loader.
  EXPECT_EQ(loads, 0);
}

TEST(WorkerSession, TheBuiltInPcre2ReportsTheLibrarysVersion) {
  Session s(BuiltInEngines());
  const Messages answer = s.Send(R"({"id":1,"engines":true})");
  ASSERT_EQ(answer.size(), 1u);
  // The built-in entry's version is expected as PCRE2_MAJOR.PCRE2_MINOR from the PCRE2 headers.
  const std::string expected = R"("name":"PCRE2","version":")" + std::to_string(PCRE2_MAJOR) + "." + std::to_string(PCRE2_MINOR) + "\"";
  EXPECT_NE(answer[0].find(expected), std::string::npos) << answer[0];
}

}  // namespace
}  // namespace qx::worker
