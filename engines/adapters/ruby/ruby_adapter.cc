/*
 * Runs Ruby's regex engine through a helper process that stays alive between calls. Compile stores
 * the pattern, the Onigmo option bits and Ruby's flag letters, then sends them in a 'C' request.
 * Find checks the process generation first. If the helper was replaced since the last good
 * compile, Find resends the stored pattern, then leaves the search to FindInInterpreter with the
 * stored group count. groups_ and compiled_generation_ change only after an answer has been fully
 * parsed. LoadRubyAdapter hands out an adapter only after its helper has started.
 */
#include "engines/adapters/ruby/ruby_adapter.h"

#include <optional>
#include <utility>

#include "base/utf16.h"
#include "engines/adapters/helper/helper_engine.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/packages/interpreter_find.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::ruby {
namespace {

// The same interpreter runs the helper program and the version query.
constexpr char kRuby[] = "/usr/bin/ruby";
// Used when the helper dies during a call, as it does when Onigmo exhausts its stack.
constexpr char kOutOfStack[] = "Ruby’s regex engine gave up on this pattern (it ran out of stack)";
// Used for any answer that can't be parsed or that names more groups than the pattern could hold.
constexpr char kBadAnswer[] = "The Ruby engine gave an answer it couldn’t have.";

class RubyAdapter final : public EngineAdapter {
 public:
  explicit RubyAdapter(std::vector<std::string> command)
      : process_(std::make_unique<PackageProcess>("Ruby", std::move(command))) {}

  std::optional<Error> Start() { return process_->Start(); }

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view) override {
    // Fields are reset on each compile so that flags from an earlier pattern never carry over.
    source_ = source;
    options_ = 0;
    letters_.clear();
    // Onigmo's bits, and the letters in the order Ruby writes them after a pattern.
    if (flags.find(u'm') != std::u16string_view::npos) options_ |= 4, letters_ += 'm';
    // For flags "gxim", options_ becomes 4|1|2 = 7 and letters_ becomes "mix". The letter g is not
    // read here.
    if (flags.find(u'i') != std::u16string_view::npos) options_ |= 1, letters_ += 'i';
    if (flags.find(u'x') != std::u16string_view::npos) options_ |= 2, letters_ += 'x';
    return CompileKept();
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    // A helper started since the compile holds no pattern.
    if (process_->generation() != compiled_generation_) {
      // Resends the kept source and options to the fresh helper, so the caller never has to
      // compile again itself.
      Result<CompiledGroups> again = CompileKept();
      if (!again.ok()) return again.error();
    }
    // The lambda upper-cases the first letter of search errors, the same way compile errors are
    // shaped.
    return FindInInterpreter(*process_, text, limit, replacement, names, groups_,
                             {kOutOfStack, kBadAnswer,
                              [](std::string_view message) { return UpperFirst(std::string(message)); }});
  }

 private:
  Result<CompiledGroups> CompileKept() {
    // Request layout: the tag 'C', one options byte, then the pattern as Str8. The helper reads
    // the fields in this order.
    PackageRequest request('C');
    request.U8(options_).Str8(source_);
    Result<std::string> bytes = process_->Call(request.bytes());
    // A helper that can't answer is reported with the out-of-stack message.
    if (!bytes.ok()) return HelperStopped(bytes.error(), kOutOfStack);
    PackageAnswer answer(bytes.value());
    // A nonzero status byte means a compile error, followed by Ruby's message.
    if (answer.U8() != 0) {
      const std::string_view message = answer.Str8();
      // The message counts only if the whole answer was read; a truncated one is a bad answer.
      if (answer.failed()) return Error{kBadAnswer};
      // For message "end pattern with unmatched parenthesis", source "(a" and letters "mix", the
      // result is "End pattern with unmatched parenthesis: /(a/mix".
      return Error{UpperFirst(std::string(message)) + ": /" + Utf16ToUtf8(source_) + "/" + letters_};
    }
    CompiledGroups compiled;
    compiled.group_count = answer.U32();
    // Every group opens with a parenthesis: never more groups than characters.
    if (answer.failed() || compiled.group_count > source_.size()) return Error{kBadAnswer};
    // Slot 0 is the whole match, so unnamed groups keep empty names.
    compiled.names.resize(compiled.group_count + 1);
    // Each name is followed by its list of group numbers, because one name may cover several
    // groups. A number past group_count is dropped so it can't write out of range.
    const std::uint32_t name_count = answer.U32();
    for (std::uint32_t n = 0; n < name_count && !answer.failed(); ++n) {
      const std::u16string name = Utf8ToUtf16(answer.Str8());
      const std::uint32_t numbers = answer.U32();
      for (std::uint32_t k = 0; k < numbers && !answer.failed(); ++k) {
        const std::uint32_t number = answer.U32();
        if (number <= compiled.group_count) compiled.names[number] = name;
      }
    }
    if (answer.failed()) return Error{kBadAnswer};
    // Both fields are set only on success. After a failure the old generation stays, so the next
    // Find compiles again.
    groups_ = compiled.group_count;
    compiled_generation_ = process_->generation();
    return compiled;
  }

  std::unique_ptr<PackageProcess> process_;
  std::uint64_t compiled_generation_ = 0;
  std::u16string source_;
  std::uint8_t options_ = 0;
  std::string letters_;
  std::size_t groups_ = 0;
};

}  // namespace

std::vector<std::string> HelperCommand(const std::string& engines_folder) {
  return {kRuby, "--disable-gems", engines_folder + "/ruby/quilvex_ruby.rb"};
}

std::string RubyVersion() {
  // Gives an empty string when ruby can't run or prints nothing.
  const std::optional<std::string> printed = OutputOf({kRuby, "--disable-gems", "-e", "print RUBY_VERSION"});
  return printed.value_or("");
}

Result<std::unique_ptr<EngineAdapter>> LoadRubyAdapter(std::vector<std::string> command) {
  auto adapter = std::make_unique<RubyAdapter>(std::move(command));
  // A helper that fails to start turns into the load error, and the unstarted adapter is
  // discarded.
  if (std::optional<Error> failed = adapter->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::move(adapter));
}

}  // namespace qx::adapters::ruby
