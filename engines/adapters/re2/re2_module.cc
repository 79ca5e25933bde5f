/*
 * Wraps one compiled RE2 and walks a text the way GlobalReplace does. It keeps the byte offsets of
 * every match and group in one flat array and, with a rewrite, each match's rewritten string.
 * Compile must succeed before Find or Offsets; it replaces the pattern and rebuilds the names list
 * whose size sets the width of each offset row. Each Find clears the previous offsets and
 * replacements, so both describe only the last walk.
 */
#include "engines/adapters/re2/re2_module.h"

#include <re2/re2.h>

#include <cstddef>

#include "base/utf16.h"

namespace qx::adapters::re2 {
namespace {

using ::re2::RE2;
using ::re2::StringPiece;

// RE2's Options have no switch for these two; its parser takes them as flags
// at the head of the pattern instead.
std::string PatternWithFlags(std::string_view pattern, std::uint32_t bits) {
  // The letters are put at the head of the pattern, so bits 2 | 8 give "(?mU)" followed by the
  // pattern. With neither bit set, the pattern comes back as it is.
  std::string flags;
  if (bits & Re2Module::kMultiLine) flags += 'm';
  if (bits & Re2Module::kUngreedy) flags += 'U';
  if (flags.empty()) return std::string(pattern);
  return "(?" + flags + ")" + std::string(pattern);
}

std::unique_ptr<RE2> Build(std::string_view pattern, std::uint32_t bits) {
  RE2::Options options;
  // With logging off, RE2 keeps its errors to itself, and they are read through error() instead.
  options.set_log_errors(false);
  // RE2's option is case_sensitive, so the bit is inverted: with kCaseInsensitive set,
  // case_sensitive is false.
  options.set_case_sensitive((bits & Re2Module::kCaseInsensitive) == 0);
  options.set_dot_nl((bits & Re2Module::kDotNewline) != 0);
  options.set_longest_match((bits & Re2Module::kLongestMatch) != 0);
  return std::make_unique<RE2>(StringPiece(pattern.data(), pattern.size()), options);
}

}  // namespace

// The version string is the macro the build defines.
std::string LibraryVersion() { return QX_RE2_VERSION; }

Re2Module::Re2Module() = default;
Re2Module::~Re2Module() = default;

int Re2Module::Compile(std::string_view pattern, std::uint32_t bits) {
  // Clearing the names first means a failed Compile leaves no names from the previous pattern.
  names_.clear();
  re_ = Build(PatternWithFlags(pattern, bits), bits);
  if (!re_->ok()) {
    // RE2 quotes the pattern in some messages; quote the user's, without
    // the flags put in front of it. Flags never make a valid pattern invalid.
    std::unique_ptr<RE2> plain = Build(pattern, bits);
    // The plain pattern's message is preferred because it quotes only the user's text. For
    // example, "a(" with m gives "missing ): a(" rather than quoting "(?m)a(".
    message_ = plain->ok() ? re_->error() : plain->error();
    re_.reset();
    return -1;
  }
  const int groups = re_->NumberOfCapturingGroups();
  // names_ holds one entry per group even when none is named, because Offsets derives its row
  // width from names_.size().
  names_.assign(static_cast<std::size_t>(groups), std::string());
  for (const auto& [index, name] : re_->CapturingGroupNames()) {
    if (index >= 1 && index <= groups) names_[static_cast<std::size_t>(index) - 1] = name;
  }
  return groups;
}

long Re2Module::Find(std::string_view text, long limit, const std::string* rewrite,
                     std::uint64_t max_bytes) {
  offsets_.clear();
  replacements_.clear();
  // A rewrite that names a group the pattern lacks, such as \2 with one group, is refused here
  // before any matching.
  if (rewrite != nullptr && !re_->CheckRewriteString(*rewrite, &message_)) return kReplacementFailed;

  const int groups = re_->NumberOfCapturingGroups();
  std::vector<StringPiece> vec(static_cast<std::size_t>(groups) + 1);
  const StringPiece whole(text.data(), text.size());
  // The count starts at the text's size, and each match adds its rewrite and removes its own
  // bytes, tracking the length of the replaced text. Adding before subtracting keeps the unsigned
  // value from dropping below zero.
  std::uint64_t replaced_bytes = text.size();
  std::size_t p = 0;
  // Starting at -1 lets an empty match at offset 0 be kept on the first round.
  std::ptrdiff_t last_end = -1;
  long count = 0;
  while (p <= text.size() && (limit < 0 || count < limit)) {
    // Matching the whole text from startpos p, rather than a suffix, lets ^ and \b see the bytes
    // before p.
    if (!re_->Match(whole, p, text.size(), RE2::UNANCHORED, vec.data(), groups + 1)) break;
    const std::size_t start = static_cast<std::size_t>(vec[0].data() - text.data());
    const std::size_t end = start + vec[0].size();
    if (vec[0].empty() && static_cast<std::ptrdiff_t>(start) == last_end) {
      // GlobalReplace never takes an empty match where the last one ended.
      if (p >= text.size()) break;
      std::size_t next = p;
      (void)DecodeUtf8(text, &next);
      p = next;
      continue;
    }
    for (const StringPiece& piece : vec) {
      // A null piece marks a group that took no part, stored as -1, -1.
      if (piece.data() == nullptr) {
        offsets_.push_back(-1);
        offsets_.push_back(-1);
      } else {
        const auto at = static_cast<std::int32_t>(piece.data() - text.data());
        offsets_.push_back(at);
        offsets_.push_back(at + static_cast<std::int32_t>(piece.size()));
      }
    }
    if (rewrite != nullptr) {
      std::string out;
      if (!re_->Rewrite(&out, *rewrite, vec.data(), groups + 1)) {
        message_ = "invalid rewrite pattern";
        return kReplacementFailed;
      }
      replaced_bytes += out.size();
      replaced_bytes -= end - start;
      // The walk stops at once and returns kTooLong, leaving the offsets and rewrites of the
      // earlier matches behind.
      if (replaced_bytes > max_bytes) return kTooLong;
      replacements_.push_back(std::move(out));
    }
    ++count;
    // After an empty match p stays put, and the last_end check on the next round moves it on.
    p = end;
    last_end = static_cast<std::ptrdiff_t>(end);
  }
  return count;
}

std::span<const std::int32_t> Re2Module::Offsets(long i) const {
  // Each row has 2 * (groups + 1) entries, so with two groups the width is 6, and match i starts
  // at i * 6.
  const std::size_t width = 2 * (names_.size() + 1);
  return std::span<const std::int32_t>(offsets_).subspan(static_cast<std::size_t>(i) * width, width);
}

}  // namespace qx::adapters::re2
