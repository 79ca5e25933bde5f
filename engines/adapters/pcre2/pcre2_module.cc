#include "engines/adapters/pcre2/pcre2_module.h"

#include <utility>

#include "base/utf16.h"

namespace qx::adapters::pcre2 {
namespace {

// The JIT's own stack: it starts small and grows to this before a search
// fails with PCRE2_ERROR_JIT_STACKLIMIT, which sends the search to the
// interpreter (whose limits are PCRE2's defaults).
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 16 * 1024 * 1024;

// What pcre2_substitute always gets from this module.
constexpr std::uint32_t kReplacementOptions =
    PCRE2_SUBSTITUTE_MATCHED | PCRE2_SUBSTITUTE_REPLACEMENT_ONLY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;

// Bits a caller passes to Match for the retry after an empty match.
constexpr std::uint32_t kRetryOptions = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;

PCRE2_SPTR Units(std::u16string_view s) { return reinterpret_cast<PCRE2_SPTR>(s.data()); }

}  // namespace

std::string LibraryVersion() {
  PCRE2_UCHAR buffer[64];
  const int length = pcre2_config(PCRE2_CONFIG_VERSION, buffer);
  if (length <= 1) return {};
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length - 1));
}

Pcre2Module::Pcre2Module() {
  match_context_ = pcre2_match_context_create(nullptr);
  pcre2_set_heap_limit(match_context_, kHeapLimitKiB);
  jit_stack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
  if (match_context_ != nullptr && jit_stack_ != nullptr) {
    pcre2_jit_stack_assign(match_context_, nullptr, jit_stack_);
  }
}

Pcre2Module::~Pcre2Module() {
  pcre2_match_data_free(match_data_);
  pcre2_code_free(code_);
  pcre2_jit_stack_free(jit_stack_);
  pcre2_match_context_free(match_context_);
}

int Pcre2Module::Compile(std::u16string_view pattern, std::uint32_t options,
                         std::uint32_t extra_options) {
  pcre2_match_data_free(match_data_);
  match_data_ = nullptr;
  pcre2_code_free(code_);
  code_ = nullptr;
  subject_ = {};

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) {
    DescribeError(PCRE2_ERROR_NOMEMORY);
    error_offset_ = 0;
    return PCRE2_ERROR_NOMEMORY;
  }
  pcre2_set_compile_extra_options(context, extra_options);
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(Units(pattern), pattern.size(), options, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (code_ == nullptr) {
    DescribeError(error);
    error_offset_ = offset;
    return error;
  }
  match_data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  if (match_data_ == nullptr) {
    pcre2_code_free(code_);
    code_ = nullptr;
    DescribeError(PCRE2_ERROR_NOMEMORY);
    error_offset_ = 0;
    return PCRE2_ERROR_NOMEMORY;
  }
  // A pattern the JIT cannot take (or a library without it) still runs,
  // interpreted, so a failure here is no error.
  jit_ = jit_stack_ != nullptr && pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
  std::uint32_t newline = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_NEWLINE, &newline);
  crlf_is_newline_ = newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_CRLF ||
                     newline == PCRE2_NEWLINE_ANYCRLF;
  error_message_.clear();
  error_offset_ = 0;
  return 0;
}

void Pcre2Module::DescribeError(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, 256);
  if (length < 0) {
    error_message_ = u"unknown error " + AsciiToUtf16(std::to_string(code));
    return;
  }
  error_message_.assign(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length));
}

std::uint32_t Pcre2Module::CaptureCount() const {
  std::uint32_t count = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

std::uint32_t Pcre2Module::NameCount() const {
  std::uint32_t count = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_NAMECOUNT, &count);
  return count;
}

std::uint32_t Pcre2Module::NameEntrySize() const {
  std::uint32_t size = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_NAMEENTRYSIZE, &size);
  return size;
}

const char16_t* Pcre2Module::NameTable() const {
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code_, PCRE2_INFO_NAMETABLE, &table);
  return reinterpret_cast<const char16_t*>(table);
}

bool Pcre2Module::Utf() const {
  std::uint32_t options = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_ALLOPTIONS, &options);
  return (options & PCRE2_UTF) != 0;
}

void Pcre2Module::SetMatchLimit(std::uint32_t limit) {
  std::uint32_t standard = 0;
  pcre2_config(PCRE2_CONFIG_MATCHLIMIT, &standard);
  pcre2_set_match_limit(match_context_, limit == 0 ? standard : limit);
}

void Pcre2Module::SetCalloutHandler(CalloutHandler handler) {
  callout_ = std::move(handler);
  pcre2_set_callout(match_context_, callout_ ? &Pcre2Module::OnCallout : nullptr, this);
}

int Pcre2Module::OnCallout(pcre2_callout_block* block, void* data) {
  return static_cast<Pcre2Module*>(data)->callout_(*block);
}

int Pcre2Module::MatchOnce(std::size_t start, std::uint32_t options) {
  last_start_ = start;
  last_options_ = options;
  const int rc = pcre2_match(code_, Units(subject_), subject_.size(), start,
                             options, match_data_, match_context_);
  if (rc != PCRE2_ERROR_JIT_STACKLIMIT || !jit_) return rc;
  // The JIT's stack is bounded more tightly than the interpreter's heap:
  // a deeply nested match the interpreter can finish must not fail here.
  last_options_ = options | PCRE2_NO_JIT;
  return pcre2_match(code_, Units(subject_), subject_.size(), start, last_options_,
                     match_data_, match_context_);
}

std::size_t Pcre2Module::AfterCharacter(std::size_t at) const {
  if (crlf_is_newline_ && at + 1 < subject_.size() && subject_[at] == u'\r' &&
      subject_[at + 1] == u'\n') {
    return at + 2;
  }
  if (IsHighSurrogate(subject_[at]) && at + 1 < subject_.size() && IsLowSurrogate(subject_[at + 1])) {
    return at + 2;
  }
  return at + 1;
}

int Pcre2Module::Match(std::u16string_view subject, std::size_t start, std::uint32_t options) {
  subject_ = subject;
  const int rc = MatchOnce(start, options);
  if (rc != PCRE2_ERROR_NOMATCH || (options & kRetryOptions) != kRetryOptions) return rc;
  // No non-empty match where the last empty one was: move on one character
  // and search as usual from there.
  if (start >= subject_.size()) return rc;
  return MatchOnce(AfterCharacter(start), options & ~kRetryOptions);
}

bool Pcre2Module::Next() {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data_);
  const std::size_t start = ovector[0];
  const std::size_t end = ovector[1];
  next_options_ = 0;
  next_start_ = end;
  if (start == end) {
    if (end >= subject_.size()) return false;
    next_options_ = kRetryOptions;
    return true;
  }
  // With \K in a lookbehind a match can end where its search started; going
  // on from its end would find it again forever.
  const std::size_t started = pcre2_get_startchar(match_data_);
  if (end <= started) {
    if (started >= subject_.size()) return false;
    next_start_ = AfterCharacter(started);
  }
  return true;
}

std::span<const PCRE2_SIZE> Pcre2Module::Ovector() const {
  return {pcre2_get_ovector_pointer(match_data_), 2 * std::size_t{pcre2_get_ovector_count(match_data_)}};
}

long Pcre2Module::Replacement(std::u16string_view subject, std::u16string_view replacement,
                              std::uint32_t options) {
  // A 16-bit "empty" template still needs a valid pointer.
  static const char16_t kEmpty[1] = {0};
  PCRE2_SPTR units = replacement.empty() ? reinterpret_cast<PCRE2_SPTR>(kEmpty) : Units(replacement);
  const std::uint32_t all = options | kReplacementOptions | (last_options_ & ~PCRE2_NO_JIT);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (output_.size() < 64) output_.resize(64);
    PCRE2_SIZE length = output_.size();
    const int rc = pcre2_substitute(code_, Units(subject), subject.size(), last_start_, all,
                                    match_data_, match_context_, units, replacement.size(),
                                    reinterpret_cast<PCRE2_UCHAR*>(output_.data()), &length);
    if (rc >= 0) {
      output_length_ = length;
      return static_cast<long>(length);
    }
    if (rc != PCRE2_ERROR_NOMEMORY) return rc;
    // PCRE2_SUBSTITUTE_OVERFLOW_LENGTH put the needed length (with its
    // terminating zero) in `length`.
    output_.resize(length + 64);
  }
  return PCRE2_ERROR_NOMEMORY;
}

}  // namespace qx::adapters::pcre2
