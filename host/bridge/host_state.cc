#include "host/bridge/host_state.h"

#include <thread>

#include "host/commands/engine_files.h"

namespace quilvex::host {

HostState::HostState(Mode mode)
    : scope_(DefaultDataFolder(), mode == Mode::kServe ? AccessScope::Mode::kServe : AccessScope::Mode::kDesktop),
      context_{scope_, open_requests_},
      engines_folder_(FindEnginesFolder()) {}

void HostState::SetEventSink(EventSink sink) {
  std::lock_guard lock(sink_mutex_);
  sink_ = std::move(sink);
}

void HostState::Emit(std::string_view name, std::string_view payload_json) {
  EventSink sink;
  {
    std::lock_guard lock(sink_mutex_);
    sink = sink_;
  }
  if (sink) sink(name, payload_json);
}

void HostState::TakeArguments(const std::vector<std::string>& arguments, std::string_view working_directory) {
  if (host::TakeArguments(arguments, working_directory, scope_, open_requests_)) Emit("open-requests", "null");
}

void HostState::PageGone() {}

qx::Result<Request> RequestFromBridge(const BridgeRequest& request) {
  std::vector<Header> headers;
  for (const auto& [name, value] : request.headers) headers.push_back({name, value});
  auto type = request.headers.find("content-type");
  const bool bytes = type != request.headers.end() && type->second.starts_with("application/octet-stream");
  if (bytes) return Request::Bytes(request.body, std::move(headers));
  return MakeRequest("application/json", request.body, std::move(headers));
}

void AddHostCommands(CommandRouter& router, HostState& state) {
  router.SetFallback([&state](const BridgeRequest& bridge_request, Reply reply) {
    std::thread([&state, bridge_request, reply = std::move(reply)] {
      qx::Result<Request> request = RequestFromBridge(bridge_request);
      if (!request.ok()) {
        reply(BridgeAnswer::Error(request.error().message));
        return;
      }
      CommandAnswer answer = RunHostCommand(state.context(), bridge_request.command, request.value());
      switch (answer.kind()) {
        case CommandAnswer::Kind::kJson:
          reply(BridgeAnswer::Json(answer.body()));
          break;
        case CommandAnswer::Kind::kBytes:
          reply(BridgeAnswer::Bytes(answer.body()));
          break;
        case CommandAnswer::Kind::kError:
          reply(BridgeAnswer::Error(answer.body()));
          break;
      }
    }).detach();
  });
}

}  // namespace quilvex::host
