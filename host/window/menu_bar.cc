/*
 * Builds a GTK menu bar and its keyboard accelerators from a JSON description sent by the page,
 * and converts the page's accelerator notation into GTK's. SetMenuBar first builds the complete
 * new bar through FillMenu, which recurses into submenus and stops at the first malformed item.
 * Only after the whole build succeeds does it destroy the old bar and swap the accelerator group,
 * finding both through object data on the box and the window. Native items run WebKit editing
 * commands on the view, and ordinary items pass their id to one shared callback.
 */
#include "host/window/menu_bar.h"

#include <memory>
#include <vector>

#include "base/utf16.h"

namespace quilvex::host {
namespace {

// Top-level menus fill depth 1, so up to three levels of submenus are allowed below them; a fourth
// is refused.
constexpr int kMaxMenuDepth = 4;

// Lowers ASCII letters only and leaves other bytes unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
  return out;
}

// A missing or non-string field gives "", so an item without a label shows an empty label.
std::string StringField(const qx::json::Value& item, std::u16string_view key) {
  const qx::json::Value* value = item.Find(key);
  return value != nullptr && value->is_string() ? qx::Utf16ToUtf8(value->as_string()) : std::string();
}

// One context is shared by the whole bar. The callback is held through a shared_ptr, so every item
// keeps it alive after SetMenuBar returns.
struct BuildContext {
  GtkAccelGroup* accelerators;
  WebKitWebView* view;
  std::shared_ptr<std::function<void(const std::string&)>> chosen;
};

// Returns null for any action other than these four, and FillMenu turns that into an error.
const char* EditingCommand(std::string_view action) {
  if (action == "cut") return WEBKIT_EDITING_COMMAND_CUT;
  if (action == "copy") return WEBKIT_EDITING_COMMAND_COPY;
  if (action == "paste") return WEBKIT_EDITING_COMMAND_PASTE;
  if (action == "select_all") return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  return nullptr;
}

// This and NativeAccelerator run only after EditingCommand has accepted the action, so anything
// that is not cut, copy or paste is select_all here.
const char* NativeLabel(std::string_view action) {
  if (action == "cut") return "Cut";
  if (action == "copy") return "Copy";
  if (action == "paste") return "Paste";
  return "Select All";
}

const char* NativeAccelerator(std::string_view action) {
  if (action == "cut") return "<Control>x";
  if (action == "copy") return "<Control>c";
  if (action == "paste") return "<Control>v";
  return "<Control>a";
}

// GTK leaves key at 0 when it cannot parse the text, and then no accelerator is added.
void AddAccelerator(GtkWidget* item, GtkAccelGroup* group, const std::string& accelerator) {
  guint key = 0;
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
  gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
  if (key != 0) gtk_widget_add_accelerator(item, "activate", group, key, modifiers, GTK_ACCEL_VISIBLE);
}

// Fills `menu` from `items`; nesting is bounded, so a hostile description cannot recurse deeply.
std::string FillMenu(GtkMenuShell* menu, const qx::json::Value& items, const BuildContext& context, int depth) {
  if (!items.is_array()) return "A menu’s items must be a list.";
  if (depth > kMaxMenuDepth) return "Menus nest too deeply.";
  for (const qx::json::Value& item : items.as_array()) {
    const std::string type = StringField(item, u"type");
    GtkWidget* widget = nullptr;
    if (type == "separator") {
      widget = gtk_separator_menu_item_new();
    } else if (type == "native") {
      const std::string action = StringField(item, u"action");
      const char* command = EditingCommand(action);
      // The first malformed item ends the fill with its message, and SetMenuBar keeps the old bar.
      if (command == nullptr) return "There is no native menu item “" + action + "”.";
      widget = gtk_menu_item_new_with_label(NativeLabel(action));
      AddAccelerator(widget, context.accelerators, NativeAccelerator(action));
      // Stores the WebKit command name on the widget for the shared handler; the name is a
      // constant string, so nothing needs freeing.
      g_object_set_data(G_OBJECT(widget), "quilvex-command", const_cast<char*>(command));
      g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer view) {
                         webkit_web_view_execute_editing_command(
                             WEBKIT_WEB_VIEW(view),
                             static_cast<const char*>(g_object_get_data(G_OBJECT(self), "quilvex-command")));
                       }),
                       context.view);
    } else if (type == "submenu") {
      widget = gtk_menu_item_new_with_label(StringField(item, u"label").c_str());
      GtkWidget* submenu = gtk_menu_new();
      const qx::json::Value* children = item.Find(u"items");
      if (children == nullptr) return "A submenu needs items.";
      std::string error = FillMenu(GTK_MENU_SHELL(submenu), *children, context, depth + 1);
      if (!error.empty()) return error;
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
    } else if (type == "item") {
      widget = gtk_menu_item_new_with_label(StringField(item, u"label").c_str());
      // An accelerator GtkAccelerator cannot translate is dropped without an error, and the item
      // still appears.
      const std::string accelerator = GtkAccelerator(StringField(item, u"accelerator"));
      if (!accelerator.empty()) AddAccelerator(widget, context.accelerators, accelerator);
      const qx::json::Value* enabled = item.Find(u"enabled");
      // The item is disabled only by an explicit "enabled": false; a missing or non-boolean value
      // leaves it enabled.
      gtk_widget_set_sensitive(widget, enabled == nullptr || !enabled->is_bool() || enabled->as_bool());
      // The widget owns the id through its data and frees it with the widget. The heap copy of the
      // shared callback is freed by the closure's destroy notify.
      auto* id = new std::string(StringField(item, u"id"));
      auto* chosen = new std::shared_ptr<std::function<void(const std::string&)>>(context.chosen);
      g_object_set_data_full(G_OBJECT(widget), "quilvex-id", id,
                             [](gpointer data) { delete static_cast<std::string*>(data); });
      g_signal_connect_data(
          widget, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer data) {
            auto* chosen = static_cast<std::shared_ptr<std::function<void(const std::string&)>>*>(data);
            (**chosen)(*static_cast<std::string*>(g_object_get_data(G_OBJECT(self), "quilvex-id")));
          }),
          chosen,
          [](gpointer data, GClosure*) {
            delete static_cast<std::shared_ptr<std::function<void(const std::string&)>>*>(data);
          },
          static_cast<GConnectFlags>(0));
    } else {
      return "A menu item needs a type.";
    }
    gtk_menu_shell_append(menu, widget);
  }
  return {};
}

}  // namespace

// Splits on '+'. Every part before the last must be a known modifier, and the last part is the
// key. "Shift+CmdOrCtrl+G" gives "<Shift><Control>" and then "g". An unknown modifier such as
// "Hyper", an empty key as in "CmdOrCtrl+", or an unlisted key name such as "Enter" gives "".
std::string GtkAccelerator(std::string_view shell) {
  if (shell.empty()) return {};
  std::string modifiers;
  std::string key;
  size_t at = 0;
  while (at <= shell.size()) {
    size_t end = shell.find('+', at);
    if (end == std::string_view::npos) end = shell.size();
    std::string_view part = shell.substr(at, end - at);
    // Moves past the '+'; for the last part, end is the text's size and the loop breaks on the
    // next line.
    at = end + 1;
    if (end == shell.size()) {
      key = std::string(part);
      break;
    }
    if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" || part == "Control") {
      modifiers += "<Control>";
    } else if (part == "Shift") {
      modifiers += "<Shift>";
    } else if (part == "Alt" || part == "Option") {
      modifiers += "<Alt>";
    } else {
      return {};
    }
  }
  if (key.empty()) return {};
  // Single characters are lowered, so "N" becomes "n". Function keys are F, then a digit, in at
  // most three characters, as F1 or F11.
  if (key.size() == 1) return modifiers + Lower(key);
  if (key == "Comma") return modifiers + "comma";
  if (key == "Backslash") return modifiers + "backslash";
  if (key == "Period") return modifiers + "period";
  if (key.size() <= 3 && key[0] == 'F' && g_ascii_isdigit(key[1])) return modifiers + key;
  return {};
}

std::string SetMenuBar(GtkWindow* window, GtkBox* box, WebKitWebView* view, const qx::json::Value& menus,
                       std::function<void(const std::string& id)> chosen) {
  if (!menus.is_array()) return "The menu bar must be a list of menus.";
  auto* accelerators = gtk_accel_group_new();
  BuildContext context{accelerators, view,
                       std::make_shared<std::function<void(const std::string&)>>(std::move(chosen))};
  GtkWidget* bar = gtk_menu_bar_new();
  for (const qx::json::Value& menu : menus.as_array()) {
    GtkWidget* top = gtk_menu_item_new_with_label(StringField(menu, u"label").c_str());
    GtkWidget* submenu = gtk_menu_new();
    const qx::json::Value* items = menu.Find(u"items");
    std::string error = items ? FillMenu(GTK_MENU_SHELL(submenu), *items, context, 1) : "A menu needs items.";
    if (!error.empty()) {
      // The unused new bar and submenu are sunk and released and the new group dropped, so the
      // window keeps its old bar and accelerators.
      g_object_ref_sink(bar);
      g_object_unref(bar);
      g_object_ref_sink(submenu);
      g_object_unref(submenu);
      g_object_unref(accelerators);
      return error;
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  // Only one bar and one set of accelerators at a time.
  if (auto* old = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(box), "quilvex-menu-bar"))) {
    gtk_widget_destroy(old);
  }
  if (auto* old = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), "quilvex-accelerators"))) {
    gtk_window_remove_accel_group(window, old);
  }
  gtk_window_add_accel_group(window, accelerators);
  // The window owns the group through its data. Setting the key again releases the previous group
  // through g_object_unref.
  g_object_set_data_full(G_OBJECT(window), "quilvex-accelerators", accelerators, g_object_unref);
  // Packing at the start of the box puts the bar above the view.
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  g_object_set_data(G_OBJECT(box), "quilvex-menu-bar", bar);
  gtk_widget_show_all(bar);
  return {};
}

}  // namespace quilvex::host
