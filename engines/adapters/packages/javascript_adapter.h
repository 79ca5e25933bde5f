// The `javascript` flavor outside the page: the page's own run code (bundled
// for node by the page's build, engines/javascript in the engines folder) in
// node's V8, so qvx answers exactly what the page answers in Chromium. One
// node per worker, started on first use; each run is its whole request as
// JSON, answered by its RunResult (runJavaScriptFlavor's, with its limits
// and messages); the text goes only when it changed.

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_JAVASCRIPT_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_JAVASCRIPT_ADAPTER_H_

#include <memory>
#include <string>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::javascript {

inline constexpr const char* kNode = "/usr/bin/node";

// Starts node on the bundled run code and waits until it is ready. Fails with
// "Couldn’t load the JavaScript engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadJavaScriptAdapter(const std::string& engines_folder);

// "node {version}" of the node that runs it ("node 20.20.2"); empty when unknown.
[[nodiscard]] std::string NodeVersion();

}  // namespace qx::adapters::javascript

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_JAVASCRIPT_ADAPTER_H_
