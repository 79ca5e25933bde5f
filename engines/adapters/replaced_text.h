// Builds a replaced text match by match, refusing to grow past the limit.
//
// Every adapter assembles the replaced text the same way: the text between
// the previous match and this one, then this match's expansion. The length is
// checked before each piece is kept, so an empty-matching pattern with a long
// replacement fails with TooLongMessage() instead of exhausting memory.

#ifndef QX_ENGINES_ADAPTERS_REPLACED_TEXT_H_
#define QX_ENGINES_ADAPTERS_REPLACED_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters {

class ReplacedTextBuilder {
 public:
  // `text` is the searched text; it must outlive the builder.
  explicit ReplacedTextBuilder(std::u16string_view text);

  // Adds the replacement of the match [start, end): the text from the
  // previous match's end up to `start` (none when `start` lies before that
  // end, as after a \K match that begins inside the previous one), then
  // `expansion`, whose span is recorded when `listed`. On failure (the
  // result would be too long) nothing is added and the Error holds
  // TooLongMessage(). REQUIRES: start <= end <= text.size().
  [[nodiscard]] std::optional<Error> Add(std::size_t start, std::size_t end,
                                         std::u16string_view expansion, bool listed);

  // Appends the rest of the text after the last match and hands over the
  // result; fails like Add when that rest makes it too long.
  [[nodiscard]] Result<protocol::ReplacedText> Finish() &&;

 private:
  std::u16string_view text_;
  std::size_t previous_end_ = 0;
  protocol::ReplacedText result_;
};

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_REPLACED_TEXT_H_
