// The PCRE2 engine module: the 16-bit library behind a small call interface.
//
// The adapter (pcre2_adapter.h) never touches the library directly; it calls
// this module, whose calls are those of the engine module every build of the
// PCRE2 engine keeps (compile, match, next, replacement, the name table, …),
// linked in natively instead of loaded as WebAssembly. Strings pass as UTF-16
// code units and every offset is a code-unit offset, so no conversion is
// needed anywhere.
//
//   Pcre2Module module;
//   if (module.Compile(pattern, PCRE2_UTF, 0) != 0) Show(module.ErrorMessage());
//   for (int rc = module.Match(text, 0, PCRE2_NO_UTF_CHECK); rc > 0; ) {
//     Use(module.Ovector());
//     if (!module.Next()) break;
//     rc = module.Match(text, module.NextStart(), module.NextOptions() | PCRE2_NO_UTF_CHECK);
//   }
//
// The module holds one compiled pattern and its match data at a time; each
// Compile replaces them. It is used from one thread.

#ifndef QX_ENGINES_ADAPTERS_PCRE2_PCRE2_MODULE_H_
#define QX_ENGINES_ADAPTERS_PCRE2_PCRE2_MODULE_H_

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 16
#endif
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qx::adapters::pcre2 {

// The library's version as it reports it, such as "10.42 2022-12-11".
[[nodiscard]] std::string LibraryVersion();

// The most heap one match may take, in KiB: past it PCRE2 stops the match
// (PCRE2_ERROR_HEAPLIMIT) before the worker's own memory cap would end it.
inline constexpr std::uint32_t kHeapLimitKiB = 1024 * 1024;

class Pcre2Module {
 public:
  // Called at each callout of a search (PCRE2_AUTO_CALLOUT or (?C)); returns
  // 0 to go on, as pcre2_set_callout's function does. For the step tracer.
  using CalloutHandler = std::function<int(const pcre2_callout_block&)>;

  Pcre2Module();
  ~Pcre2Module();
  Pcre2Module(const Pcre2Module&) = delete;
  Pcre2Module& operator=(const Pcre2Module&) = delete;

  // False when the library could not set up its contexts (out of memory).
  [[nodiscard]] bool ready() const { return match_context_ != nullptr; }

  // Compiles `pattern` with `options`, freeing the previous pattern and match
  // data first; `extra_options` go to a fresh compile context. Returns 0, or
  // PCRE2's error code with ErrorMessage() and ErrorOffset() set. The pattern
  // is also JIT-compiled when the library can; searches use the JIT code
  // where it applies and fall back to the interpreter where it gives up.
  [[nodiscard]] int Compile(std::u16string_view pattern, std::uint32_t options,
                            std::uint32_t extra_options);

  // The message of the last compile error, or of the code last given to
  // DescribeError, as PCRE2 words it (first letter lower case).
  [[nodiscard]] const std::u16string& ErrorMessage() const { return error_message_; }
  void DescribeError(int code);
  // The code-unit offset in the pattern of the last compile error.
  [[nodiscard]] std::size_t ErrorOffset() const { return error_offset_; }

  // About the compiled pattern. REQUIRES: a successful Compile.
  [[nodiscard]] std::uint32_t CaptureCount() const;
  [[nodiscard]] std::uint32_t NameCount() const;
  // In code units: the group number, then the zero-terminated name.
  [[nodiscard]] std::uint32_t NameEntrySize() const;
  [[nodiscard]] const char16_t* NameTable() const;
  [[nodiscard]] bool Utf() const;

  // A match limit for the following searches; 0 restores PCRE2's own.
  void SetMatchLimit(std::uint32_t limit);
  // A callout handler for the following searches; null removes it.
  void SetCalloutHandler(CalloutHandler handler);

  // One search of `subject` from `start`. Returns PCRE2's result: > 0 on a
  // match, PCRE2_ERROR_NOMATCH, or another negative error code. `subject`
  // must stay alive and unchanged until the next Match: Next and Replacement
  // read the last match of it.
  //
  // A search with both PCRE2_NOTEMPTY_ATSTART and PCRE2_ANCHORED (which Next
  // asks for after an empty match) that finds nothing goes on from one
  // character later without them, as pcre2demo's global loop does; with Next
  // this gives PCRE2's own rule for where a global search continues.
  [[nodiscard]] int Match(std::u16string_view subject, std::size_t start, std::uint32_t options);

  // Where a global search goes on after the last match: false when no
  // further search should be made, else NextStart() and NextOptions() say
  // where and how. Handles empty matches and \K matches that end where they
  // started. REQUIRES: the last Match found a match.
  [[nodiscard]] bool Next();
  [[nodiscard]] std::size_t NextStart() const { return next_start_; }
  [[nodiscard]] std::uint32_t NextOptions() const { return next_options_; }

  // Start and end of the whole match, then of each group; PCRE2_UNSET for a
  // group that took no part. REQUIRES: the last Match found a match.
  [[nodiscard]] std::span<const PCRE2_SIZE> Ovector() const;

  // Expands `replacement` for the last match only, with PCRE2's substitution
  // and `options` plus PCRE2_SUBSTITUTE_MATCHED, _REPLACEMENT_ONLY and
  // _OVERFLOW_LENGTH, at the start and with the match options of the last
  // Match. Returns the expansion's length (see Output()) or a negative error
  // code. REQUIRES: the last Match of `subject` found a match.
  [[nodiscard]] long Replacement(std::u16string_view subject, std::u16string_view replacement,
                                 std::uint32_t options);
  [[nodiscard]] std::u16string_view Output() const { return {output_.data(), output_length_}; }

 private:
  int MatchOnce(std::size_t start, std::uint32_t options);
  std::size_t AfterCharacter(std::size_t at) const;
  static int OnCallout(pcre2_callout_block* block, void* data);

  pcre2_match_context* match_context_ = nullptr;
  pcre2_jit_stack* jit_stack_ = nullptr;
  pcre2_code* code_ = nullptr;
  pcre2_match_data* match_data_ = nullptr;
  bool crlf_is_newline_ = false;
  bool jit_ = false;
  CalloutHandler callout_;

  std::u16string error_message_;
  std::size_t error_offset_ = 0;

  std::u16string_view subject_;
  std::size_t last_start_ = 0;
  std::uint32_t last_options_ = 0;
  std::size_t next_start_ = 0;
  std::uint32_t next_options_ = 0;

  std::u16string output_;
  std::size_t output_length_ = 0;
};

}  // namespace qx::adapters::pcre2

#endif  // QX_ENGINES_ADAPTERS_PCRE2_PCRE2_MODULE_H_
