// quilvex: the desktop workbench. Every argument is a file to open.
#include <gio/gio.h>

#include <initializer_list>

#include "host/window/application.h"

namespace {

// True when the desktop portal runs on the session bus, or can be started there.
bool PortalAvailable() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  bool available = false;
  for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
    const bool has_owner = g_str_equal(method, "NameHasOwner");
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        has_owner ? g_variant_new("(s)", "org.freedesktop.portal.Desktop") : nullptr, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (reply == nullptr) continue;
    if (has_owner) {
      gboolean owned = FALSE;
      g_variant_get(reply, "(b)", &owned);
      available = owned;
    } else {
      GVariantIter* names = nullptr;
      const char* name = nullptr;
      g_variant_get(reply, "(as)", &names);
      while (!available && g_variant_iter_next(names, "&s", &name)) {
        available = g_str_equal(name, "org.freedesktop.portal.Desktop");
      }
      g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    if (available) break;
  }
  g_object_unref(bus);
  return available;
}

}  // namespace

int main(int argc, char** argv) {
  // File dialogs go through the desktop portal unless the user chose otherwise.
  // Where no portal exists GTK would then show no dialog at all, so it keeps its own.
  if (g_getenv("GTK_USE_PORTAL") == nullptr && PortalAvailable()) g_setenv("GTK_USE_PORTAL", "1", FALSE);
  return quilvex::host::RunApplication(argc, argv);
}
