// The Lua bridge: Lua's patterns to JavaScript's and back, both regenerated
// from the tree, and Lua's gsub replacements.
//
//   Translation t = TranslateLuaToJavascript(u"%d+", "g");   // t.pattern == u"\\d+"
//   Translation u = TranslateJavascriptToLua(u"a{2,4}", "");  // u.pattern == u"aaa?a?"

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_LUA_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_LUA_H_

#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"

namespace qx::convert::bridge {

// A Lua pattern as JavaScript reads it; the flags keep only g.
[[nodiscard]] Translation TranslateLuaToJavascript(std::u16string_view pattern,
                                                   std::string_view flags);

// A JavaScript pattern under JavaScript's flags, written as a Lua pattern as
// far as Lua can say it; the flags keep only g.
[[nodiscard]] Translation TranslateJavascriptToLua(std::u16string_view pattern,
                                                   std::string_view flags);

// The note on empty matches, for `lua_pattern` on either side, `other`
// naming the flavor on the other side.
void AddLuaChecks(std::u16string_view lua_pattern, std::string_view flags,
                  std::u16string_view other, Notes& notes);

// `pieces` in Lua's gsub syntax.
[[nodiscard]] std::u16string WriteLuaReplacement(const std::vector<TemplatePiece>& pieces,
                                                 Notes& notes);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_LUA_H_
