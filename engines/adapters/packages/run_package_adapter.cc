/*
 * Adapts a package that answers in JSON. Call builds a binary 'R' request with the pattern, flags,
 * text, replacement, match cap and test strings, sends it through PackageProcess, and
 * ReadPackageAnswer parses the reply into a PackageRun. Run makes one call for a whole run and
 * times it itself. Compile and Find give the same package EngineAdapter's compile-then-find shape,
 * and Compile stores the source and flags that later Find calls reuse. The kept text, its
 * generation and a validity flag, shared by every call, let a run's text be sent once and reused
 * until it changes or the runtime is replaced.
 */
#include "engines/adapters/packages/run_package_adapter.h"

#include <chrono>
#include <limits>
#include <optional>
#include <utility>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/adapters/run_compiled_engine.h"
#include "engines/protocol/replacement_escapes.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters {
namespace {

using json::Value;

// Offsets and counts: whole numbers from 0 up, as the package wrote them.
bool ReadCount(const Value* v, std::size_t* out) {
  // !(d >= 0) rejects NaN and negatives. Past 2^53 a double no longer holds every whole number.
  // The round trip through uint64 rejects fractions: 3.5 becomes 3, which is not equal to 3.5.
  if (v == nullptr || !v->is_number()) return false;
  const double d = v->as_number();
  if (!(d >= 0) || d > 9007199254740992.0 || d != static_cast<double>(static_cast<std::uint64_t>(d))) {
    return false;
  }
  *out = static_cast<std::size_t>(d);
  return true;
}

bool ReadSpan(const Value& v, protocol::Span* span) {
  return v.is_object() && ReadCount(v.Find(u"start"), &span->start) &&
         ReadCount(v.Find(u"end"), &span->end) && span->start <= span->end;
}

// A match needs a groups array, even an empty one. A name is optional, and a name that isn't a
// string is ignored.
bool ReadMatch(Value& v, protocol::MatchSpan* match) {
  if (!v.is_object() || !ReadCount(v.Find(u"start"), &match->start) ||
      !ReadCount(v.Find(u"end"), &match->end)) {
    return false;
  }
  const Value* groups = v.Find(u"groups");
  if (groups == nullptr || !groups->is_array()) return false;
  for (const Value& g : groups->as_array()) {
    protocol::GroupSpan group;
    std::size_t index = 0;
    if (!g.is_object() || !ReadCount(g.Find(u"index"), &index) ||
        !ReadCount(g.Find(u"start"), &group.start) || !ReadCount(g.Find(u"end"), &group.end)) {
      return false;
    }
    group.index = static_cast<std::uint32_t>(index);
    if (const Value* name = g.Find(u"name"); name != nullptr && name->is_string()) {
      group.name = name->as_string();
    }
    match->groups.push_back(std::move(group));
  }
  return true;
}

}  // namespace

Result<PackageRun> ReadPackageAnswer(std::string_view engine, std::string_view text) {
  const Error garbled{"The " + std::string(engine) + " engine gave an answer that couldn’t be read."};
  Result<Value> parsed = json::ParseUtf8(text);
  if (!parsed.ok() || !parsed.value().is_object()) return garbled;
  Value& answer = parsed.value();
  // A tooLong key wins whatever its value and whatever else the answer holds.
  if (const Value* too_long = answer.Find(u"tooLong"); too_long != nullptr) {
    return Error{protocol::TooLongMessage()};
  }
  const Value* ok = answer.Find(u"ok");
  if (ok == nullptr || !ok->is_bool()) return garbled;
  if (!ok->as_bool()) {
    const Value* error = answer.Find(u"error");
    if (error == nullptr || !error->is_string()) return garbled;
    // When ok is false, the package's error string becomes the message as it stands.
    return Error{Utf16ToUtf8(error->as_string())};
  }
  PackageRun out;
  // Members are read in any order. Unknown keys are ignored and absent ones keep their defaults.
  // answer stays non-const so the replaced text can be moved out below.
  for (json::Member& member : answer.as_object()) {
    Value& v = member.value;
    if (member.key == u"matches") {
      if (!v.is_array()) return garbled;
      out.run.matches.reserve(v.as_array().size());
      for (Value& m : v.as_array()) {
        protocol::MatchSpan match;
        if (!ReadMatch(m, &match)) return garbled;
        out.run.matches.push_back(std::move(match));
      }
    } else if (member.key == u"elapsed") {
      if (!v.is_number()) return garbled;
      out.run.elapsed = v.as_number();
    } else if (member.key == u"truncated") {
      if (!v.is_bool()) return garbled;
      out.run.truncated = v.as_bool();
    } else if (member.key == u"replaced") {
      const Value* replaced_text = v.Find(u"text");
      const Value* spans = v.Find(u"spans");
      protocol::ReplacedText replaced;
      if (replaced_text == nullptr || !replaced_text->is_string() || spans == nullptr ||
          !spans->is_array() || !ReadCount(v.Find(u"count"), &replaced.count)) {
        return garbled;
      }
      for (const Value& s : spans->as_array()) {
        protocol::Span span;
        if (!ReadSpan(s, &span)) return garbled;
        replaced.spans.push_back(span);
      }
      // A replaced text can be millions of characters: moved, not copied.
      for (json::Member& field : v.as_object()) {
        if (field.key == u"text") replaced.text = std::move(field.value.as_string());
      }
      out.run.replaced = std::move(replaced);
    } else if (member.key == u"tests") {
      if (!v.is_array()) return garbled;
      std::vector<std::optional<protocol::Span>> outcomes;
      for (const Value& t : v.as_array()) {
        // null marks a test string that didn't match.
        if (t.is_null()) {
          outcomes.emplace_back(std::nullopt);
          continue;
        }
        protocol::Span span;
        if (!ReadSpan(t, &span)) return garbled;
        outcomes.emplace_back(span);
      }
      out.run.tests = std::move(outcomes);
    } else if (member.key == u"groupNames") {
      if (!v.is_array()) return garbled;
      for (const Value& name : v.as_array()) {
        // A name that isn't a string becomes empty, so names[n] still lines up with group n, with
        // names[0] for the whole match.
        out.names.push_back(name.is_string() ? name.as_string() : std::u16string());
      }
    }
  }
  return out;
}

RunPackageAdapter::RunPackageAdapter(std::unique_ptr<PackageProcess> process)
    : process_(std::move(process)) {}

Result<PackageRun> RunPackageAdapter::Call(std::u16string_view source, std::u16string_view flags,
                                           std::u16string_view text, bool keep,
                                           std::optional<std::u16string_view> replacement,
                                           std::int32_t max_matches,
                                           std::span<const std::u16string> tests) {
  PackageRequest request('R');
  request.Str16(source).Str16(flags);
  // The run's text goes once per change and stays with the package.
  const bool same = keep && kept_valid_ && kept_generation_ == process_->generation() &&
                    text == kept_text_;
  // The package's text modes: 0 keep this text, 1 the kept text, 2 this text once.
  if (same) {
    // Mode 1: the package reuses its kept text. Otherwise the text goes with mode 0 when it should
    // be kept, or mode 2 to use it once.
    request.U8(1);
  } else {
    request.U8(keep ? 0 : 2).Str16(text);
  }
  if (replacement) {
    request.U8(1).Str16(*replacement);
  } else {
    request.U8(0);
  }
  request.I32(max_matches).U32(static_cast<std::uint32_t>(tests.size()));
  for (const std::u16string& test : tests) request.Str16(test);
  request.U64(protocol::kReplacedTextLimit);

  Result<std::string> answer = process_->Call(request.bytes());
  if (!answer.ok()) {
    // After a failed call it is unknown what the package kept, so the next kept text is sent in
    // full.
    kept_valid_ = false;
    return answer.error();
  }
  // The kept text is recorded only after a successful call that sent it with mode 0.
  if (keep && !same) {
    kept_text_.assign(text);
    kept_generation_ = process_->generation();
    kept_valid_ = true;
  }
  // The engine's name goes into the garbled-answer message.
  return ReadPackageAnswer(process_->engine(), answer.value());
}

protocol::RunAnswer RunPackageAdapter::Run(const RunInput& input, std::size_t max_matches) {
  std::optional<std::u16string> replacement;
  if (input.replacement) {
    // Unlike Python, these packages receive the template already decoded when replacement_escapes
    // is set.
    replacement = input.replacement_escapes ? protocol::DecodeReplacementEscapes(*input.replacement)
                                            : std::u16string(*input.replacement);
  }
  const std::span<const std::u16string> tests =
      input.tests ? *input.tests : std::span<const std::u16string>();
  const auto started = std::chrono::steady_clock::now();
  Result<PackageRun> answer =
      Call(input.source, input.flags, input.text, /*keep=*/true,
           replacement ? std::optional<std::u16string_view>(*replacement) : std::nullopt,
           static_cast<std::int32_t>(max_matches), tests);
  // Measured right after the call, so the time includes the round trip to the child process.
  const double elapsed = MillisecondsSince(started);
  if (!answer.ok()) return answer.error();
  protocol::RunSuccess run = std::move(answer.value().run);
  // Ours, around the call: the same clock for every engine.
  run.elapsed = elapsed;
  // A run that asked for no tests returns no tests field, even if the package sent one.
  if (!input.tests) run.tests.reset();
  return run;
}

Result<CompiledGroups> RunPackageAdapter::Compile(std::u16string_view source,
                                                  std::u16string_view flags, std::u16string_view) {
  // Compiling sends an empty text, keeps nothing and caps matches at 1. It checks the pattern and
  // gathers the group names from the answer.
  Result<PackageRun> answer = Call(source, flags, u"", /*keep=*/false, std::nullopt, 1, {});
  if (!answer.ok()) return answer.error();
  source_.assign(source);
  flags_.assign(flags);
  CompiledGroups groups;
  groups.names = std::move(answer.value().names);
  // With no names, one empty entry for the whole match keeps group_count at 0. Names ["", "y", ""]
  // give 2.
  if (groups.names.empty()) groups.names.emplace_back();
  groups.group_count = groups.names.size() - 1;
  return groups;
}

Result<FoundMatches> RunPackageAdapter::Find(std::u16string_view text, long limit,
                                             std::optional<std::u16string_view> replacement,
                                             std::span<const std::u16string>) {
  // Drops g from the stored flags and adds it back unless the first match alone is wanted: "gi"
  // with kFirstMatch becomes "i".
  std::u16string flags;
  for (char16_t letter : flags_) {
    if (letter != u'g') flags += letter;
  }
  if (limit != kFirstMatch) flags += u'g';
  // A limit of zero or below, or at or above INT32_MAX, becomes INT32_MAX.
  const std::int32_t max = limit > 0 && limit < std::numeric_limits<std::int32_t>::max()
                               ? static_cast<std::int32_t>(limit)
                               : std::numeric_limits<std::int32_t>::max();
  // keep is false, so Find's texts go once and leave the run's kept text alone.
  Result<PackageRun> answer = Call(source_, flags, text, /*keep=*/false, replacement, max, {});
  if (!answer.ok()) return answer.error();
  FoundMatches found;
  found.matches = std::move(answer.value().run.matches);
  if (replacement && answer.value().run.replaced) {
    const protocol::ReplacedText& replaced = *answer.value().run.replaced;
    // Each span marks one match's replacement inside the replaced text. ReadSpan already ensured
    // start ≤ end, so checking end against the size keeps substr in range.
    for (const protocol::Span& span : replaced.spans) {
      if (span.end > replaced.text.size()) return Error{"The engine gave a replacement outside its text."};
      found.replacements.emplace_back(replaced.text.substr(span.start, span.end - span.start));
    }
  }
  return found;
}

}  // namespace qx::adapters
