// The Lua engine module: Lua 5.4's string library behind the small call
// interface every build of the Lua engine keeps (find, message).
//
// Lua's string functions give capture values, not where captures lie, so the
// module searches with a twin of the pattern that also captures each
// capture's end as a position, "(%a+)" becoming "(%a+)()", with back
// references renumbered; Lua's own matcher still does all the matching.
// Replacements come from string.gsub itself.
//
// Strings are UTF-8 and offsets 0-based byte offsets, end exclusive. The
// module holds one Lua state, limited in memory, rebuilt after Lua runs out
// of memory. A long match cannot be interrupted from inside (a count hook
// does not fire within string.find): only ending the process stops it.

#ifndef QX_ENGINES_ADAPTERS_LUA_LUA_MODULE_H_
#define QX_ENGINES_ADAPTERS_LUA_LUA_MODULE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct lua_State;

namespace qx::adapters::lua {

// The release that runs ("5.4.4").
[[nodiscard]] std::string LibraryVersion();

// What the module knows of a pattern's captures, read the way Lua's matcher
// reads the pattern.
struct PatternCaptures {
  // One entry per capture, in the order of their "(": true for a position
  // capture "()".
  std::vector<bool> is_position;
  // The twin pattern, or empty when no twin can be written (a back
  // reference would need a number above 9, or Lua's 32 captures would not
  // suffice).
  std::string twin;
  // Per capture: its value's index in the twin's captures (from 1), and for
  // a string capture the index of the position capture after it (else 0).
  std::vector<int> value_index;
  std::vector<int> end_index;
  // Per capture, for placing values when there is no twin: the innermost
  // capture open at its "(", and the last capture closed before it (-1 for
  // none). It starts at or after the first's start and the second's end.
  std::vector<int> enclosing;
  std::vector<int> closed_before;
};
[[nodiscard]] PatternCaptures ReadCaptures(std::string_view pattern);

struct LuaMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  // Each capture's start and end; a capture not located is -1 at both ends.
  std::vector<std::pair<std::int64_t, std::int64_t>> captures;
};

class LuaModule {
 public:
  // Lua may use at most this much memory at once.
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{1} << 30;

  // Find's answer when Lua ran out of memory while replacing.
  static constexpr long kOutOfMemory = -2;

  explicit LuaModule(std::size_t memory_limit = kDefaultMemoryLimit);
  ~LuaModule();
  LuaModule(const LuaModule&) = delete;
  LuaModule& operator=(const LuaModule&) = delete;

  // False when no Lua state could be made.
  [[nodiscard]] bool ready() const { return state_ != nullptr; }

  // Searches `text` for `pattern`. Without `global`, string.find's first
  // match; with it, every match as string.gmatch finds them or, with a
  // replacement, as string.gsub does (where a leading "^" anchors), at most
  // `limit` (limit < 0: all). With `replacement`, each match's expansion by
  // string.gsub's rules. Returns the number of matches, kOutOfMemory, or -1
  // with Message() set to Lua's error as Lua words it.
  [[nodiscard]] long Find(std::string_view text, std::string_view pattern, bool global, long limit,
                          const std::string* replacement);

  [[nodiscard]] const std::vector<LuaMatch>& Matches() const { return matches_; }
  [[nodiscard]] const std::vector<std::string>& Replacements() const { return replacements_; }
  // Hands the replacements over (a replaced text can be hundreds of
  // megabytes), leaving none.
  [[nodiscard]] std::vector<std::string> TakeReplacements() { return std::move(replacements_); }
  [[nodiscard]] const std::string& Message() const { return message_; }

 private:
  struct Allocator {
    std::size_t used = 0;
    std::size_t limit = 0;
  };
  static void* Allocate(void* data, void* block, std::size_t old_size, std::size_t new_size);
  void Open();
  void Close();
  // One string.find of the pattern in its stack slot, from byte `init`; -1
  // on a Lua error, 0 for no match, 1 for a match whose values are left on
  // the stack from `base`.
  int FindOnce(int text_index, std::size_t init, int base);
  // `pattern` is the one in the pattern slot, which the walk searches with.
  long Walk(int text_index, std::string_view text, std::string_view pattern, const PatternCaptures& captures,
            bool global, bool gsub_walk, long limit);
  long Expand(int text_index, std::string_view pattern, bool global, const std::string& replacement);
  long Failed();

  Allocator allocator_;
  lua_State* state_ = nullptr;
  std::vector<LuaMatch> matches_;
  std::vector<std::string> replacements_;
  std::string message_;
  bool out_of_memory_ = false;
};

}  // namespace qx::adapters::lua

#endif  // QX_ENGINES_ADAPTERS_LUA_LUA_MODULE_H_
