/*
 * Runs patterns on Lua's own string.find and string.gsub, in one memory-limited Lua state. That
 * state keeps find and gsub in the two lowest stack slots. Find pushes the text and a search
 * pattern: the twin from ReadCaptures when one can be written, otherwise the user's pattern. Walk
 * then calls string.find again and again to collect the matches and place each capture. With a
 * replacement, Expand runs gsub once and cuts each bracketed expansion out of its result, and the
 * two counts must agree. Allocate counts bytes against the limit. A run that fails for memory
 * closes the state, and the next Find opens a fresh one.
 */
#include "engines/adapters/lua/lua_module.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace qx::adapters::lua {
namespace {

// Lua's string library allows this many captures in one pattern.
constexpr int kMaxCaptures = 32;

// The stack slots that live as long as the state: string.find and
// string.gsub. A search adds the text and the pattern above them.
constexpr int kFindSlot = 1;
constexpr int kGsubSlot = 2;
// Walk's find results go above these, from slot 5.
constexpr int kTextSlot = 3;
constexpr int kPatternSlot = 4;

// Bytes that UTF-8 never holds: they bracket each expansion in gsub's
// output, which can then be cut apart again.
constexpr char kOpen = '\xFF';
constexpr char kClose = '\xFE';

// The end of the set that starts with "[" at `at`, as Lua's matcher finds it:
// after a leading "^" the first character always belongs to the set, and "%"
// escapes the next. A set without its "]" runs to the end.
std::size_t SetEnd(std::string_view pattern, std::size_t at) {
  // For "[]x]", j starts at 1, where the "]" is taken as a member; the loop stops at the "]" at 3,
  // so the result is 4. For "[a", j runs off the end and the rest of the pattern is the set.
  std::size_t j = at + 1;
  if (j < pattern.size() && pattern[j] == '^') ++j;
  do {
    if (j >= pattern.size()) return pattern.size();
    // "%" takes the next character with it, so "%]" does not close the set.
    if (pattern[j++] == '%' && j < pattern.size()) ++j;
  } while (j < pattern.size() && pattern[j] != ']');
  return j < pattern.size() ? j + 1 : pattern.size();
}

}  // namespace

std::string LibraryVersion() {
  // LUA_RELEASE is "Lua 5.4.4".
  const std::string_view release = LUA_RELEASE;
  // Keeps what follows the first space of the release string.
  return std::string(release.substr(release.find(' ') + 1));
}

// Walks the pattern once, recording each capture and building the twin in step. Each string
// capture's ")" gets "()" after it, and `next` counts twin captures, so later numbers shift. For
// "(a)(b)%2" the twin is "(a)()(b)()%3", with value_index {1, 3} and end_index {2, 4}.
PatternCaptures ReadCaptures(std::string_view pattern) {
  PatternCaptures out;
  std::string twin;
  int next = 0;
  bool writable = true;
  std::vector<std::size_t> open;
  int last_closed = -1;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '(') {
      // A "(" followed at once by ")" is a position capture. It takes one twin index and needs no
      // end marker.
      const bool position = i + 1 < pattern.size() && pattern[i + 1] == ')';
      out.is_position.push_back(position);
      out.value_index.push_back(++next);
      out.end_index.push_back(0);
      // Read before this capture is pushed onto `open`, so this is its innermost enclosing
      // capture.
      out.enclosing.push_back(open.empty() ? -1 : static_cast<int>(open.back()));
      out.closed_before.push_back(last_closed);
      if (position) {
        twin += "()";
        last_closed = static_cast<int>(out.is_position.size() - 1);
        i += 2;
      } else {
        open.push_back(out.is_position.size() - 1);
        twin += '(';
        ++i;
      }
    } else if (c == ')') {
      twin += ')';
      // An unmatched ")" is copied without a position, so Lua still sees it and reacts as it would
      // to the plain pattern.
      if (!open.empty()) {
        out.end_index[open.back()] = ++next;
        last_closed = static_cast<int>(open.back());
        open.pop_back();
        twin += "()";
      }
      ++i;
    } else if (c == '%' && i + 1 < pattern.size()) {
      const char d = pattern[i + 1];
      if (d == 'b') {
        // %bxy: the two delimiters are plain characters, brackets included.
        const std::size_t end = std::min(pattern.size(), i + 4);
        twin.append(pattern.substr(i, end - i));
        i = end;
      } else if (d == 'f') {
        twin += "%f";
        i += 2;
        // The frontier's set is copied whole, so brackets inside it are not counted as captures.
        if (i < pattern.size() && pattern[i] == '[') {
          const std::size_t end = SetEnd(pattern, i);
          twin.append(pattern.substr(i, end - i));
          i = end;
        }
      } else if (d >= '1' && d <= '9') {
        const std::size_t number = static_cast<std::size_t>(d - '0');
        // A reference to a capture that is still open is one Lua refuses; number - 1 is that
        // capture's index.
        const bool still_open = std::find(open.begin(), open.end(), number - 1) != open.end();
        // A reference Lua refuses must stay refused: in the twin the same
        // number would name another capture. Only the plain pattern can say so.
        if (number > out.value_index.size() || still_open || out.value_index[number - 1] > 9) {
          writable = false;
        } else {
          twin += '%';
          twin += static_cast<char>('0' + out.value_index[number - 1]);
        }
        i += 2;
      } else {
        // Other escapes are copied as pairs, so "%(" and "%)" are not counted as captures.
        twin.append(pattern.substr(i, 2));
        i += 2;
      }
    } else if (c == '[') {
      const std::size_t end = SetEnd(pattern, i);
      twin.append(pattern.substr(i, end - i));
      i = end;
    } else {
      twin += c;
      ++i;
    }
  }
  // `next` counts the twin's captures; more than 32 cannot be held by Lua's matcher.
  if (next > kMaxCaptures) writable = false;
  if (writable) out.twin = std::move(twin);
  return out;
}

// Lua's allocation hook. new_size 0 frees the block; otherwise the block is reallocated. Growth
// that would push `used` past `limit` returns null, which Lua treats as a memory error. Shrinking
// is never refused by the limit, and `used` changes only when realloc succeeds.
void* LuaModule::Allocate(void* data, void* block, std::size_t old_size, std::size_t new_size) {
  auto* allocator = static_cast<Allocator*>(data);
  // For a new block Lua passes the kind of object as old_size.
  const std::size_t old_bytes = block != nullptr ? old_size : 0;
  if (new_size == 0) {
    std::free(block);
    allocator->used -= old_bytes;
    return nullptr;
  }
  if (new_size > old_bytes && allocator->used - old_bytes + new_size > allocator->limit) return nullptr;
  void* grown = std::realloc(block, new_size);
  if (grown != nullptr) allocator->used = allocator->used - old_bytes + new_size;
  return grown;
}

LuaModule::LuaModule(std::size_t memory_limit) {
  allocator_.limit = memory_limit;
  Open();
}

LuaModule::~LuaModule() { Close(); }

void LuaModule::Open() {
  // The state allocates through Allocate with allocator_ as its data; null means even the state
  // could not be made.
  state_ = lua_newstate(&Allocate, &allocator_);
  if (state_ == nullptr) return;
  // Only the string library is loaded, and its table is left on top. find and gsub are copied out
  // and the table removed, which leaves find in slot 1 and gsub in slot 2, matching kFindSlot and
  // kGsubSlot.
  luaL_requiref(state_, LUA_STRLIBNAME, luaopen_string, 0);
  lua_getfield(state_, -1, "find");
  lua_getfield(state_, -2, "gsub");
  lua_remove(state_, -3);
}

void LuaModule::Close() {
  if (state_ != nullptr) lua_close(state_);
  state_ = nullptr;
}

long LuaModule::Failed() {
  std::size_t length = 0;
  // Lua's error value is on top of the stack; when it is not a string, a fixed message is used.
  const char* text = lua_tolstring(state_, -1, &length);
  message_ = text != nullptr ? std::string(text, length) : "unknown error";
  // The stack is cut back to the two functions, so the next search must push the text and pattern
  // again.
  lua_settop(state_, kGsubSlot);
  return -1;
}

int LuaModule::FindOnce(int text_index, std::size_t init, int base) {
  // Drops the previous call's results so they never pile up above the text and pattern.
  lua_settop(state_, base - 1);
  lua_pushvalue(state_, kFindSlot);
  lua_pushvalue(state_, text_index);
  lua_pushvalue(state_, kPatternSlot);
  // Lua's positions are 1-based, so byte 0 is passed as 1.
  lua_pushinteger(state_, static_cast<lua_Integer>(init) + 1);
  // With LUA_MULTRET the results land from `base` up: start, end, then each capture's value.
  const int status = lua_pcall(state_, 3, LUA_MULTRET, 0);
  if (status != LUA_OK) {
    out_of_memory_ = status == LUA_ERRMEM;
    return -1;
  }
  return lua_isnil(state_, base) ? 0 : 1;
}

long LuaModule::Walk(int text_index, std::string_view text, std::string_view pattern,
                     const PatternCaptures& captures, bool global, bool gsub_walk, long limit) {
  // Only gsub treats a leading "^" as an anchor; Find has already escaped it for gmatch.
  const bool anchored = gsub_walk && !pattern.empty() && pattern[0] == '^';
  // With no captures the capture loop never runs, so the twin-or-plain choice does not matter.
  const bool twin = !captures.twin.empty() || captures.is_position.empty();
  const int base = kPatternSlot + 1;
  std::int64_t last_end = -1;
  std::size_t src = 0;
  long count = 0;
  while (src <= text.size() && (limit < 0 || count < limit)) {
    const int found = FindOnce(text_index, src, base);
    if (found < 0) return Failed();
    if (found == 0) break;
    // find returns a 1-based start and an inclusive end, which is the same number as a 0-based
    // exclusive end.
    const auto start = static_cast<std::size_t>(lua_tointeger(state_, base) - 1);
    const auto end = static_cast<std::size_t>(lua_tointeger(state_, base + 1));
    // gmatch and gsub never take an empty match where the last one ended.
    if (global && static_cast<std::int64_t>(end) == last_end) {
      if (anchored) break;
      src = start + 1;
      continue;
    }
    LuaMatch match;
    match.start = start;
    match.end = end;
    for (std::size_t k = 0; k < captures.is_position.size(); ++k) {
      // The twin's first capture value sits at base + 2, after start and end.
      const int value = base + 1 + captures.value_index[k];
      if (twin && captures.is_position[k]) {
        const auto at = static_cast<std::int64_t>(lua_tointeger(state_, value) - 1);
        match.captures.emplace_back(at, at);
      } else if (twin) {
        // The end comes from the position capture after this capture, made 0-based. The start is
        // that end minus the value's byte length. For "one" with end position 4, after is 3 and
        // the span is 0..3.
        const auto after = static_cast<std::int64_t>(lua_tointeger(state_, base + 1 + captures.end_index[k]) - 1);
        match.captures.emplace_back(after - static_cast<std::int64_t>(lua_rawlen(state_, value)), after);
      } else {
        // No twin: the plain pattern's values only. A position is exact;
        // a string is placed where it first occurs in the match, no earlier
        // than the start of the capture around it and the end of the one
        // closed before it.
        const int plain_value = base + 2 + static_cast<int>(k);
        if (lua_type(state_, plain_value) == LUA_TNUMBER) {
          const auto at = static_cast<std::int64_t>(lua_tointeger(state_, plain_value) - 1);
          match.captures.emplace_back(at, at);
          continue;
        }
        std::size_t search_from = start;
        const auto no_earlier_than = [&](int other, bool its_end) {
          if (other < 0 || match.captures[static_cast<std::size_t>(other)].first < 0) return;
          const auto& [other_start, other_end] = match.captures[static_cast<std::size_t>(other)];
          search_from = std::max(search_from, static_cast<std::size_t>(its_end ? other_end : other_start));
        };
        // A capture starts no earlier than its enclosing capture's start, nor before the end of
        // the capture closed just before it. A capture that was not placed sets no bound.
        no_earlier_than(captures.enclosing[k], false);
        no_earlier_than(captures.closed_before[k], true);
        std::size_t length = 0;
        const char* value_text = lua_tolstring(state_, plain_value, &length);
        // The search stops at the match's end, so a value is never placed past the match.
        const std::size_t at =
            value_text == nullptr ? std::string_view::npos
                                  : text.substr(0, end).find(std::string_view(value_text, length), search_from);
        if (at == std::string_view::npos) {
          match.captures.emplace_back(-1, -1);
        } else {
          match.captures.emplace_back(static_cast<std::int64_t>(at), static_cast<std::int64_t>(at + length));
        }
      }
    }
    matches_.push_back(std::move(match));
    ++count;
    // Without `global`, or in an anchored gsub, only the first match is taken.
    if (!global || anchored) break;
    // The next search starts at this match's end; the empty-match rule above keeps it from
    // repeating the same empty match.
    src = end;
    last_end = static_cast<std::int64_t>(end);
  }
  // Leaves only the functions, the text and the pattern.
  lua_settop(state_, kPatternSlot);
  return count;
}

// gsub runs on the user's own pattern, not the twin. The replacement is wrapped between two marker
// bytes, so the result holds each expansion bracketed. A non-global run passes 1 as gsub's limit.
// Expand returns the number of pieces cut out, which Find compares with the walk's count.
long LuaModule::Expand(int text_index, std::string_view pattern, bool global,
                       const std::string& replacement) {
  lua_settop(state_, kPatternSlot);
  lua_pushvalue(state_, kGsubSlot);
  lua_pushvalue(state_, text_index);
  lua_pushlstring(state_, pattern.data(), pattern.size());
  std::string bracketed;
  bracketed.reserve(replacement.size() + 2);
  bracketed += kOpen;
  bracketed += replacement;
  bracketed += kClose;
  lua_pushlstring(state_, bracketed.data(), bracketed.size());
  if (global) lua_pushnil(state_);
  else lua_pushinteger(state_, 1);
  const int status = lua_pcall(state_, 4, 1, 0);
  if (status != LUA_OK) {
    out_of_memory_ = status == LUA_ERRMEM;
    return Failed();
  }
  std::size_t length = 0;
  const char* out = lua_tolstring(state_, -1, &length);
  const std::string_view replaced(out, length);
  // Each piece is the text between an open marker and the close marker after it.
  for (std::size_t at = replaced.find(kOpen); at != std::string_view::npos; at = replaced.find(kOpen, at)) {
    const std::size_t close = replaced.find(kClose, at + 1);
    replacements_.emplace_back(replaced.substr(at + 1, close - at - 1));
    at = close;
  }
  lua_settop(state_, kPatternSlot);
  return static_cast<long>(replacements_.size());
}

long LuaModule::Find(std::string_view text, std::string_view pattern, bool global, long limit,
                     const std::string* replacement) {
  // Results from the last run are dropped before anything can fail.
  matches_.clear();
  replacements_.clear();
  out_of_memory_ = false;
  // A state closed after running out of memory is reopened here.
  if (state_ == nullptr) Open();
  if (state_ == nullptr) {
    message_ = "not enough memory";
    return -1;
  }
  lua_settop(state_, kGsubSlot);
  lua_pushlstring(state_, text.data(), text.size());

  const bool gsub_walk = replacement != nullptr;
  const PatternCaptures captures = ReadCaptures(pattern);
  // In gmatch a leading "^" is a plain character; in find and gsub, an anchor.
  const std::string escape = global && !gsub_walk && !pattern.empty() && pattern[0] == '^' ? "%" : "";
  // In a global search without a replacement, "^a" becomes "%^a". The escape goes in front of the
  // twin too, whose first character is the pattern's own.
  const std::string searched = escape + (captures.twin.empty() ? std::string(pattern) : captures.twin);
  lua_pushlstring(state_, searched.data(), searched.size());

  long count = Walk(kTextSlot, text, searched, captures, global, gsub_walk, limit);
  // The twin's message may name a renumbered capture, so the plain pattern is walked as well. If
  // the plain walk fails too, Failed leaves its message in message_; if it succeeds, the twin's
  // message is put back. No retry is made after running out of memory.
  if (count < 0 && !out_of_memory_ && !captures.twin.empty()) {
    // The twin's message may name a renumbered capture: take the user's
    // pattern's own message when it fails too.
    const std::string twin_message = message_;
    matches_.clear();
    lua_settop(state_, kGsubSlot);
    lua_pushlstring(state_, text.data(), text.size());
    const std::string plain = escape + std::string(pattern);
    lua_pushlstring(state_, plain.data(), plain.size());
    PatternCaptures no_twin = captures;
    no_twin.twin.clear();
    // Either way the run counts as failed, and the retry's matches are cleared below.
    if (Walk(kTextSlot, text, plain, no_twin, global, gsub_walk, limit) >= 0) message_ = twin_message;
    count = -1;
  }
  if (count >= 0 && replacement != nullptr) {
    const long expanded = Expand(kTextSlot, pattern, global, *replacement);
    // If gsub replaced a different number of matches than the walk found, the expansions could not
    // be paired with the spans.
    if (expanded >= 0 && expanded != count) {
      message_ = "string.gsub replaced " + std::to_string(expanded) + " matches where " +
                 std::to_string(count) + " were found";
      count = -1;
    } else if (expanded < 0) {
      count = -1;
    }
  }
  // After running out of memory the state is closed and its results dropped. A run with a
  // replacement answers kOutOfMemory; any other run answers -1 with "not enough memory".
  if (count < 0 && out_of_memory_) {
    Close();
    matches_.clear();
    replacements_.clear();
    if (replacement != nullptr) return kOutOfMemory;
    message_ = "not enough memory";
    return -1;
  }
  if (state_ != nullptr) {
    lua_settop(state_, kGsubSlot);
    // A full collection after each run means the memory held by the text and its captures no
    // longer counts against the limit at the next run.
    lua_gc(state_, LUA_GCCOLLECT);
  }
  // A failed run leaves no partial matches or replacements.
  if (count < 0) {
    matches_.clear();
    replacements_.clear();
  }
  return count;
}

}  // namespace qx::adapters::lua
