// What the host keeps for the page while it runs, shared by the window and
// quilvex-serve: the file-access scope, the files waiting to be opened, where
// host events go, and the shared host commands on the bridge.
#ifndef QUILVEX_HOST_BRIDGE_HOST_STATE_H_
#define QUILVEX_HOST_BRIDGE_HOST_STATE_H_

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/bridge/bridge.h"
#include "host/bridge/workers.h"
#include "host/commands/access_scope.h"
#include "host/commands/host_commands.h"
#include "host/commands/open_requests.h"

namespace quilvex::host {

class HostState {
 public:
  enum class Mode { kDesktop, kServe };

  // Reads the persisted scope (desktop) from the application data folder.
  explicit HostState(Mode mode);
  HostState(const HostState&) = delete;
  HostState& operator=(const HostState&) = delete;

  AccessScope& scope() { return scope_; }
  HostContext& context() { return context_; }
  const std::string& engines_folder() const { return engines_folder_; }

  // Where host events go; until set, they are dropped. An empty page means
  // every page.
  void SetEventSink(PageEventSink sink);
  // Sends an event to every page. Any thread.
  void Emit(std::string_view name, std::string_view payload_json);
  // Sends an event to one page. Any thread.
  void EmitToPage(std::string_view page, std::string_view name, std::string_view payload_json);

  WorkerRegistry& workers() { return workers_; }

  // Queues the files among `arguments` (see TakeArguments) and, when any
  // were queued, tells the page with `open-requests`.
  void TakeArguments(const std::vector<std::string>& arguments, std::string_view working_directory);

  // The page went away (reloaded, closed): what it started ends with it.
  void PageGone(std::string_view page);

 private:
  AccessScope scope_;
  OpenRequests open_requests_;
  HostContext context_;
  std::string engines_folder_;
  std::mutex sink_mutex_;
  PageEventSink sink_;
  WorkerRegistry workers_;
};

// The page a bridge request comes from: the `x-quilvex-page` header that
// quilvex-serve's pages send, or the window's one page.
inline constexpr char kWindowPage[] = "window";
[[nodiscard]] std::string PageOf(const BridgeRequest& request);

// Puts `worker_start` (→ {id}), `worker_post` (the message as the raw body,
// header `worker`: the id) and `worker_terminate` ({id}) on `router`.
void AddWorkerCommands(CommandRouter& router, HostState& state);

// Puts the shared host commands on `router` as its fallback: each runs on a
// thread of its own, because commands may block on the disk or D-Bus.
void AddHostCommands(CommandRouter& router, HostState& state);

// Builds a command's Request from what a transport received: raw bytes when
// the body came as application/octet-stream, JSON arguments otherwise.
[[nodiscard]] qx::Result<Request> RequestFromBridge(const BridgeRequest& request);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_BRIDGE_HOST_STATE_H_
