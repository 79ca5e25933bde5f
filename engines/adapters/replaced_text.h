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
#include <utility>
#include <vector>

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

// The replaced text of an engine that works on UTF-8 bytes (RE2, Lua, musl,
// std::regex without w), put together as that engine does: the text's bytes
// between matches and each expansion's bytes, end to end, then decoded once.
// A match that begins or ends inside a character thus leaves the character
// whole where the engine's own output has it whole (an identity replacement
// of "." on "é" gives "é"), and where the engine's output is not valid UTF-8
// each ill-formed sequence shows as U+FFFD, as everywhere else the page
// shows bytes that aren't text. Expansion spans follow Utf8OffsetMap's rule
// (a span that takes part of a character covers it).
class Utf8ReplacedTextBuilder {
 public:
  // `text` is the searched text in UTF-8, as the engine was given it; it must
  // outlive the builder.
  explicit Utf8ReplacedTextBuilder(std::string_view text);

  // As ReplacedTextBuilder::Add, in bytes. Fails when the bytes pass three
  // times the limit, which no text within the limit can need.
  // REQUIRES: start <= end <= text.size().
  [[nodiscard]] std::optional<Error> Add(std::size_t start, std::size_t end, std::string_view expansion,
                                         bool listed);

  // Appends the rest of the text and decodes; fails with TooLongMessage()
  // when the decoded text passes the limit.
  [[nodiscard]] Result<protocol::ReplacedText> Finish() &&;

 private:
  std::string_view text_;
  std::size_t previous_end_ = 0;
  std::size_t count_ = 0;
  std::string bytes_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // in bytes_
};

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_REPLACED_TEXT_H_
