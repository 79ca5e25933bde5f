// The host commands: what the page asks the host for, by name, through the
// command bridge. The window (an `ipc` scheme) and quilvex-serve (POST
// /ipc/{command}) both hand each request to RunHostCommand and send back what
// it answers; neither knows what a command does.
//
//   HostContext context{scope, open_requests};
//   CommandAnswer answer = RunHostCommand(context, "update_kind", Request::Json({}));
//   switch (answer.kind()) {
//     case CommandAnswer::Kind::kJson:  /* 200, application/json, answer.body() */
//     case CommandAnswer::Kind::kBytes: /* 200, application/octet-stream */
//     case CommandAnswer::Kind::kError: /* error status, text/plain message */
//   }
//
// The window offers more commands (dialogs, menus, the title): it tries its
// own first and falls through to TryRunHostCommand / RunHostCommand.
//
// Commands may block (disk, D-Bus, a child process): call them on a worker
// thread, never on the main loop. They may run concurrently.
#ifndef QUILVEX_HOST_COMMANDS_HOST_COMMANDS_H_
#define QUILVEX_HOST_COMMANDS_HOST_COMMANDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "host/commands/access_scope.h"
#include "host/commands/open_requests.h"
#include "host/commands/path_rule.h"

namespace quilvex::host {

struct Header {
  std::string name;
  std::string value;
};

// What a command receives: JSON arguments, or a raw byte body (the commands
// that write bytes). Either kind carries the request's headers.
class Request {
 public:
  // `arguments` is normally an object; a command without arguments ignores it.
  static Request Json(qx::json::Value arguments, std::vector<Header> headers = {});
  static Request Bytes(std::string body, std::vector<Header> headers = {});

  bool is_json() const { return std::holds_alternative<qx::json::Value>(body_); }
  // REQUIRES: is_json().
  const qx::json::Value& arguments() const { return std::get<qx::json::Value>(body_); }
  // REQUIRES: !is_json().
  const std::string& bytes() const { return std::get<std::string>(body_); }
  const std::vector<Header>& headers() const { return headers_; }

  // The value of the first header named `name` (ASCII case-insensitive), or
  // nullptr.
  const std::string* FindHeader(std::string_view name) const;

 private:
  Request(std::variant<qx::json::Value, std::string> body, std::vector<Header> headers)
      : body_(std::move(body)), headers_(std::move(headers)) {}

  std::variant<qx::json::Value, std::string> body_;
  std::vector<Header> headers_;
};

// Builds a Request from what a transport received, so both transports read
// bodies alike: a Content-Type of application/json (any parameters) means
// JSON arguments (an empty body is an empty object), anything else, or none,
// raw bytes. Fails when JSON does not parse, with a message for the page.
[[nodiscard]] qx::Result<Request> MakeRequest(std::string_view content_type,
                                              std::string body, std::vector<Header> headers);

// What a command answers: a JSON value as UTF-8 text, raw bytes, or a failure
// whose message the page shows as it is.
class CommandAnswer {
 public:
  enum class Kind { kJson, kBytes, kError };

  static CommandAnswer Json(const qx::json::Value& value);
  static CommandAnswer Bytes(std::string bytes);
  static CommandAnswer Failure(std::string message);

  Kind kind() const { return kind_; }
  bool ok() const { return kind_ != Kind::kError; }
  // The JSON text, the bytes, or the message.
  const std::string& body() const { return body_; }

 private:
  CommandAnswer(Kind kind, std::string body) : kind_(kind), body_(std::move(body)) {}

  Kind kind_;
  std::string body_;
};

// What every command shares. The serve mode is the scope's: one switch, so a
// context cannot be in serve mode with a desktop scope.
struct HostContext {
  AccessScope& scope;
  OpenRequests& open_requests;

  bool serve_mode() const { return scope.serve_mode(); }
};

// Runs the command `name`, or answers nothing when no host command has that
// name (the caller may have more commands of its own).
//
// Commands (arguments → answer):
//   take_open_requests          → [path, …], oldest first; the list is left empty
//   write_text_file_atomically  {path, contents} → null
//   write_file_atomically       raw bytes, header `path` (percent-encoded) → null
//   show_in_finder              {path} → null (desktop only)
//   remember_access             {path} → null (desktop only)
//   update_kind                 → "install" | "notify" | "none"
//   fs_stat                     {path} → {size, kind: "file" | "folder" | "link"}
//   fs_read_text_file           {path} → string (invalid UTF-8 replaced)
//   fs_read_file                {path} → raw bytes
//   fs_read_dir                 {path} → [{name, kind}, …], sorted by name
//   fs_exists                   {path} → bool
//   fs_mkdir                    {path, recursive?} → null
//   fs_write_file               raw bytes, header `path`, header `create-new`
//                               ("true" fails when the file exists) → null
//   app_data_dir                → string
//   path_join                   {parts: [string, …]} → string
// Every fs_ command works only within the file-access scope and refuses a path
// outside it before touching the disk. In serve mode the desktop-only commands,
// and files outside the data folder, answer kDesktopOnlyMessage.
[[nodiscard]] std::optional<CommandAnswer> TryRunHostCommand(HostContext& context,
                                                             std::string_view name,
                                                             const Request& request);

// Like TryRunHostCommand; an unknown name fails with UnknownCommandMessage.
[[nodiscard]] CommandAnswer RunHostCommand(HostContext& context, std::string_view name,
                                           const Request& request);

// "Quilvex has no command “{name}”."
[[nodiscard]] std::string UnknownCommandMessage(std::string_view name);

// update_kind's rule: "none" when FLATPAK_ID is set, else "install" when
// APPIMAGE is set, else "notify".
[[nodiscard]] std::string_view UpdateKind(bool flatpak_id_set, bool appimage_set);

// Decodes a `path` header: visible ASCII (tab and 0x20–0x7E) with %XX escapes
// that decode to UTF-8. Fails with "The path isn't valid" otherwise (a "%" not
// followed by two hexadecimal digits included).
[[nodiscard]] qx::Result<std::string> DecodePathHeader(std::string_view header);


}  // namespace quilvex::host

#endif  // QUILVEX_HOST_COMMANDS_HOST_COMMANDS_H_
