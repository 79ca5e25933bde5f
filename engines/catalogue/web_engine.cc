/*
 * Names the JavaScript engine behind a user-agent string by searching it for marker substrings,
 * group by group; the first group with a hit wins.
 */
#include "engines/catalogue/web_engine.h"

#include <initializer_list>

namespace qx::catalogue {
namespace {

bool MentionsAny(std::string_view text, std::initializer_list<std::string_view> marks) {
  for (std::string_view mark : marks) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> WebEngineName(std::string_view user_agent) {
  if (MentionsAny(user_agent, {"Firefox/"})) return "SpiderMonkey";
  // Because V8's group is checked before AppleWebKit/, an agent naming both Chrome/ and
  // AppleWebKit/ yields V8.
  if (MentionsAny(user_agent, {"Chrome/", "Chromium/", "Edg/", "Node.js", "Deno/"})) return "V8";
  if (MentionsAny(user_agent, {"AppleWebKit/", "Bun/"})) return "JavaScriptCore";
  return std::nullopt;
}

}  // namespace qx::catalogue
