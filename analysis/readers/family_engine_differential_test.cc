// Differential check of the family reader against the engines of its other
// flavors, each run by its real engine in a real quilvex-worker (Python's re,
// java.util.regex, .NET on Mono, Ruby's Onigmo, Perl, ICU, RE2, Go's regexp
// and the Rust regex crate): for a seeded corpus of generated and hand-picked
// patterns, ParsesCleanly must never refuse what the engine compiles, but
// where the reader follows its own rules on purpose (listed below with the
// reason). What the engine refuses and the reader lets through is counted and
// printed, as for PCRE2: the reader leaves such checks to the engine.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/readers/family_corpus.h"
#include "analysis/tree/parse_pattern.h"
#include "base/json.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_test_support.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

constexpr Flavor kFlavors[] = {Flavor::kPython, Flavor::kJava,  Flavor::kDotnet, Flavor::kRuby, Flavor::kPerl,
                               Flavor::kIcu,    Flavor::kRe2,   Flavor::kGo,     Flavor::kRust};

// The reader's refusals that an engine doesn't make, kept on purpose: the
// flavor, the reader's message (kUnfinished for a class or group left open),
// what the pattern holds, and why.
constexpr std::string_view kUnfinished = "a class or group left open";
struct Known {
  Flavor flavor;
  std::string_view message;
  std::string_view holds;
  std::string_view reason;
};
constexpr Known kKnown[] = {
    {Flavor::kJava, "Quantifier with nothing to repeat", "{",
     "java.util.regex takes a {2} with nothing before it and matches it empty; the reader refuses it, as the "
     "other flavors with braces do"},
    {Flavor::kDotnet, kUnfinished, "[:",
     ".NET reads [:alpha:] inside a class as characters but keeps reading past its ], so the class goes on; "
     "the reader lets that ] close the class"},
    {Flavor::kRuby, "\\R can’t be used inside a class", "\\R",
     "Onigmo takes \\R in a class as the letter R; the reader refuses it as PCRE2 does, the shared reading of "
     "the Perl-like escapes"},
    {Flavor::kIcu, "\\R can’t be used inside a class", "\\R",
     "ICU takes \\R in a class as the letter R; the reader refuses it as PCRE2 does, the shared reading of the "
     "Perl-like escapes"},
    {Flavor::kIcu, "\\c must be followed by a printable ASCII character", "\\c",
     "ICU takes a \\c at the end of the pattern; the reader refuses it as PCRE2 does"},
    {Flavor::kRust, "Unknown POSIX class", "[:",
     "the regex crate reads an unknown [:name:] as a nested class of its characters; the reader names the "
     "unknown class"},
};

// Every error message in the reader's tree; kUnfinished when it has none.
std::vector<std::string> ReaderMessages(Flavor flavor, const std::string& pattern, const std::string& flags) {
  const ParsedPattern parsed = ParsePattern(flavor, Utf8ToUtf16(pattern), Utf8ToUtf16(flags));
  std::vector<std::string> messages;
  std::vector<const PatternNode*> stack{&parsed.root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kError) messages.push_back(Utf16ToUtf8(node->text));
    for (const PatternNode& child : node->children) stack.push_back(&child);
  }
  if (messages.empty()) messages.emplace_back(kUnfinished);
  return messages;
}

// Why the reader may refuse what the engine compiles; empty when it may not.
std::string KnownReason(Flavor flavor, const std::string& pattern, const std::string& flags) {
  for (const std::string& message : ReaderMessages(flavor, pattern, flags)) {
    for (const Known& known : kKnown) {
      if (known.flavor == flavor && message.starts_with(known.message) &&
          pattern.find(known.holds) != std::string::npos) {
        return std::string(known.reason);
      }
    }
  }
  return "";
}

class FamilyEngineDifferential : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker_.process()) << worker_.start_error(); }

  // The engine's compile error for the pattern, or nullopt when it compiles
  // (an empty text: nothing but compiling can fail).
  std::optional<std::string> EngineError(Flavor flavor, const std::string& pattern, const std::string& flags) {
    protocol::RunRequest request;
    request.id = ++id_;
    request.flavor = Utf8ToUtf16(catalogue::Info(flavor).id);
    request.source = Utf8ToUtf16(pattern);
    request.flags = Utf8ToUtf16(flags);
    request.text = u"";
    worker_.process()->Post(json::SerializeUtf8(protocol::RunRequestJson(request)));
    while (true) {
      std::optional<std::string> message = worker_.Next(std::chrono::seconds(120));
      if (!message) return "no answer";
      Result<json::Value> parsed = json::ParseUtf8(*message);
      if (!parsed.ok()) continue;
      const json::Value* ok = parsed.value().Find(u"ok");
      if (ok == nullptr) continue;
      if (ok->as_bool()) return std::nullopt;
      const json::Value* error = parsed.value().Find(u"error");
      return error != nullptr ? Utf16ToUtf8(error->as_string()) : "failed";
    }
  }

  worker::CollectedWorker worker_;
  int id_ = 0;
};

TEST_F(FamilyEngineDifferential, NeverRefusesWhatTheEngineCompiles) {
  std::mt19937 random(20261213);
  std::vector<std::pair<std::string, std::string>> corpus;
  std::set<std::string> seen;
  while (corpus.size() < 1500) {
    std::string pattern = readers::testing::Generate(random, 0);
    std::string flags = random() % 2 ? "i" : "";
    if (seen.insert(flags + "/" + pattern).second) corpus.push_back({pattern, flags});
  }
  for (Flavor flavor : kFlavors) {
    int agree = 0;
    std::vector<std::string> refused_wrongly;
    std::map<std::string, int> known;
    std::map<std::string, int> left_to_engine;
    for (const auto& [pattern, flags] : corpus) {
      const bool clean = ParsesCleanly(flavor, Utf8ToUtf16(pattern), Utf8ToUtf16(flags));
      const std::optional<std::string> error = EngineError(flavor, pattern, flags);
      if (clean == !error.has_value()) {
        ++agree;
      } else if (!clean) {
        const std::string reason = KnownReason(flavor, pattern, flags);
        if (reason.empty()) refused_wrongly.push_back("/" + pattern + "/" + flags);
        else ++known[reason];
      } else {
        ++left_to_engine[error->substr(0, 60)];
      }
    }
    std::cout << catalogue::Info(flavor).id << ": " << corpus.size() << " patterns, agreement "
              << (100.0 * agree / static_cast<double>(corpus.size())) << "%\n";
    for (const auto& [error, count] : left_to_engine) std::cout << "    engine only (" << count << "): " << error << "\n";
    for (const auto& [reason, count] : known) std::cout << "  known (" << count << "): " << reason << "\n";
    for (const std::string& line : refused_wrongly) std::cout << "  refused, the engine compiles: " << line << "\n";
    EXPECT_TRUE(refused_wrongly.empty()) << catalogue::Info(flavor).id;
  }
}

}  // namespace
}  // namespace qx::tree
