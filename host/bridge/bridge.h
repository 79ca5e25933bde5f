// The command bridge as both transports see it: the window's `ipc` scheme and
// quilvex-serve's /ipc/{command}. A transport turns a request into a
// BridgeRequest, hands it to a CommandRouter and sends back the BridgeAnswer.
#ifndef QUILVEX_HOST_BRIDGE_BRIDGE_H_
#define QUILVEX_HOST_BRIDGE_BRIDGE_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quilvex::host {

struct BridgeRequest {
  std::string command;
  // JSON arguments (UTF-8), or raw bytes for commands that take them.
  std::string body;
  // Header names in lower case.
  std::map<std::string, std::string> headers;
};

struct BridgeAnswer {
  enum class Kind { kJson, kBytes, kError };
  Kind kind = Kind::kJson;
  // JSON text, raw bytes, or the plain-text message the page shows as it is.
  std::string body;

  static BridgeAnswer Json(std::string json) { return {Kind::kJson, std::move(json)}; }
  static BridgeAnswer Nothing() { return {Kind::kJson, "null"}; }
  static BridgeAnswer Bytes(std::string bytes) { return {Kind::kBytes, std::move(bytes)}; }
  static BridgeAnswer Error(std::string message) { return {Kind::kError, std::move(message)}; }
};

using Reply = std::function<void(BridgeAnswer)>;

// A command handler answers exactly once, on any thread; the transport moves the
// answer to where it must be sent from.
using CommandHandler = std::function<void(const BridgeRequest&, Reply)>;

// Commands by name. Handlers registered later replace earlier ones, so the
// window can add its own facilities over the shared host commands.
class CommandRouter {
 public:
  void Add(std::string name, CommandHandler handler);
  // Answers every name that has no handler of its own.
  void SetFallback(CommandHandler handler);
  // Answers a command nobody handles with an error naming it.
  void Dispatch(const BridgeRequest& request, Reply reply) const;

 private:
  std::map<std::string, CommandHandler, std::less<>> handlers_;
  CommandHandler fallback_;
};

// Answers an event (name and JSON payload) by writing it out; each transport
// has its own way to reach the page.
using EventSink = std::function<void(std::string_view name, std::string_view payload_json)>;

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_BRIDGE_BRIDGE_H_
