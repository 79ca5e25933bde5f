// The RE2 engine module: Google's RE2 behind the small call interface every
// build of the RE2 engine keeps (compile, find, names, message).
//
// Strings pass as UTF-8 and every offset is a byte offset; the adapter
// (re2_adapter.h) converts. The module holds one compiled pattern at a time.
//
//   Re2Module module;
//   if (module.Compile(pattern, Re2Module::kCaseInsensitive) < 0) Show(module.Message());
//   long count = module.Find(text, -1, &rewrite, 3 * kLimit);
//   for (long i = 0; i < count; ++i) Use(module.Offsets(i), module.Replacements()[i]);

#ifndef QX_ENGINES_ADAPTERS_RE2_RE2_MODULE_H_
#define QX_ENGINES_ADAPTERS_RE2_RE2_MODULE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace re2 {
class RE2;
}

namespace qx::adapters::re2 {

// The release of the RE2 that runs, as its date ("2022-06-01"). RE2 has no
// version call; the build reads it from the installed library's package.
[[nodiscard]] std::string LibraryVersion();

class Re2Module {
 public:
  // Compile option bits.
  static constexpr std::uint32_t kCaseInsensitive = 1;  // i
  static constexpr std::uint32_t kMultiLine = 2;        // m: (?m)
  static constexpr std::uint32_t kDotNewline = 4;       // s
  static constexpr std::uint32_t kUngreedy = 8;         // U: (?U)
  static constexpr std::uint32_t kLongestMatch = 16;    // l

  // Find's answers besides a match count.
  static constexpr long kTooLong = -2;
  static constexpr long kReplacementFailed = -3;

  Re2Module();
  ~Re2Module();
  Re2Module(const Re2Module&) = delete;
  Re2Module& operator=(const Re2Module&) = delete;

  // Compiles `pattern` with the option bits, replacing the previous pattern.
  // Returns the number of capturing groups, or -1 with Message() set to
  // RE2's error (first letter as RE2 writes it).
  [[nodiscard]] int Compile(std::string_view pattern, std::uint32_t bits);

  // Groups 1 to n: each one's name, empty for an unnamed group.
  // REQUIRES: a successful Compile.
  [[nodiscard]] const std::vector<std::string>& Names() const { return names_; }

  // Walks `text` as RE2::GlobalReplace does (an empty match where the last
  // one ended is skipped, one character on), keeping at most `limit`
  // matches (limit < 0: all). With `rewrite`, each match is also rewritten
  // by RE2's rules (\0 to \9, \\). Returns the number of matches, or
  // kTooLong when the replaced text would pass `max_bytes`, or
  // kReplacementFailed with Message() set when RE2 refuses the rewrite.
  // REQUIRES: a successful Compile.
  [[nodiscard]] long Find(std::string_view text, long limit, const std::string* rewrite,
                          std::uint64_t max_bytes);

  // Match i's byte offsets: start and end of the whole match, then of each
  // group; -1 for a group that took no part. REQUIRES: i < Find's count.
  [[nodiscard]] std::span<const std::int32_t> Offsets(long i) const;
  // One rewritten string per match, after a Find with a rewrite.
  [[nodiscard]] const std::vector<std::string>& Replacements() const { return replacements_; }
  // Hands the rewritten strings over, leaving none.
  [[nodiscard]] std::vector<std::string> TakeReplacements() { return std::move(replacements_); }

  [[nodiscard]] const std::string& Message() const { return message_; }

 private:
  std::unique_ptr<::re2::RE2> re_;
  std::vector<std::string> names_;
  std::string message_;
  std::vector<std::int32_t> offsets_;
  std::vector<std::string> replacements_;
};

}  // namespace qx::adapters::re2

#endif  // QX_ENGINES_ADAPTERS_RE2_RE2_MODULE_H_
