// The window's custom schemes: `quilvex` serves the page from the program's
// own resources with the page's security policy, `ipc` carries the command
// bridge, `engine` serves the engine packages read-only.
#ifndef QUILVEX_HOST_WINDOW_SCHEMES_H_
#define QUILVEX_HOST_WINDOW_SCHEMES_H_

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <thread>

#include "host/bridge/bridge.h"

namespace quilvex::host {

// Registers the three schemes on `context`. `router` must outlive the context;
// `engines_folder` is where the `engine` scheme reads from.
void RegisterSchemes(WebKitWebContext* context, const CommandRouter* router, std::string engines_folder);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_WINDOW_SCHEMES_H_
