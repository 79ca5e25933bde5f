// Handing work to the GLib main loop: WebKit and GTK may only be called there.
#ifndef QUILVEX_HOST_BRIDGE_MAIN_THREAD_H_
#define QUILVEX_HOST_BRIDGE_MAIN_THREAD_H_

#include <glib.h>

#include <functional>
#include <utility>

namespace quilvex::host {

// Runs `task` on the default main context: at once when called there, else soon.
inline void RunOnMainThread(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_BRIDGE_MAIN_THREAD_H_
