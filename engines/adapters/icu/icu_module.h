// The ICU engine module: ICU's regex behind the small call interface every
// build of the ICU engine keeps (compile, group number, find, error).
//
// Everything is UTF-16 and every offset a code-unit offset, as in ICU
// itself, so nothing is converted. The module holds one compiled pattern at
// a time; each search may run for ICU's time limit (kDefaultTimeLimit of
// ICU's steps) before it fails with U_REGEX_TIME_OUT.
//
//   IcuModule module;
//   if (module.Compile(pattern, UREGEX_CASE_INSENSITIVE) < 0) Show(module.ErrorName());
//   long count = module.Find(text, -1, nullptr, kLimit);

#ifndef QX_ENGINES_ADAPTERS_ICU_ICU_MODULE_H_
#define QX_ENGINES_ADAPTERS_ICU_ICU_MODULE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx::adapters::icu {

// ICU's version as it reports it ("72.1").
[[nodiscard]] std::string LibraryVersion();

// Makes sure ICU can read its data (linked in as libicudata). Returns
// nothing, or ICU's error name when it can't.
[[nodiscard]] std::optional<std::string> ReadData();

class IcuModule {
 public:
  // ICU's time limit for one search, in its own units (about milliseconds).
  static constexpr std::int32_t kDefaultTimeLimit = 3000;

  // Find's answers besides a match count.
  static constexpr long kTooLong = -2;
  static constexpr long kFailed = -3;

  IcuModule();
  ~IcuModule();
  IcuModule(const IcuModule&) = delete;
  IcuModule& operator=(const IcuModule&) = delete;

  // Compiles `pattern` with ICU's flag bits (UREGEX_*), replacing the
  // previous pattern. Returns the number of capturing groups, or -1 with
  // ErrorName() and ErrorOffset() set.
  [[nodiscard]] int Compile(std::u16string_view pattern, std::uint32_t flags);

  // The number of the group called `name`, or -1 when there is none.
  // REQUIRES: a successful Compile.
  [[nodiscard]] int GroupNumber(std::u16string_view name) const;

  // Searches `text` with find() in a loop, keeping at most `limit` matches
  // (limit < 0: all). With `replacement`, each match is also expanded by
  // ICU's rules ($1, ${name}, \ escapes). Returns the number of matches,
  // kTooLong when the replaced text would pass `max_length` code units, or
  // kFailed with ErrorName() set (a time-out, a stack overflow, a bad
  // replacement). REQUIRES: a successful Compile.
  [[nodiscard]] long Find(std::u16string_view text, long limit, const std::u16string* replacement,
                          std::uint64_t max_length);

  // Match i's offsets: whole match, then each group; -1 for a group that
  // took no part. REQUIRES: i < Find's count.
  [[nodiscard]] std::span<const std::int32_t> Offsets(long i) const;
  [[nodiscard]] const std::vector<std::u16string>& Replacements() const { return replacements_; }

  // ICU's name of the last failure, such as "U_REGEX_MISMATCHED_PAREN".
  [[nodiscard]] const char* ErrorName() const;
  // Where in the pattern the last compile failed, in code units; -1 when
  // ICU did not say or the failure was not a compile's.
  [[nodiscard]] std::int64_t ErrorOffset() const { return error_offset_; }

  // Changes the time limit of the following searches.
  void SetTimeLimit(std::int32_t limit) { time_limit_ = limit; }

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  int error_ = 0;
  std::int64_t error_offset_ = -1;
  std::int32_t time_limit_ = kDefaultTimeLimit;
  int group_count_ = 0;
  std::vector<std::int32_t> offsets_;
  std::vector<std::u16string> replacements_;
};

}  // namespace qx::adapters::icu

#endif  // QX_ENGINES_ADAPTERS_ICU_ICU_MODULE_H_
