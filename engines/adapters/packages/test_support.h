// What the engine package tests share: building a run, reading spans, and
// handing cases to a runtime called directly for the differential checks.

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_TEST_SUPPORT_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/adapters/testing/adapter_test_support.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_session.h"

namespace qx::adapters::testing_support {

using testing::In;
using testing::Spans;
using testing::SpansOf;

// "3-4 g1:3-4 5-7": each match, then each group that took part.
inline std::string DescribeSpans(const protocol::RunAnswer& answer) {
  std::string out;
  for (const auto& m : answer.value().matches) {
    if (!out.empty()) out += ' ';
    out += std::to_string(m.start) + "-" + std::to_string(m.end);
    for (const auto& g : m.groups) {
      out += " g" + std::to_string(g.index) + ":" + std::to_string(g.start) + "-" +
             std::to_string(g.end);
    }
  }
  return out;
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Each UTF-16 code unit as four hex digits: exact, lone surrogates included.
inline std::string Hex16(std::u16string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char16_t unit : text) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 15];
  }
  return out;
}

// A string literal of hex digits for a program that decodes it itself, so no
// quoting rule of the other language can bend a case.
inline std::string PyHex(std::u16string_view text) { return "'" + Hex(Utf16ToUtf8(text)) + "'"; }

// A suite whose tests share one adapter, so the runtime starts once for all
// of them; `Load` starts it on the package in the test's engines folder.
template <Result<std::unique_ptr<EngineAdapter>> (*Load)(const std::string&)>
class SharedPackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Result<std::unique_ptr<EngineAdapter>> loaded = Load(QX_TEST_ENGINES_FOLDER);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    adapter_ = std::move(loaded).value().release();
  }
  static void TearDownTestSuite() {
    delete adapter_;
    adapter_ = nullptr;
  }
  static protocol::RunAnswer Run(const RunInput& input) { return adapter_->Run(input, protocol::kMaxMatches); }

  static inline EngineAdapter* adapter_ = nullptr;
};

struct DiffCase {
  std::u16string source;
  std::u16string flags;
  std::u16string text;
  std::u16string replacement;
};

// The limits every engine keeps, and the text the package keeps between runs:
// 30,000 matches list 20,000 and replace all; an empty-matching pattern with a
// long replacement fails with the 64-million message; test strings leave the
// kept text alone. The replacement "b" is plain in every flavor.
inline void ExpectLimitsAndTests(EngineAdapter& adapter) {
  const auto run = [&adapter](const RunInput& input) { return adapter.Run(input, protocol::kMaxMatches); };
  const std::u16string text(30000, u'a');
  RunInput input = In(u"a", u"g", text);
  const std::u16string replacement = u"b";
  input.replacement = replacement;
  protocol::RunAnswer answer = run(input);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().matches.size(), protocol::kMaxMatches);
  EXPECT_TRUE(answer.value().truncated);
  EXPECT_EQ(answer.value().replaced->count, 30000u);
  EXPECT_EQ(answer.value().replaced->spans.size(), protocol::kMaxMatches);
  EXPECT_EQ(answer.value().replaced->text, std::u16string(30000, u'b'));
  EXPECT_FALSE(answer.value().tests.has_value()) << "no tests asked, none answered";

  RunInput listed_only = In(u"a", u"g", text);
  answer = run(listed_only);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().matches.size(), protocol::kMaxMatches);
  EXPECT_TRUE(answer.value().truncated);

  const std::u16string wide(40000, u'x');
  const std::u16string long_replacement(2000, u'y');
  RunInput too_long = In(u"", u"g", wide);
  too_long.replacement = long_replacement;
  answer = run(too_long);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, protocol::TooLongMessage());

  const std::u16string main_text = u"xx ab xx";
  const std::vector<std::u16string> tests = {u"ab", u"zz", u"\U0001F600ab"};
  RunInput with_tests = In(u"ab", u"g", main_text);
  with_tests.tests = std::span<const std::u16string>(tests);
  for (int round = 0; round < 2; ++round) {
    answer = run(with_tests);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(SpansOf(answer), (Spans{{3, 5}})) << round;
    ASSERT_TRUE(answer.value().tests.has_value());
    const auto& outcomes = *answer.value().tests;
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0], (protocol::Span{0, 2}));
    EXPECT_FALSE(outcomes[1].has_value());
    EXPECT_EQ(outcomes[2], (protocol::Span{2, 4}));
  }
  // Same length, other content: searched afresh.
  answer = run(In(u"ab", u"g", u"ab xxxxxx"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(SpansOf(answer), (Spans{{0, 2}}));
}

// A worker whose engine package is missing at first: the run says why (with
// the runtime's exit status), and the next run, once `files` of the package
// are in place, loads it with the loading and loaded notices.
inline void ExpectLoadRetried(
    const std::string& flavor, const std::string& engine, const std::string& status,
    std::function<Result<std::unique_ptr<EngineAdapter>>(const std::string&)> load,
    const std::vector<std::string>& files) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("qx-" + flavor + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  worker::WorkerSession session(
      {{engine, {flavor}, [folder, load] { return load(folder.string()); }, [] { return std::string(); }}});
  const auto send = [&session](const std::string& message) {
    std::vector<std::string> posted;
    session.Handle(message, [&](std::string_view m) { posted.emplace_back(m); });
    return posted;
  };
  const std::string request =
      R"({"id":1,"flavor":")" + flavor + R"(","source":"é","flags":"g","text":"aé"})";
  EXPECT_EQ(send(request),
            (std::vector<std::string>{
                R"({"id":1,"loading":")" + flavor + R"("})",
                R"({"id":1,"ok":false,"error":"Couldn’t load the )" + engine + " engine (" + status +
                    R"x()"})x"}));
  for (const std::string& file : files) {
    const std::filesystem::path to = folder / file;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(std::filesystem::path(QX_TEST_ENGINES_FOLDER) / file, to);
  }
  const std::vector<std::string> second = send(request);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0], R"({"id":1,"loading":")" + flavor + R"("})");
  EXPECT_EQ(second[1], R"({"id":1,"loaded":true})");
  EXPECT_EQ(second[2].substr(0, 62), R"({"id":1,"ok":true,"matches":[{"start":1,"end":2,"groups":[]}],)");
  EXPECT_EQ(send(request).size(), 1u) << "loaded once, kept";
  std::filesystem::remove_all(folder);
}

}  // namespace qx::adapters::testing_support

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_TEST_SUPPORT_H_
