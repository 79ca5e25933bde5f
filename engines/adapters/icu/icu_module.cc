/*
 * Wraps ICU's C++ RegexPattern and RegexMatcher. Compile drops the previous Compiled bundle and
 * stores a new one only on success, so GroupNumber and Find need a compile that succeeded. Find
 * steps the matcher with find(), packs each match's whole and group offsets into the flat offsets_
 * array that Offsets slices, and can also collect each match's replacement expansion. A failure
 * leaves ICU's status in error_ for ErrorName; a pattern error's place, converted by
 * PatternOffset, goes in error_offset_.
 */
#include "engines/adapters/icu/icu_module.h"

#include <unicode/regex.h>
#include <unicode/uclean.h>
#include <unicode/uversion.h>

#include <optional>

namespace qx::adapters::icu {
namespace {

// ICU gives a compile error's place as a line and the code points read on
// it; the page wants one code-unit offset into the whole pattern. Lines end
// where ICU's pattern reader counts them.
std::int64_t PatternOffset(std::u16string_view pattern, const UParseError& where) {
  if (where.line < 1 || where.offset < 0) return -1;
  std::size_t i = 0;
  for (std::int32_t line = 1; line < where.line; ++line) {
    while (i < pattern.size()) {
      const char16_t c = pattern[i++];
      // \n, U+0085 and U+2028 end a line. \r ends one too and swallows a following \n, so \r\n
      // counts as one break.
      if (c == u'\n' || c == 0x85 || c == 0x2028) break;
      if (c == u'\r') {
        if (i < pattern.size() && pattern[i] == u'\n') ++i;
        break;
      }
    }
  }
  for (std::int32_t n = 0; n < where.offset && i < pattern.size(); ++n) {
    i += U16_IS_LEAD(pattern[i]) && i + 1 < pattern.size() && U16_IS_TRAIL(pattern[i + 1]) ? 2 : 1;
  }
  return static_cast<std::int64_t>(i);
}

}  // namespace

// matcher is created from pattern and depends on it; members are destroyed in reverse order, so
// matcher goes first.
struct IcuModule::Compiled {
  std::unique_ptr<::icu::RegexPattern> pattern;
  std::unique_ptr<::icu::RegexMatcher> matcher;
  // The text being searched: the matcher keeps a pointer to it.
  ::icu::UnicodeString subject;
};

std::string LibraryVersion() {
  UVersionInfo version;
  u_getVersion(version);
  char text[U_MAX_VERSION_STRING_LENGTH];
  // The buffer has ICU's maximum version-string length, so the conversion fits.
  u_versionToString(version, text);
  return text;
}

std::optional<std::string> ReadData() {
  UErrorCode status = U_ZERO_ERROR;
  u_init(&status);
  if (U_FAILURE(status)) return std::string(u_errorName(status));
  return std::nullopt;
}

IcuModule::IcuModule() = default;
IcuModule::~IcuModule() = default;

int IcuModule::Compile(std::u16string_view pattern, std::uint32_t flags) {
  // The old pattern is dropped first, so a failed compile leaves none behind.
  compiled_.reset();
  error_offset_ = -1;
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  // A read-only alias of the caller's buffer rather than a copy; false says the buffer is not
  // NUL-terminated.
  const ::icu::UnicodeString source(false, pattern.data(), static_cast<int32_t>(pattern.size()));
  auto compiled = std::make_unique<Compiled>();
  compiled->pattern.reset(::icu::RegexPattern::compile(source, flags, where, status));
  if (U_FAILURE(status)) {
    error_ = status;
    error_offset_ = PatternOffset(pattern, where);
    return -1;
  }
  // The matcher is built once per pattern and reset for each search.
  compiled->matcher.reset(compiled->pattern->matcher(status));
  if (U_FAILURE(status)) {
    error_ = status;
    return -1;
  }
  group_count_ = compiled->matcher->groupCount();
  compiled_ = std::move(compiled);
  return group_count_;
}

int IcuModule::GroupNumber(std::u16string_view name) const {
  UErrorCode status = U_ZERO_ERROR;
  const ::icu::UnicodeString text(false, name.data(), static_cast<int32_t>(name.size()));
  // An unknown name sets a failure status and gives -1.
  const int32_t number = compiled_->pattern->groupNumberFromName(text, status);
  return U_SUCCESS(status) ? number : -1;
}

long IcuModule::Find(std::u16string_view text, long limit, const std::u16string* replacement,
                     std::uint64_t max_length) {
  offsets_.clear();
  replacements_.clear();
  error_offset_ = -1;
  ::icu::RegexMatcher& matcher = *compiled_->matcher;
  ::icu::UnicodeString& subject = compiled_->subject;
  // subject aliases the caller's text, and the matcher points at subject, so the offsets refer
  // directly to the caller's units.
  subject.setTo(false, text.data(), static_cast<int32_t>(text.size()));
  std::optional<::icu::UnicodeString> rewrite;
  if (replacement) rewrite.emplace(false, replacement->data(), static_cast<int32_t>(replacement->size()));
  UErrorCode status = U_ZERO_ERROR;
  matcher.reset(subject);
  // Set on every search, so a SetTimeLimit call takes effect on the next Find.
  matcher.setTimeLimit(time_limit_, status);

  // The length of the fully replaced text: each match adds its expansion and removes the matched
  // span. Example: in a 10-unit text, a 2-unit match replaced by 5 units gives 13.
  std::uint64_t replaced_length = text.size();
  std::int32_t appended_up_to = 0;  // where appendReplacement's copy of the text begins
  ::icu::UnicodeString piece;
  long count = 0;
  // A negative limit means no cap; a limit of 0 finds nothing.
  while (limit < 0 || count < limit) {
    // find returns false both when no match is left and when status fails, for example on a
    // time-out; the failure is caught after the loop.
    if (!matcher.find(status)) break;
    const std::int32_t start = matcher.start(status);
    const std::int32_t end = matcher.end(status);
    offsets_.push_back(start);
    offsets_.push_back(end);
    // Every group's pair is stored, -1 for a group that took no part, so each match takes exactly
    // 2 * (group_count_ + 1) entries.
    for (int group = 1; group <= group_count_; ++group) {
      offsets_.push_back(matcher.start(group, status));
      offsets_.push_back(matcher.end(group, status));
    }
    if (rewrite) {
      // appendReplacement copies the text since the last match, then the
      // expansion; keep only the expansion.
      piece.truncate(0);
      matcher.appendReplacement(piece, *rewrite, status);
      // A bad replacement stops the loop; this match's offsets are already pushed but not counted,
      // and kFailed is returned below.
      if (U_FAILURE(status)) break;
      // skip is the text between the previous match's end and this start, which sits before the
      // expansion. Example: after a match ending at 3, a match starting at 7 gives skip 4.
      const int32_t skip = start - appended_up_to;
      replacements_.emplace_back(reinterpret_cast<const char16_t*>(piece.getBuffer()) + skip,
                                 static_cast<std::size_t>(piece.length() - skip));
      appended_up_to = end;
      replaced_length += replacements_.back().size();
      replaced_length -= static_cast<std::uint64_t>(end - start);
      // This returns before count grows, so the partial results are dropped.
      if (replaced_length > max_length) return kTooLong;
    }
    ++count;
  }
  if (U_FAILURE(status)) {
    error_ = status;
    return kFailed;
  }
  return count;
}

// Match i starts at i * width; with two groups the width is 6, so match 1 occupies
// offsets_[6..12).
std::span<const std::int32_t> IcuModule::Offsets(long i) const {
  const std::size_t width = 2 * static_cast<std::size_t>(group_count_ + 1);
  return std::span<const std::int32_t>(offsets_).subspan(static_cast<std::size_t>(i) * width, width);
}

const char* IcuModule::ErrorName() const { return u_errorName(static_cast<UErrorCode>(error_)); }

}  // namespace qx::adapters::icu
