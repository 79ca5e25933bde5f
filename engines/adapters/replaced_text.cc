#include "engines/adapters/replaced_text.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace qx::adapters {

namespace {
constexpr std::size_t kLimit = protocol::kReplacedTextLimit;
}  // namespace

ReplacedTextBuilder::ReplacedTextBuilder(std::u16string_view text) : text_(text) {}

std::optional<Error> ReplacedTextBuilder::Add(std::size_t start, std::size_t end,
                                              std::u16string_view expansion, bool listed) {
  assert(start <= end && end <= text_.size());
  const std::size_t between = start > previous_end_ ? start - previous_end_ : 0;
  std::u16string& out = result_.text;
  // Compared as a subtraction so that no sum can wrap around.
  if (between > kLimit - out.size() || expansion.size() > kLimit - out.size() - between) {
    return Error{protocol::TooLongMessage()};
  }
  if (between > 0) out.append(text_.substr(previous_end_, between));
  if (listed) result_.spans.push_back({out.size(), out.size() + expansion.size()});
  out.append(expansion);
  ++result_.count;
  previous_end_ = std::max(previous_end_, end);
  return std::nullopt;
}

Result<protocol::ReplacedText> ReplacedTextBuilder::Finish() && {
  const std::size_t rest = text_.size() - previous_end_;
  if (rest > kLimit - result_.text.size()) return Error{protocol::TooLongMessage()};
  result_.text.append(text_.substr(previous_end_));
  return std::move(result_);
}

}  // namespace qx::adapters
