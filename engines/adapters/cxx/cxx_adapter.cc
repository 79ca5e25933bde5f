/*
 * Runs libc++'s std::regex in a separate helper process through a small byte protocol. A 'C'
 * request compiles a pattern; an 'F' request finds matches and, when asked, expands a replacement
 * for each one; PackageAnswer reads the replies. Compile stores the pattern, grammar and flags so
 * that CompileKept can send them again whenever the helper's generation differs from the one that
 * compiled, as it does after a crash. Find converts the helper's offsets, which are UTF-8 bytes
 * or, with w, code points, into UTF-16 through an offset map. When the helper dies during a call,
 * Crashed turns its message into a sentence for the user.
 */
#include "engines/adapters/cxx/cxx_adapter.h"

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::cxx {
namespace {

constexpr char kOutOfStack[] = "The match ran out of stack: std::regex recurses as it goes along the text";
constexpr char kFailed[] = "std::regex failed";
constexpr char kBadAnswer[] = "The C++ engine gave an answer it couldn’t have.";

// The order matters: a grammar's place in this array is the byte CompileKept sends.
constexpr std::u16string_view kGrammars[] = {u"ECMAScript", u"basic", u"extended", u"awk", u"grep", u"egrep"};

// Entry k − 1 holds the sentence for error code k, for k from 1 to 13.
constexpr const char* kCodeMessages[] = {
    "An invalid collating element name",
    "An invalid character class name, as in [[:foo:]]",
    "An invalid escape, or a backslash at the end",
    "An invalid backreference: there is no such group",
    "Mismatched [ and ]",
    "Mismatched ( and )",
    "Mismatched { and }",
    "An invalid range in {…}, as {3,2}",
    "An invalid range in a class, as [b-a]",
    "Not enough memory for the pattern",
    "One of * ? + { with nothing before it to repeat",
    "The match is too complex for std::regex",
    "Not enough memory to finish the match (too much backtracking)",
};

// The helper died during a call: a stack overflow shows as a segmentation
// fault (or a bus error, on a guard page), which is libc++ recursing.
Error Crashed(const Error& stopped) {
  // A helper killed by a signal leaves the signal's name in the stopped call's message. A message
  // starting with "Couldn’t load" is a failed start and passes through unchanged; anything else
  // becomes the generic failure.
  const std::string& how = stopped.message;
  if (how.find("Segmentation fault") != std::string::npos || how.find("Bus error") != std::string::npos) {
    return Error{kOutOfStack};
  }
  if (how.rfind("Couldn’t load", 0) == 0) return stopped;
  return Error{kFailed};
}

class CxxAdapter final : public EngineAdapter {
 public:
  explicit CxxAdapter(std::string program)
      : process_(std::make_unique<PackageProcess>("C++", std::vector<std::string>{std::move(program)})) {}

  // Gives the start failure, or nothing when the helper is running.
  std::optional<Error> Start() { return process_->Start(); }

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override {
    // Kept so that CompileKept can compile again in a restarted helper. The flags are found
    // anywhere in the string, and an unknown dialect means grammar 0, ECMAScript.
    source_ = source;
    grammar_ = GrammarIndex(dialect);
    icase_ = flags.find(u'i') != std::u16string_view::npos;
    multiline_ = flags.find(u'm') != std::u16string_view::npos;
    wide_ = flags.find(u'w') != std::u16string_view::npos;
    return CompileKept();
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    // A helper started since the compile holds no pattern.
    if (process_->generation() != compiled_generation_) {
      // Recompiling here also refreshes groups_, which sets the width of the rows read below; a
      // compile error ends the find.
      Result<CompiledGroups> again = CompileKept();
      if (!again.ok()) return again.error();
    }
    PackageRequest request('F');
    // The fields, in order: the text, the match limit, whether a replacement follows, the
    // replacement (empty when there is none), and a byte cap on the replaced text. UTF-8 needs at
    // most three bytes for any single UTF-16 unit, hence three times the unit limit.
    request.Str8(text)
        .I32(static_cast<std::int32_t>(limit))
        .U8(replacement.has_value())
        .Str8(replacement.value_or(u""))
        .U64(3 * std::uint64_t{protocol::kReplacedTextLimit});
    Result<std::string> bytes = process_->Call(request.bytes());
    if (!bytes.ok()) return Crashed(bytes.error());
    PackageAnswer answer(bytes.value());
    // A non-negative count is the number of matches. −2 means the replaced text went over the cap,
    // and −3 means a std::regex error code follows; any other negative value is rejected as a bad
    // answer below.
    const std::int32_t count = answer.I32();
    if (count == -2) return Error{protocol::TooLongMessage()};
    if (count == -3) {
      const std::int32_t code = answer.I32();
      return Error{ErrorCodeMessage(code)};
    }
    // Each match is a row holding start and end for the whole match and then for each group. With
    // 2 groups a row is 6 ints, and group 2 of match m is at m × 6 + 4 and m × 6 + 5.
    const std::size_t width = 2 * (groups_ + 1);
    // A negative count reads no ints, so the rejection below isn't preceded by a read sized from a
    // bogus count.
    const std::string_view ints = answer.Ints(static_cast<std::size_t>(count < 0 ? 0 : count) * width);
    if (count < 0 || answer.failed()) return Error{kBadAnswer};
    // Builds int i of the block from four bytes, least significant first, then reads it as signed,
    // so a group that took no part shows as −1.
    const auto at = [&](std::size_t i) {
      std::uint32_t v = 0;
      for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(ints[4 * i + static_cast<std::size_t>(b)]);
      return static_cast<std::int32_t>(v);
    };
    std::optional<Utf8OffsetMap> bytes_map;
    std::optional<CodePointOffsetMap> characters_map;
    // Only the map for the helper's units is built: code points with w, UTF-8 bytes otherwise.
    if (wide_) characters_map.emplace(text);
    else bytes_map.emplace(text);
    const auto to_utf16 = [&](std::int32_t start, std::int32_t end) -> std::pair<std::size_t, std::size_t> {
      const auto from = static_cast<std::size_t>(start), to = static_cast<std::size_t>(end);
      if (wide_) return {characters_map->ToUtf16(from), characters_map->ToUtf16(to)};
      return bytes_map->ToUtf16Span(from, to);
    };

    FoundMatches found;
    found.matches.reserve(static_cast<std::size_t>(count));
    for (std::size_t m = 0; m < static_cast<std::size_t>(count); ++m) {
      const std::size_t base = m * width;
      protocol::MatchSpan match;
      std::tie(match.start, match.end) = to_utf16(at(base), at(base + 1));
      for (std::size_t group = 1; group <= groups_; ++group) {
        // A negative start marks a group that took no part in the match; such a group is left out
        // of groups rather than given a span.
        if (at(base + 2 * group) < 0) continue;
        const auto [start, end] = to_utf16(at(base + 2 * group), at(base + 2 * group + 1));
        match.groups.push_back({static_cast<std::uint32_t>(group), std::nullopt, start, end});
      }
      found.matches.push_back(std::move(match));
      // Without w, libc++ works on bytes: the replaced text is put together
      // in bytes (see FoundMatches).
      if (replacement && !wide_) {
        found.utf8_spans.emplace_back(static_cast<std::size_t>(at(base)), static_cast<std::size_t>(at(base + 1)));
      }
    }
    if (replacement) {
      // After all the match rows, the answer holds one expansion per match, in match order.
      for (std::int32_t m = 0; m < count; ++m) {
        const std::string_view expansion = answer.Str8();
        // With w, each expansion is converted to UTF-16 now; otherwise its bytes are kept,
        // matching the byte spans in utf8_spans.
        if (wide_) found.replacements.push_back(Utf8ToUtf16(expansion));
        else found.utf8_replacements.emplace_back(expansion);
      }
      // Checked once, after all the expansions have been read.
      if (answer.failed()) return Error{kBadAnswer};
    }
    return found;
  }

 private:
  Result<CompiledGroups> CompileKept() {
    PackageRequest request('C');
    // The grammar index, the three flag bytes and then the pattern: the same fields every time the
    // pattern is compiled again.
    request.U8(static_cast<std::uint8_t>(grammar_)).U8(icase_).U8(multiline_).U8(wide_).Str8(source_);
    Result<std::string> bytes = process_->Call(request.bytes());
    if (!bytes.ok()) return Crashed(bytes.error());
    PackageAnswer answer(bytes.value());
    // A non-negative value is the pattern's group count; a negative one is followed by an error
    // code and libc++'s own text.
    const std::int32_t groups = answer.I32();
    if (groups < 0) {
      const std::int32_t code = answer.I32();
      const std::string_view what = answer.Str8();
      if (code >= 1 && code <= 13) return Error{ErrorCodeMessage(code)};
      // libc++'s own codes past the standard's thirteen (an empty POSIX
      // pattern, …) say more in their text than "std::regex failed".
      if (what.empty()) return Error{kFailed};
      std::string message(what);
      // The first letter is capitalised so the text reads as a sentence, turning "an empty regex…"
      // into "An empty regex…". `what` is non-empty here, so message[0] exists.
      if (message[0] >= 'a' && message[0] <= 'z') message[0] = message[0] - 'a' + 'A';
      return Error{message};
    }
    if (answer.failed()) return Error{kBadAnswer};
    // Only a successful compile updates groups_ and the generation, so after a failed recompile
    // the next Find tries again.
    groups_ = static_cast<std::size_t>(groups);
    compiled_generation_ = process_->generation();
    CompiledGroups compiled;
    compiled.group_count = groups_;
    // One name slot for the whole match and one per group, all left empty.
    compiled.names.resize(groups_ + 1);
    return compiled;
  }

  std::unique_ptr<PackageProcess> process_;
  // The helper generation in which the pattern last compiled successfully.
  std::uint64_t compiled_generation_ = 0;
  std::u16string source_;
  int grammar_ = 0;
  bool icase_ = false, multiline_ = false, wide_ = false;
  // The compiled pattern's group count, which fixes the row width of Find's answers.
  std::size_t groups_ = 0;
};

}  // namespace

int GrammarIndex(std::u16string_view dialect) {
  // "awk" gives 3; an empty or unknown dialect gives 0.
  for (std::size_t i = 0; i < std::size(kGrammars); ++i) {
    if (kGrammars[i] == dialect) return static_cast<int>(i);
  }
  return 0;
}

std::string ErrorCodeMessage(int code) {
  // Code 6 gives the sixth sentence, "Mismatched ( and )"; 0, a negative code or one above 13
  // gives the generic failure.
  if (code >= 1 && code <= 13) return kCodeMessages[code - 1];
  return kFailed;
}

std::string HelperProgram(const std::string& engines_folder) { return engines_folder + "/quilvex-cxx"; }

std::string HelperVersion(const std::string& engines_folder) {
  return adapters::HelperVersion(HelperProgram(engines_folder));
}

Result<std::unique_ptr<EngineAdapter>> LoadCxxAdapter(const std::string& engines_folder) {
  auto adapter = std::make_unique<CxxAdapter>(HelperProgram(engines_folder));
  // A helper that won't start makes the load fail with the start's error.
  if (std::optional<Error> failed = adapter->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::move(adapter));
}

}  // namespace qx::adapters::cxx
