/*
 * Implements the Perl adapter around a helper process. Compile keeps the pattern and its flag
 * letters, and CompileKept sends them to the helper. It reads back the group count and takes group
 * names from the analysis core's own parse of the pattern. Find compiles again whenever the
 * helper's generation has changed since the last good compile, then passes the search to
 * FindInInterpreter with this file's error texts. CleanMessage turns Perl's raw diagnostics into
 * user text. LoadPerlAdapter returns an adapter only once its helper has started.
 */
#include "engines/adapters/perl/perl_adapter.h"

#include <optional>
#include <regex>
#include <utility>

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"
#include "engines/adapters/helper/helper_engine.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/packages/interpreter_find.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/catalogue/catalogue.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::perl {
namespace {

constexpr char kPerl[] = "/usr/bin/perl";
constexpr char kOutOfStack[] = "Perl gave up on this pattern (it ran out of stack)";
constexpr char kBadAnswer[] = "The Perl engine gave an answer it couldn’t have.";

// Strips spaces, line feeds, tabs and carriage returns from both ends: trailing ones are popped
// first, then the leading run is skipped.
std::string Trim(std::string s) {
  const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  std::size_t from = 0;
  while (from < s.size() && space(s[from])) ++from;
  return s.substr(from);
}

class PerlAdapter final : public EngineAdapter {
 public:
  explicit PerlAdapter(std::vector<std::string> command)
      : process_(std::make_unique<PackageProcess>("Perl", std::move(command))) {}

  std::optional<Error> Start() { return process_->Start(); }

  // Only the letters i, m, s, x and n are kept, in their given order and with any repeats, so
  // flags "gix" become "ix". The third argument is not read.
  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view) override {
    source_ = source;
    letters_.clear();
    for (char16_t letter : flags) {
      if (std::u16string_view(u"imsxn").find(letter) != std::u16string_view::npos) letters_ += letter;
    }
    return CompileKept();
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    // A helper started since the compile holds no pattern.
    if (process_->generation() != compiled_generation_) {
      Result<CompiledGroups> again = CompileKept();
      if (!again.ok()) return again.error();
    }
    // An empty cleaned message is shown as the out-of-stack text, and any other message gets its
    // first letter upper-cased.
    return FindInInterpreter(*process_, text, limit, replacement, names, groups_,
                             {kOutOfStack, kBadAnswer, [](std::string_view message) {
                               const std::string cleaned = CleanMessage(message);
                               return cleaned.empty() ? std::string(kOutOfStack) : UpperFirst(cleaned);
                             }});
  }

  // Perl's own escapes are part of the double-quoted string it reads.
  bool ReadsReplacementEscapes() const override { return true; }

 private:
  // The request is 'C' followed by the letters, then the source. A nonzero first byte in the
  // answer means Perl refused the pattern and a message follows. groups_ and compiled_generation_
  // change only when the compile succeeds.
  Result<CompiledGroups> CompileKept() {
    PackageRequest request('C');
    request.Str8(letters_).Str8(source_);
    Result<std::string> bytes = process_->Call(request.bytes());
    if (!bytes.ok()) return HelperStopped(bytes.error(), kOutOfStack);
    PackageAnswer answer(bytes.value());
    if (answer.U8() != 0) {
      const std::string_view message = answer.Str8();
      // The failed() check comes after reading the message: a truncated answer is reported as
      // kBadAnswer, not as a partial message.
      if (answer.failed()) return Error{kBadAnswer};
      return Error{UpperFirst(CleanMessage(message))};
    }
    CompiledGroups compiled;
    compiled.group_count = answer.U32();
    // Every group opens with a parenthesis: never more groups than characters.
    if (answer.failed() || compiled.group_count > source_.size()) return Error{kBadAnswer};
    // Slots are indexed by group number, so slot 0, the whole match, stays unnamed.
    compiled.names.resize(compiled.group_count + 1);
    // Perl has no call that lists a pattern's names with their numbers; the
    // Perl reader of the analysis core numbers groups as Perl does (branch
    // resets, n). The names only label groups: $+{name} is Perl's own.
    const tree::ParsedPattern parsed = tree::ParsePattern(catalogue::Flavor::kPerl, source_, letters_);
    for (const tree::GroupEntry& group : parsed.groups) {
      // Numbers outside 1..group_count are skipped. When several names share a number, as in a
      // branch reset, the first one in parse order is kept.
      if (group.name && group.number > 0 && static_cast<std::size_t>(group.number) <= compiled.group_count &&
          compiled.names[static_cast<std::size_t>(group.number)].empty()) {
        compiled.names[static_cast<std::size_t>(group.number)] = *group.name;
      }
    }
    groups_ = compiled.group_count;
    compiled_generation_ = process_->generation();
    return compiled;
  }

  std::unique_ptr<PackageProcess> process_;
  std::uint64_t compiled_generation_ = 0;
  std::u16string source_;
  std::u16string letters_;
  std::size_t groups_ = 0;
};

}  // namespace

std::string CleanMessage(std::string_view message) {
  static const std::regex kExecution(R"(^Execution of \(eval \d+\))");
  static const std::regex kSyntax(R"(^syntax error at \(eval \d+\))");
  static const std::regex kEnding(R"( at \(eval \d+\) line \d+(?:, within string|, at end of line|, at EOF)?\.?$)");
  static const std::regex kNear(R"~( at \(eval \d+\) line \d+, near ")~");
  std::vector<std::string> lines;
  std::size_t from = 0;
  // The `<=` also handles the text after the last line feed, or a message with none. An empty
  // message yields one empty line, which is dropped.
  while (from <= message.size()) {
    std::size_t end = message.find('\n', from);
    if (end == std::string_view::npos) end = message.size();
    std::string line(message.substr(from, end - from));
    if (!line.empty() && !std::regex_search(line, kExecution)) lines.push_back(std::move(line));
    from = end + 1;
  }
  std::vector<std::string> other;
  for (const std::string& line : lines) {
    if (!std::regex_search(line, kSyntax)) other.push_back(line);
  }
  // "syntax error at (eval n)" lines are dropped only when another line remains. A message holding
  // nothing but such a line, as in the test's third case, keeps it.
  if (!other.empty()) lines = std::move(other);
  std::string joined;
  for (std::string& line : lines) {
    line = std::regex_replace(line, kEnding, "");
    line = std::regex_replace(line, kNear, " near \"");
    std::string kept;
    // U+0001 bytes are removed, so "near \"s\x01a\"" reads "near \"sa\"".
    for (char c : line) {
      if (c != '\x01') kept += c;
    }
    if (!joined.empty()) joined += '\n';
    joined += kept;
  }
  return Trim(std::move(joined));
}

std::vector<std::string> HelperCommand(const std::string& engines_folder) {
  return {kPerl, engines_folder + "/perl/quilvex_perl.pl"};
}

std::string PerlVersion() {
  // '%vd' prints $^V as dot-joined numbers. A perl that can't run gives an empty string.
  const std::optional<std::string> printed = OutputOf({kPerl, "-e", "printf '%vd', $^V"});
  return printed.value_or("");
}

Result<std::unique_ptr<EngineAdapter>> LoadPerlAdapter(std::vector<std::string> command) {
  auto adapter = std::make_unique<PerlAdapter>(std::move(command));
  // The helper's start error becomes the load failure, and no adapter is returned.
  if (std::optional<Error> failed = adapter->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::move(adapter));
}

}  // namespace qx::adapters::perl
