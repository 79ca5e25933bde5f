// Which JavaScript engine runs the `javascript` flavor, told from the
// user-agent string of the page (or of the worker, which computes the same).

#ifndef QX_ENGINES_CATALOGUE_WEB_ENGINE_H_
#define QX_ENGINES_CATALOGUE_WEB_ENGINE_H_

#include <optional>
#include <string_view>

namespace qx::catalogue {

// "SpiderMonkey" when the agent names Firefox/; else "V8" for Chrome/,
// Chromium/, Edg/, Node.js or Deno/; else "JavaScriptCore" for AppleWebKit/ or
// Bun/ (the desktop application's web view is one); else nullopt. Firefox is
// checked first because other agents' strings never name it, while nearly
// every agent names AppleWebKit/.
[[nodiscard]] std::optional<std::string_view> WebEngineName(std::string_view user_agent);

}  // namespace qx::catalogue

#endif  // QX_ENGINES_CATALOGUE_WEB_ENGINE_H_
