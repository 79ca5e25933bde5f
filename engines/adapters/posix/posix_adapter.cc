/*
 * Adapts musl's POSIX regex, run in a helper process, to the EngineAdapter interface. Compile
 * keeps the pattern as UTF-8, along with the dialect and flags, then CompileKept sends them in a
 * 'C' request; the helper holds the compiled pattern, so Find sends only the text and a limit in
 * an 'F' request. The process generation recorded at compile time lets Find see that the helper
 * was started again and recompile the kept pattern first. Find turns byte offsets into UTF-16
 * spans and, given a replacement, expands a sed template for each match while tracking the length
 * of the replaced text.
 */
#include "engines/adapters/posix/posix_adapter.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/replacement/read_replacement.h"
#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/packages/package_process.h"

namespace qx::adapters::posix {
namespace {

constexpr char kNulMessage[] = "A POSIX pattern is a C string: it can’t hold a NUL character";

// Capitalizes only an ASCII lowercase first letter, e.g. "missing ')'" becomes "Missing ')'"; any
// other text is left as it is.
std::string Sentence(std::string_view message) {
  std::string text(message);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = text[0] - 'a' + 'A';
  return text;
}

// Lowercases ASCII letters only, then looks for the substring, so "Out of memory" and "MEMORY"
// both count.
bool MentionsMemory(std::string_view message) {
  std::string lower(message);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  return lower.find("memory") != std::string::npos;
}

class PosixAdapter final : public EngineAdapter {
 public:
  // Restart builds the process object; LoadPosixAdapter then calls Start and fails the load with
  // its error.
  explicit PosixAdapter(std::string program) : program_(std::move(program)) { Restart(); }

  std::optional<Error> Start() { return process_->Start(); }

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override {
    // Checked before any state is kept, so a refused pattern leaves the previous pattern's state
    // untouched.
    if (source.find(u'\0') != std::u16string_view::npos) return Error{kNulMessage};
    source_ = Utf16ToUtf8(source);
    // Any dialect other than "BRE", including an empty one, compiles as extended.
    extended_ = dialect != u"BRE";
    icase_ = flags.find(u'i') != std::u16string_view::npos;
    newline_ = flags.find(u'm') != std::u16string_view::npos;
    Result<CompiledGroups> compiled = CompileKept();
    // musl says so when it runs short of memory: a fresh helper gets one
    // more try.
    if (!compiled.ok() && MentionsMemory(compiled.error().message)) {
      // Restart replaces the process and resets compiled_generation_ to 0. The retry happens only
      // once, and a second failure is returned as it is.
      Restart();
      compiled = CompileKept();
    }
    return compiled;
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    // A helper started again since the compile has no pattern.
    if (process_->generation() != compiled_generation_) {
      Result<CompiledGroups> again = CompileKept();
      if (!again.ok()) return again.error();
    }
    PackageRequest request('F');
    request.Str8(text).I32(static_cast<std::int32_t>(limit));
    Result<std::string> answer_bytes = process_->Call(request.bytes());
    if (!answer_bytes.ok()) return answer_bytes.error();
    PackageAnswer answer(answer_bytes.value());
    const std::uint32_t count = answer.U32();
    // One start and one end for the whole match and for each group; e.g. 2 groups give 6 ints per
    // match.
    const std::size_t width = 2 * (groups_ + 1);
    // If the answer is shorter than count × width ints, failed() is set and the call fails before
    // any offset is read.
    const std::string_view ints = answer.Ints(static_cast<std::size_t>(count) * width);
    if (answer.failed()) return Error{"The POSIX engine gave an answer it couldn’t have."};

    const Utf8OffsetMap map(text);
    // Builds the i-th int from four bytes, least significant first: bytes 01 00 00 00 give 1, and
    // FF FF FF FF give -1.
    const auto at = [&](std::size_t i) {
      std::uint32_t v = 0;
      for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(ints[4 * i + static_cast<std::size_t>(b)]);
      return static_cast<std::int32_t>(v);
    };
    // sed's template, read once for every match.
    std::vector<replacement::ReplacementToken> tokens;
    if (replacement) {
      // Groups are numbered 1 to groups_ with no names, so the sed reader knows which \1 to \9
      // refer to real groups.
      std::vector<tree::GroupEntry> numbered(groups_);
      for (std::size_t group = 0; group < groups_; ++group) numbered[group].number = static_cast<std::int64_t>(group + 1);
      tokens = replacement::ReadReplacement(*replacement, numbered, /*escapes=*/false, catalogue::Flavor::kPosixEre);
    }
    // Indexed by group number minus one; cleared for each match so that no group from an earlier
    // match carries over.
    std::vector<std::optional<std::u16string_view>> captures(groups_);
    FoundMatches found;
    found.matches.reserve(count);
    // Starts at the text's length, and each expansion adds its length and takes away the matched
    // span; e.g. a 10-unit text with a 2-unit match replaced by 5 units gives 13.
    std::size_t replaced_length = text.size();
    for (std::size_t m = 0; m < count; ++m) {
      const std::size_t base = m * width;
      protocol::MatchSpan match;
      // musl matches wide characters decoded from the bytes, and the walk
      // steps a whole character at a time, so its offsets lie between
      // characters and the expansions can be made in UTF-16; the byte
      // engines' one rule still holds should one ever fall inside.
      std::tie(match.start, match.end) =
          map.ToUtf16Span(static_cast<std::size_t>(at(base)), static_cast<std::size_t>(at(base + 1)));
      for (std::size_t group = 1; group <= groups_; ++group) {
        const std::int32_t start = at(base + 2 * group);
        // A negative start marks a group that took no part; it stays out of match.groups and so
        // stays nullopt in captures.
        if (start < 0) continue;
        const auto [from, to] =
            map.ToUtf16Span(static_cast<std::size_t>(start), static_cast<std::size_t>(at(base + 2 * group + 1)));
        // POSIX groups have no names, so the name is always nullopt.
        match.groups.push_back({static_cast<std::uint32_t>(group), std::nullopt, from, to});
      }
      if (replacement) {
        std::fill(captures.begin(), captures.end(), std::nullopt);
        for (const protocol::GroupSpan& group : match.groups) {
          captures[group.index - 1] = text.substr(group.start, group.end - group.start);
        }
        std::u16string expansion =
            replacement::ExpandSedTemplate(tokens, text.substr(match.start, match.end - match.start), captures);
        replaced_length += expansion.size();
        replaced_length -= match.end - match.start;
        // Checked after each match, so an oversized result fails before every expansion is built.
        if (replaced_length > protocol::kReplacedTextLimit) return Error{protocol::TooLongMessage()};
        found.replacements.push_back(std::move(expansion));
      }
      found.matches.push_back(std::move(match));
    }
    return found;
  }

 private:
  void Restart() {
    process_ = std::make_unique<PackageProcess>("POSIX", std::vector<std::string>{program_});
    compiled_generation_ = 0;
  }

  // The request is 'C', three flag bytes, a 32-bit length and then the raw pattern bytes appended
  // after it. A negative group count is followed by musl's message.
  Result<CompiledGroups> CompileKept() {
    PackageRequest request('C');
    request.U8(extended_).U8(icase_).U8(newline_).U32(static_cast<std::uint32_t>(source_.size()));
    std::string bytes = request.bytes() + source_;
    Result<std::string> answer_bytes = process_->Call(bytes);
    if (!answer_bytes.ok()) return answer_bytes.error();
    PackageAnswer answer(answer_bytes.value());
    const std::int32_t groups = answer.I32();
    if (groups < 0) {
      const std::string_view message = answer.Str8();
      return Error{Sentence(message)};
    }
    if (answer.failed()) return Error{"The POSIX engine gave an answer it couldn’t have."};
    // The group count and the generation are kept only on success, so a failed compile doesn't
    // mark the helper as holding a pattern.
    groups_ = static_cast<std::size_t>(groups);
    compiled_generation_ = process_->generation();
    CompiledGroups compiled;
    compiled.group_count = groups_;
    // One empty name for the whole match plus one for each group.
    compiled.names.resize(groups_ + 1);
    return compiled;
  }

  // Kept so that Restart can build a fresh process.
  std::string program_;
  std::unique_ptr<PackageProcess> process_;
  std::uint64_t compiled_generation_ = 0;
  // The pattern and its three flags are kept so that CompileKept can send them again after a
  // restart.
  std::string source_;
  bool extended_ = true;
  bool icase_ = false;
  bool newline_ = false;
  // Sets the int width of each match in Find and the size of the template's group table.
  std::size_t groups_ = 0;
};

}  // namespace

std::string HelperProgram(const std::string& engines_folder) { return engines_folder + "/quilvex-posix"; }

std::string HelperVersion(const std::string& engines_folder) {
  return adapters::HelperVersion(HelperProgram(engines_folder));
}

// The helper is started at load time, so a missing program fails here instead of at the first
// Compile.
Result<std::unique_ptr<EngineAdapter>> LoadPosixAdapter(const std::string& engines_folder) {
  auto adapter = std::make_unique<PosixAdapter>(HelperProgram(engines_folder));
  if (std::optional<Error> failed = adapter->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::move(adapter));
}

}  // namespace qx::adapters::posix
