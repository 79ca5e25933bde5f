// show_in_finder's ways of revealing a file, most integrated first: the
// desktop portal (works inside sandboxes and picks the user's file manager),
// the FileManager1 D-Bus interface that file managers implement, and last
// xdg-open on the folder.
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "host/commands/commands_internal.h"
#include "host/commands/path_rule.h"

namespace quilvex::host::internal {
namespace {

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GErrorHolder {
  GError* error = nullptr;
  ~GErrorHolder() { g_clear_error(&error); }
};

bool OpenDirectoryThroughPortal(const std::string& path) {
  // The portal is handed the open file, not its name, so a sandboxed host
  // can name files the portal could not otherwise see.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  GErrorHolder error;
  GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
  int index = g_unix_fd_list_append(fds.get(), fd, &error.error);  // keeps a duplicate
  close(fd);
  if (index < 0) return false;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error.error));
  if (!bus) return false;
  GVariant* no_options = g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.OpenURI", "OpenDirectory",
      g_variant_new("(sh@a{sv})", "", index, no_options), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, fds.get(), nullptr, nullptr, &error.error);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

bool ShowItemThroughFileManager(const std::string& uri) {
  std::string item = "array:string:" + uri;
  const char* argv[] = {"dbus-send",
                        "--session",
                        "--print-reply",
                        "--dest=org.freedesktop.FileManager1",
                        "--type=method_call",
                        "/org/freedesktop/FileManager1",
                        "org.freedesktop.FileManager1.ShowItems",
                        item.c_str(),
                        "string:",
                        nullptr};
  int status = 0;
  GErrorHolder error;
  gboolean ran = g_spawn_sync(
      nullptr, const_cast<char**>(argv), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                               G_SPAWN_STDERR_TO_DEV_NULL),
      nullptr, nullptr, nullptr, nullptr, &status, &error.error);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace

qx::Result<std::monostate> ShowInFileManager(const std::string& path) {
  if (OpenDirectoryThroughPortal(path)) return std::monostate{};

  GErrorHolder error;
  char* uri_text = g_filename_to_uri(path.c_str(), nullptr, &error.error);
  if (uri_text == nullptr) return qx::Error{"Can't make a file URI for " + path};
  std::string uri;
  // dbus-send splits an array argument at commas, and a file URI may keep
  // them unescaped; %2C means the same file.
  for (const char* c = uri_text; *c != '\0'; ++c) {
    if (*c == ',') {
      uri += "%2C";
    } else {
      uri += *c;
    }
  }
  g_free(uri_text);
  if (ShowItemThroughFileManager(uri)) return std::monostate{};

  struct stat info;
  const bool is_folder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  std::string folder = is_folder || ParentOf(path).empty() ? path : std::string(ParentOf(path));
  const char* argv[] = {"xdg-open", folder.c_str(), nullptr};
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so not
  // waiting leaves no zombie behind.
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, &error.error)) {
    return qx::Error{error.error->message};
  }
  return std::monostate{};
}

}  // namespace quilvex::host::internal
