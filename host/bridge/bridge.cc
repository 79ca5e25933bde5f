/*
 * Routes a bridge request to the handler registered under its command name, or to the fallback
 * when none is, or answers with an error naming the command when there is neither.
 */
#include "host/bridge/bridge.h"

namespace quilvex::host {

void CommandRouter::Add(std::string name, CommandHandler handler) {
  // operator[] overwrites, so a later Add for the same name replaces the earlier handler.
  handlers_[std::move(name)] = std::move(handler);
}

void CommandRouter::SetFallback(CommandHandler handler) { fallback_ = std::move(handler); }

void CommandRouter::Dispatch(const BridgeRequest& request, Reply reply) const {
  auto found = handlers_.find(request.command);
  // A set fallback takes every unregistered name, so the error below is reached only without one.
  if (found == handlers_.end() && fallback_) {
    fallback_(request, std::move(reply));
    return;
  }
  if (found == handlers_.end()) {
    reply(BridgeAnswer::Error("Quilvex has no command “" + request.command + "”."));
    return;
  }
  found->second(request, std::move(reply));
}

}  // namespace quilvex::host
