// What every engine adapter's tests build their cases from: a run input in a
// line, and the matches of an answer as (start, end) pairs.
#ifndef QX_ENGINES_ADAPTERS_TESTING_ADAPTER_TEST_SUPPORT_H_
#define QX_ENGINES_ADAPTERS_TESTING_ADAPTER_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engines/adapters/engine_adapter.h"
#include "engines/protocol/run_messages.h"

namespace qx::protocol {
// How GoogleTest shows a span in a failed expectation.
inline void PrintTo(const Span& span, std::ostream* out) { *out << "{" << span.start << ", " << span.end << "}"; }
}  // namespace qx::protocol

namespace qx::adapters::testing {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

inline RunInput In(std::u16string_view source, std::u16string_view flags, std::u16string_view text) {
  RunInput input;
  input.source = source;
  input.flags = flags;
  input.text = text;
  return input;
}

// For the engines that read several dialects (POSIX ERE and BRE, the C++ grammars).
inline RunInput In(std::u16string_view source, std::u16string_view flags, std::u16string_view dialect,
                   std::u16string_view text) {
  RunInput input = In(source, flags, text);
  input.dialect = dialect;
  return input;
}

// The matches of a successful answer; none for a failed one.
inline Spans SpansOf(const protocol::RunAnswer& answer) {
  Spans spans;
  if (!answer.ok()) return spans;
  for (const auto& match : answer.value().matches) spans.emplace_back(match.start, match.end);
  return spans;
}

// A fresh adapter for each test (so a test that kills its helper leaves the
// next one alone), made by `Load`.
template <Result<std::unique_ptr<EngineAdapter>> (*Load)()>
class FreshAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::unique_ptr<EngineAdapter>> loaded = Load();
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    adapter_ = std::move(loaded).value();
  }

  protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches = protocol::kMaxMatches) {
    return adapter_->Run(input, max_matches);
  }

  protocol::RunAnswer Replace(std::u16string_view source, std::u16string_view flags, std::u16string_view text,
                              std::u16string_view replacement) {
    RunInput input = In(source, flags, text);
    input.replacement = replacement;
    return Run(input);
  }

  std::unique_ptr<EngineAdapter> adapter_;
};

// The first match in each test string, as the adapter answers a run of
// `input`'s pattern with them; none, and a failure, when the run fails.
using Outcomes = std::vector<std::optional<protocol::Span>>;
inline Outcomes TestOutcomes(EngineAdapter& adapter, RunInput input, std::span<const std::u16string> tests) {
  input.tests = tests;
  const protocol::RunAnswer answer = adapter.Run(input, protocol::kMaxMatches);
  if (!answer.ok()) {
    ADD_FAILURE() << answer.error().message;
    return {};
  }
  if (!answer.value().tests) {
    ADD_FAILURE() << "the answer has no outcomes for the test strings";
    return {};
  }
  return *answer.value().tests;
}

}  // namespace qx::adapters::testing

#endif  // QX_ENGINES_ADAPTERS_TESTING_ADAPTER_TEST_SUPPORT_H_
