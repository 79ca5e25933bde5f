// The window's menu bar, built from the description the page sends. The page
// owns the menus; the host draws them and reports which item was chosen.
#ifndef QUILVEX_HOST_WINDOW_MENU_BAR_H_
#define QUILVEX_HOST_WINDOW_MENU_BAR_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quilvex::host {

// Turns an accelerator in the page's notation ("CmdOrCtrl+N", "Shift+CmdOrCtrl+G",
// "Alt+CmdOrCtrl+O", "CmdOrCtrl+Comma", "F11") into GTK's ("<Control>n", …).
// Returns an empty string for one GTK cannot take.
[[nodiscard]] std::string GtkAccelerator(std::string_view shell_accelerator);

// Replaces the menu bar at the top of `box` with the one `menus` describes:
//   [{"label": "File", "items": [ITEM…]}…]
// where an ITEM is {"type": "separator"}, {"type": "native", "action":
// "cut"|"copy"|"paste"|"select_all"}, {"type": "submenu", "label", "items"},
// or {"type": "item", "id", "label", "accelerator"?, "enabled"?}.
// Choosing an item calls `chosen` with its id. Returns an error message for a
// malformed description (the old bar stays), or an empty string.
[[nodiscard]] std::string SetMenuBar(GtkWindow* window, GtkBox* box, WebKitWebView* view,
                                     const qx::json::Value& menus,
                                     std::function<void(const std::string& id)> chosen);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_WINDOW_MENU_BAR_H_
