// A conversion that reports no note must mean the same thing in the target's
// real engine. For a seeded corpus of patterns (with replacement templates)
// written in each family flavor, every conversion to every other family
// flavor is made; those without notes are run, original and result, each in
// its own engine in a real quilvex-worker, on a table of texts, and must find
// the same matches, the same group spans and the same replaced text. The
// corpus is generated in PCRE2's syntax and carried into each source flavor
// by the converter itself, keeping only what converts there without a note.
// Per pair it prints: conversions made, with notes, exact, and inexact
// without a note (a bug: the converter must write it right or say so).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "analysis/convert/conversion.h"
#include "base/json.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_test_support.h"

namespace qx::convert {
namespace {

using catalogue::Flavor;

constexpr Flavor kFamily[] = {Flavor::kJavascript, Flavor::kPcre2, Flavor::kPython, Flavor::kDotnet,
                              Flavor::kJava,       Flavor::kIcu,   Flavor::kGo,     Flavor::kRe2,
                              Flavor::kRust,       Flavor::kPosixEre, Flavor::kPosixBre};

constexpr int kPatternsPerFlavor = 150;

// Texts with ASCII and other scripts, line breaks of both kinds, digits and
// punctuation: where the flavors' classes and anchors part ways.
const std::u16string kText =
    u"abc a1b2 aab\n"
    u"\u00E9t\u00E9 \u00FCber \u0663\u0664 \u00C9COLE\n"
    u"x\r\ny  A-B_c 1984, 2001.\n"
    u"ab ab ba\n"
    u"\n"
    u"The cat sat; THE END";

// A small grammar over what the converter rewrites: characters, classes and
// class escapes, groups of every common kind, quantifiers, anchors,
// lookarounds and backreferences, in PCRE2's syntax.
class HubPatterns {
 public:
  explicit HubPatterns(std::uint32_t seed) : random_(seed) {}

  std::string Next() {
    groups_ = 0;
    return Sequence(0);
  }
  int groups() const { return groups_; }

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random_)];
  }

  std::string Sequence(int depth) {
    std::string out;
    const int items = 1 + static_cast<int>(random_() % 3);
    for (int i = 0; i < items; ++i) out += Item(depth);
    if (depth < 2 && Chance(0.2)) out += "|" + Sequence(depth + 1);
    return out;
  }

  std::string Item(int depth) {
    std::string atom = Atom(depth);
    if (atom.empty()) return atom;
    if (Chance(0.35)) atom += Pick(kQuantifiers);
    return atom;
  }

  std::string Atom(int depth) {
    const double r = std::uniform_real_distribution<double>(0, 1)(random_);
    if (r < 0.35) return Pick(kChars);
    if (r < 0.5) return Pick(kEscapes);
    if (r < 0.62) return Pick(kClasses);
    if (r < 0.7) return Pick(kAnchors);
    if (r < 0.75 && groups_ > 0) return "\\" + std::to_string(1 + random_() % groups_);
    if (depth >= 2) return Pick(kChars);
    const std::string& opening = Pick(kOpenings);
    const bool captures = opening == "(" || opening.starts_with("(?<n");
    std::string body = Sequence(depth + 1);
    if (captures) ++groups_;
    if (opening.starts_with("(?<n")) return "(?<n" + std::to_string(groups_) + ">" + body + ")";
    // A lookbehind of fixed length: one character or class.
    if (opening == "(?<=" || opening == "(?<!") return opening + Pick(kChars) + ")";
    return opening + body + ")";
  }

  std::mt19937 random_;
  int groups_ = 0;

  const std::vector<std::string> kChars = {"a", "b", "c", "1", "-", " ", "é", "A", "t", "_", ".", ","};
  const std::vector<std::string> kEscapes = {"\\d", "\\w", "\\s", "\\D", "\\W", "\\S", "\\.", "\\-", "\\n"};
  const std::vector<std::string> kClasses = {"[a-c]", "[^a ]", "[\\d_]", "[[:alpha:]]", "[A-Z]", "[^\\n]", "[.,;]"};
  const std::vector<std::string> kAnchors = {"^", "$", "\\b", "\\B"};
  const std::vector<std::string> kOpenings = {"(", "(?:", "(?<n", "(?=", "(?!", "(?<=", "(?<!"};
  const std::vector<std::string> kQuantifiers = {"*", "+", "?", "{2}", "{1,3}", "*?", "+?", "{2,}"};
};

struct Answer {
  std::optional<std::string> error;  // the engine refused
  std::vector<std::tuple<std::size_t, std::size_t, std::vector<std::pair<std::size_t, std::size_t>>>> matches;
  std::optional<std::u16string> replaced;
  friend bool operator==(const Answer&, const Answer&) = default;
};

std::size_t Count(const json::Value& object, std::u16string_view name) {
  const json::Value* value = object.Find(name);
  return value != nullptr && value->is_number() ? static_cast<std::size_t>(value->as_number()) : 0;
}

class ConvertDifferential : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker_.process()) << worker_.start_error(); }

  // The engine's answer on kText, remembered: many conversions give the same pattern.
  const Answer& Run(Flavor flavor, const std::u16string& pattern, const std::string& flags,
                    const std::optional<std::u16string>& replacement, bool escapes) {
    const std::string key = std::string(catalogue::Info(flavor).id) + "\x01" + Utf16ToUtf8(pattern) + "\x01" +
                            flags + "\x01" + (replacement ? "r" + Utf16ToUtf8(*replacement) : "") +
                            (escapes ? "e" : "");
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    protocol::RunRequest request;
    request.id = ++id_;
    request.flavor = Utf8ToUtf16(catalogue::Info(flavor).id);
    request.source = pattern;
    request.flags = Utf8ToUtf16(flags);
    request.text = kText;
    request.replacement = replacement;
    request.replacement_escapes = escapes;
    worker_.process()->Post(json::SerializeUtf8(protocol::RunRequestJson(request)));
    Answer answer;
    while (true) {
      std::optional<std::string> message = worker_.Next(std::chrono::seconds(120));
      if (!message) {
        answer.error = "no answer";
        break;
      }
      Result<json::Value> parsed = json::ParseUtf8(*message);
      if (!parsed.ok()) continue;
      const json::Value& value = parsed.value();
      const json::Value* ok = value.Find(u"ok");
      if (ok == nullptr) continue;
      if (!ok->as_bool()) {
        const json::Value* error = value.Find(u"error");
        answer.error = error != nullptr ? Utf16ToUtf8(error->as_string()) : "failed";
        break;
      }
      if (const json::Value* matches = value.Find(u"matches"); matches != nullptr && matches->is_array()) {
        for (const json::Value& match : matches->as_array()) {
          std::vector<std::pair<std::size_t, std::size_t>> groups;
          if (const json::Value* list = match.Find(u"groups"); list != nullptr && list->is_array()) {
            for (const json::Value& group : list->as_array()) groups.emplace_back(Count(group, u"start"), Count(group, u"end"));
          }
          // Group numbers differ where the conversion renumbers (.NET puts named
          // groups last): what each group took is compared, not its number.
          std::sort(groups.begin(), groups.end());
          answer.matches.emplace_back(Count(match, u"start"), Count(match, u"end"), std::move(groups));
        }
      }
      if (const json::Value* replaced = value.Find(u"replaced"); replaced != nullptr && replaced->is_object()) {
        if (const json::Value* text = replaced->Find(u"text"); text != nullptr && text->is_string()) {
          answer.replaced = text->as_string();
        }
      }
      break;
    }
    return cache_.emplace(key, std::move(answer)).first->second;
  }

  worker::CollectedWorker worker_;
  std::map<std::string, Answer> cache_;
  int id_ = 0;
};

std::string Show(const std::u16string& pattern, const std::string& flags, const std::optional<std::u16string>& r) {
  return "/" + Utf16ToUtf8(pattern) + "/" + flags + (r ? "  → " + Utf16ToUtf8(*r) : "");
}

TEST_F(ConvertDifferential, ConversionsWithoutNotesMatchTheSameInTheTargetsEngine) {
  const std::vector<std::string> flag_sets = {"g", "gi", "gm", "gs"};
  int inexact_total = 0;
  for (Flavor from : kFamily) {
    // The source corpus: hub patterns carried into `from` without a note, that
    // `from`'s engine compiles.
    HubPatterns hub(20261213u + static_cast<std::uint32_t>(from));
    struct Source {
      ConversionInput input;
    };
    std::vector<Source> corpus;
    std::set<std::u16string> seen;
    for (int attempt = 0; attempt < kPatternsPerFlavor * 20 && static_cast<int>(corpus.size()) < kPatternsPerFlavor;
         ++attempt) {
      ConversionInput hub_input;
      hub_input.pattern = Utf8ToUtf16(hub.Next());
      hub_input.flags = flag_sets[static_cast<std::size_t>(attempt) % flag_sets.size()];
      hub_input.replacement = hub.groups() > 0 ? std::u16string(u"<$1>") : std::u16string(u"[$0]");
      Conversion carried = ConvertPattern(hub_input, Flavor::kPcre2, from);
      if (!carried.notes.empty()) continue;
      if (!seen.insert(carried.pattern + u"/" + Utf8ToUtf16(carried.flags)).second) continue;
      ConversionInput source{carried.pattern, carried.flags, carried.replacement,
                             carried.replacement_escapes.value_or(false)};
      if (Run(from, source.pattern, source.flags, source.replacement, source.replacement_escapes).error) continue;
      corpus.push_back({std::move(source)});
    }
    for (Flavor to : kFamily) {
      if (to == from) continue;
      int noted = 0;
      int exact = 0;
      std::vector<std::string> inexact;
      for (const Source& source : corpus) {
        const Conversion converted = ConvertPattern(source.input, from, to);
        if (!converted.notes.empty()) {
          ++noted;
          continue;
        }
        const Answer& here = Run(from, source.input.pattern, source.input.flags, source.input.replacement,
                                 source.input.replacement_escapes);
        const Answer& there = Run(to, converted.pattern, converted.flags, converted.replacement,
                                  converted.replacement_escapes.value_or(false));
        if (here == there) {
          ++exact;
        } else {
          inexact.push_back(Show(source.input.pattern, source.input.flags, source.input.replacement) + "  ⇒  " +
                            Show(converted.pattern, converted.flags, converted.replacement) +
                            (there.error ? "  (refused: " + *there.error + ")" : ""));
        }
      }
      std::cout << catalogue::Info(from).id << " → " << catalogue::Info(to).id << ": " << corpus.size()
                << " made, " << noted << " with notes, " << exact << " exact, " << inexact.size()
                << " inexact without a note\n";
      for (std::size_t i = 0; i < inexact.size() && i < 5; ++i) std::cout << "    " << inexact[i] << "\n";
      inexact_total += static_cast<int>(inexact.size());
    }
  }
  EXPECT_EQ(inexact_total, 0) << "conversions without a note that match differently";
}

}  // namespace
}  // namespace qx::convert
