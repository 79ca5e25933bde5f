// Shared by the files that implement the host commands; not for the transports.
#ifndef QUILVEX_HOST_COMMANDS_COMMANDS_INTERNAL_H_
#define QUILVEX_HOST_COMMANDS_COMMANDS_INTERNAL_H_

#include <string>
#include <string_view>

#include "base/result.h"
#include "host/commands/host_commands.h"

namespace quilvex::host::internal {

using CommandFunction = CommandAnswer (*)(HostContext&, const Request&);

struct CommandEntry {
  std::string_view name;
  CommandFunction run;
};

// The string argument `key` of a JSON request, as UTF-8 (a lone surrogate
// becomes U+FFFD). Fails with a message naming the command and the key.
[[nodiscard]] qx::Result<std::string> StringArgument(const Request& request,
                                                     std::string_view command,
                                                     std::string_view key);

// The `path` header of a raw-bytes request, decoded. Fails with "The file's
// bytes didn't come as bytes", "No path given" or "The path isn't valid".
[[nodiscard]] qx::Result<std::string> PathHeader(const Request& request);

// The message for a rule-following path that the scope refused: the desktop
// message in serve mode, else `desktop_message`.
[[nodiscard]] std::string ScopeRefusal(const HostContext& context, std::string desktop_message);

// Shows `path` in the file manager: the desktop portal's OpenDirectory, then
// FileManager1.ShowItems through dbus-send, then xdg-open on the folder
// without waiting. Errors: "Can't make a file URI for {path}", or the
// failure to start xdg-open.
[[nodiscard]] qx::Result<std::monostate> ShowInFileManager(const std::string& path);

// The file facilities: fs_*, app_data_dir, path_join.
extern const CommandEntry kFileCommands[];
extern const std::size_t kFileCommandCount;

}  // namespace quilvex::host::internal

#endif  // QUILVEX_HOST_COMMANDS_COMMANDS_INTERNAL_H_
