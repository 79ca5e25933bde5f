/*
 * Builds replaced texts piece by piece, for engines that work in UTF-16 and for engines that work
 * on UTF-8 bytes. Both builders track previous_end_ to copy the text between matches, and they
 * check each piece against the limit before appending it, so an Add that fails leaves the result
 * as it was. The UTF-8 builder caps its bytes at three times the limit while collecting. Its
 * Finish decodes all the bytes once, converts the recorded byte spans to UTF-16 units in the same
 * pass, and checks the decoded length. Finish is called on an rvalue and moves the result out.
 */
#include "engines/adapters/replaced_text.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "base/utf16.h"

namespace qx::adapters {

namespace {
constexpr std::size_t kLimit = protocol::kReplacedTextLimit;
}  // namespace

ReplacedTextBuilder::ReplacedTextBuilder(std::u16string_view text) : text_(text) {}

std::optional<Error> ReplacedTextBuilder::Add(std::size_t start, std::size_t end,
                                              std::u16string_view expansion, bool listed) {
  assert(start <= end && end <= text_.size());
  // When a match starts before the previous end, nothing is copied between them, so overlapping
  // text is never written twice.
  const std::size_t between = start > previous_end_ ? start - previous_end_ : 0;
  std::u16string& out = result_.text;
  // Compared as a subtraction so that no sum can wrap around.
  if (between > kLimit - out.size() || expansion.size() > kLimit - out.size() - between) {
    return Error{protocol::TooLongMessage()};
  }
  if (between > 0) out.append(text_.substr(previous_end_, between));
  // The span is in output units: with five units already written and an expansion of three, the
  // span is {5, 8}.
  if (listed) result_.spans.push_back({out.size(), out.size() + expansion.size()});
  out.append(expansion);
  ++result_.count;
  // Taking the max keeps previous_end_ from moving back when a match ends before an earlier one
  // did.
  previous_end_ = std::max(previous_end_, end);
  return std::nullopt;
}

Result<protocol::ReplacedText> ReplacedTextBuilder::Finish() && {
  const std::size_t rest = text_.size() - previous_end_;
  if (rest > kLimit - result_.text.size()) return Error{protocol::TooLongMessage()};
  result_.text.append(text_.substr(previous_end_));
  return std::move(result_);
}

Utf8ReplacedTextBuilder::Utf8ReplacedTextBuilder(std::string_view text) : text_(text) {}

std::optional<Error> Utf8ReplacedTextBuilder::Add(std::size_t start, std::size_t end, std::string_view expansion,
                                                  bool listed) {
  assert(start <= end && end <= text_.size());
  constexpr std::size_t kBytes = 3 * kLimit;
  const std::size_t between = start > previous_end_ ? start - previous_end_ : 0;
  // This has the same overflow-free form as the UTF-16 check, measured against the byte ceiling.
  if (between > kBytes - bytes_.size() || expansion.size() > kBytes - bytes_.size() - between) {
    return Error{protocol::TooLongMessage()};
  }
  if (between > 0) bytes_.append(text_.substr(previous_end_, between));
  if (listed) spans_.emplace_back(bytes_.size(), bytes_.size() + expansion.size());
  bytes_.append(expansion);
  ++count_;
  previous_end_ = std::max(previous_end_, end);
  return std::nullopt;
}

Result<protocol::ReplacedText> Utf8ReplacedTextBuilder::Finish() && {
  const std::size_t rest = text_.size() - previous_end_;
  if (rest > 3 * kLimit - bytes_.size()) return Error{protocol::TooLongMessage()};
  bytes_.append(text_.substr(previous_end_));

  // Decoded character by character, so the spans' byte offsets, ascending,
  // are converted on the way.
  protocol::ReplacedText result;
  result.count = count_;
  result.text.reserve(bytes_.size());
  // The spans are sized up front and filled in as decoding passes each recorded byte offset.
  result.spans.resize(spans_.size());
  std::size_t next_span = 0;
  bool at_end = false;  // looking for spans_[next_span]'s end, else its start
  std::size_t pos = 0;
  while (true) {
    const std::size_t from = pos;
    const std::size_t units_before = result.text.size();
    if (pos < bytes_.size()) AppendUtf16(result.text, DecodeUtf8(bytes_, &pos));
    const std::size_t units_after = result.text.size();
    // Offsets in [from, pos) fall in this character (or ill-formed
    // sequence); at the very end, only the end itself.
    const std::size_t last = pos == from ? from + 1 : pos;
    while (next_span < spans_.size()) {
      const auto [start, end] = spans_[next_span];
      const std::size_t offset = at_end ? end : start;
      // Spans are ascending, so the first offset not yet reached ends this round.
      if (offset >= last) break;
      if (!at_end) {
        result.spans[next_span].start = units_before;
        // An empty span takes the start of its character at both ends: {1, 1} inside é gives {0,
        // 0}.
        if (end == start) {
          result.spans[next_span].end = units_before;
          ++next_span;
        } else {
          at_end = true;
        }
      } else {
        // An end on a character boundary maps to the units before that character, and an end
        // inside one covers it: {0, 2} on a four-byte emoji gives {0, 2} in units.
        result.spans[next_span].end = offset == from ? units_before : units_after;
        at_end = false;
        ++next_span;
      }
    }
    // The round that decoded nothing has placed the end offsets, so the loop stops.
    if (pos == from) break;
  }
  // The byte cap does not bound the decoded length, since ASCII text takes one unit per byte, so
  // the limit is checked again here.
  if (result.text.size() > kLimit) return Error{protocol::TooLongMessage()};
  return result;
}

}  // namespace qx::adapters
