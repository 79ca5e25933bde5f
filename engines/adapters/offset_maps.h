// From an engine's position units to UTF-16 code-unit offsets.
//
// Engines that take UTF-8 (Go, RE2, Rust, Lua, …) answer in byte offsets;
// engines that count code points (Perl, Python, C++ with wide strings) in
// code-point indexes. The page speaks UTF-16 code units. A map is built once
// per text and converts any number of offsets; for the common ASCII text (or
// a text without surrogate pairs) it is the identity and holds no table.
//
// A lone surrogate, which UTF-8 cannot carry, reaches a UTF-8 engine as
// U+FFFD (three bytes, see Utf16ToUtf8); the UTF-8 map counts it so.

#ifndef QX_ENGINES_ADAPTERS_OFFSET_MAPS_H_
#define QX_ENGINES_ADAPTERS_OFFSET_MAPS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::adapters {

// True when `text` holds a surrogate that is not half of a pair: text that is
// not valid UTF-16, which engines must be told to expect.
[[nodiscard]] bool HasLoneSurrogate(std::u16string_view text);

class Utf8OffsetMap {
 public:
  // Maps the UTF-8 encoding of `text` (as Utf16ToUtf8 makes it).
  explicit Utf8OffsetMap(std::u16string_view text);

  // The UTF-16 offset of the character that byte `byte` belongs to; a byte
  // offset at or past the end maps to the text's length.
  [[nodiscard]] std::size_t ToUtf16(std::size_t byte) const;

  // A byte span [start, end) in UTF-16, by the one rule for every engine
  // that works on bytes (RE2, Lua, musl, std::regex without w), whose match
  // may begin or end inside a character: a start inside a character moves
  // back to the character's start and an end inside one on to its end, so a
  // match that takes part of a character is shown over all of it; an empty
  // span stays empty, at the start of the character it lies in. A pair
  // whose start is past its end is returned as the start twice.
  [[nodiscard]] std::pair<std::size_t, std::size_t> ToUtf16Span(std::size_t start, std::size_t end) const;

  [[nodiscard]] bool identity() const { return table_.empty(); }

 private:
  std::size_t utf16_length_;
  // One entry per byte plus one for the end; empty for an ASCII text.
  std::vector<std::uint32_t> table_;
};

class CodePointOffsetMap {
 public:
  explicit CodePointOffsetMap(std::u16string_view text);

  // The UTF-16 offset of code point number `index`; an index at or past the
  // end maps to the text's length. A lone surrogate counts as one code point.
  [[nodiscard]] std::size_t ToUtf16(std::size_t index) const;

  [[nodiscard]] bool identity() const { return table_.empty(); }

 private:
  std::size_t utf16_length_;
  // One entry per code point plus the end; empty without surrogate pairs.
  std::vector<std::uint32_t> table_;
};

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_OFFSET_MAPS_H_
