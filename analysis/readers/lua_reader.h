// The reader of Lua 5.4 patterns (flavor lua): string.find's syntax, with
// its %-classes, %b balances, %f frontiers, position captures and the lazy -.
//
// Lua finds most faults in a pattern only while matching; this reader names
// them up front, in Lua's own terms, as error nodes in place, and goes on
// reading after each one.
//
//   ParsedPattern parsed = LuaReader(u"(%a+)%s*=%s*(%b())").Read();

#ifndef QX_ANALYSIS_READERS_LUA_READER_H_
#define QX_ANALYSIS_READERS_LUA_READER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/tree/pattern_node.h"

namespace qx::readers {

class LuaReader {
 public:
  // `source` must outlive the reader.
  explicit LuaReader(std::u16string_view source) : src_(source) {}

  // Reads the whole pattern. Never fails; the group list holds every
  // capture, position captures included, in number order. Call once.
  [[nodiscard]] tree::ParsedPattern Read();

 private:
  struct Frame;

  char32_t CodePointAt(std::size_t at, std::uint32_t* units) const;
  tree::PatternNode ReadSet(std::uint32_t start, std::size_t at, std::uint32_t* end);
  tree::PatternNode ReadPercent(bool* single);
  tree::PatternNode ReadItem(bool* single);
  void ReadQuantifier(tree::PatternNode& item);

  std::u16string_view src_;
  std::uint32_t pos_ = 0;
  std::int64_t captures_ = 0;
  // closed_[n - 1]: capture n has been closed (a reference to it is valid).
  std::vector<bool> closed_;
};

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_LUA_READER_H_
