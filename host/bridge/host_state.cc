/*
 * Builds the state shared between transports and the bridge commands that act on it. Host and
 * worker events both funnel through EmitToPage into one replaceable sink. The worker commands turn
 * bridge requests into WorkerRegistry calls. The fallback runs all other commands on detached
 * threads.
 */
#include "host/bridge/host_state.h"

#include <optional>
#include <thread>

#include "base/json.h"

#include "host/commands/engine_files.h"

namespace quilvex::host {

// The initializers follow declaration order in the header. context_ refers to scope_ and
// open_requests_, which are built first. Worker events reach EmitToPage, which drops them while no
// sink is set.
HostState::HostState(Mode mode)
    : scope_(DefaultDataFolder(), mode == Mode::kServe ? AccessScope::Mode::kServe : AccessScope::Mode::kDesktop),
      context_{scope_, open_requests_},
      engines_folder_(FindEnginesFolder()),
      workers_([this](std::string_view page, std::string_view name, std::string_view payload) {
        EmitToPage(page, name, payload);
      }) {}

void HostState::SetEventSink(PageEventSink sink) {
  std::lock_guard lock(sink_mutex_);
  sink_ = std::move(sink);
}

void HostState::Emit(std::string_view name, std::string_view payload_json) { EmitToPage("", name, payload_json); }

void HostState::EmitToPage(std::string_view page, std::string_view name, std::string_view payload_json) {
  PageEventSink sink;
  {
    std::lock_guard lock(sink_mutex_);
    // The sink is copied under the lock and called outside it. A sink that calls SetEventSink, or
    // runs long, therefore never holds sink_mutex_.
    sink = sink_;
  }
  if (sink) sink(page, name, payload_json);
}

void HostState::TakeArguments(const std::vector<std::string>& arguments, std::string_view working_directory) {
  // The qualified name calls the free function; an unqualified call would find this member.
  if (host::TakeArguments(arguments, working_directory, scope_, open_requests_)) Emit("open-requests", "null");
}

void HostState::PageGone(std::string_view page) { workers_.PageGone(page); }

std::string PageOf(const BridgeRequest& request) {
  auto found = request.headers.find("x-quilvex-page");
  return found != request.headers.end() ? found->second : kWindowPage;
}

namespace {

// Accepts only whole numbers from 1 through 2^53 − 1, the largest integer a double holds exactly.
// The range test comes before the cast, so an out-of-range double is never converted. For example,
// 3.5 casts to 3, compares unequal and is refused. NaN fails the inequality and is refused too.
std::optional<std::int64_t> WorkerId(const qx::json::Value* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->as_number();
  if (number < 1 || number > 9007199254740991.0 || number != static_cast<double>(static_cast<std::int64_t>(number))) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

}  // namespace

void AddWorkerCommands(CommandRouter& router, HostState& state) {
  router.Add("worker_start", [&state](const BridgeRequest& request, Reply reply) {
    qx::Result<std::int64_t> id = state.workers().Start(PageOf(request));
    if (!id.ok()) {
      reply(BridgeAnswer::Error("The matching engine failed: " + id.error().message));
      return;
    }
    reply(BridgeAnswer::Json("{\"id\":" + std::to_string(id.value()) + "}"));
  });
  router.Add("worker_post", [&state](const BridgeRequest& request, Reply reply) {
    // The id travels in the `worker` header, because the body is the raw message. The header is
    // parsed as JSON, so "7" gives 7.
    auto header = request.headers.find("worker");
    std::optional<std::int64_t> id;
    if (header != request.headers.end()) {
      auto parsed = qx::json::ParseUtf8(header->second);
      if (parsed.ok()) id = WorkerId(&parsed.value());
    }
    if (!id) {
      reply(BridgeAnswer::Error("A worker message needs the worker’s id."));
      return;
    }
    qx::Result<std::monostate> posted = state.workers().Post(PageOf(request), *id, request.body);
    reply(posted.ok() ? BridgeAnswer::Nothing() : BridgeAnswer::Error(posted.error().message));
  });
  router.Add("worker_terminate", [&state](const BridgeRequest& request, Reply reply) {
    auto args = qx::json::ParseUtf8(request.body);
    // A body that fails to parse, or that lacks a valid "id", is refused here.
    std::optional<std::int64_t> id = args.ok() ? WorkerId(args.value().Find(u"id")) : std::nullopt;
    if (!id) {
      reply(BridgeAnswer::Error("Which worker? The id is missing."));
      return;
    }
    state.workers().Terminate(PageOf(request), *id);
    // Success is answered even for an unknown id, because Terminate ignores those.
    reply(BridgeAnswer::Nothing());
  });
}

qx::Result<Request> RequestFromBridge(const BridgeRequest& request) {
  std::vector<Header> headers;
  for (const auto& [name, value] : request.headers) headers.push_back({name, value});
  auto type = request.headers.find("content-type");
  // starts_with also accepts a type that carries parameters after the media type.
  const bool bytes = type != request.headers.end() && type->second.starts_with("application/octet-stream");
  if (bytes) return Request::Bytes(request.body, std::move(headers));
  return MakeRequest("application/json", request.body, std::move(headers));
}

void AddHostCommands(CommandRouter& router, HostState& state) {
  router.SetFallback([&state](const BridgeRequest& bridge_request, Reply reply) {
    // The request is copied into the thread because the reference passed in may not outlive
    // Dispatch. `state` is captured by reference and must outlive every such detached thread.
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
