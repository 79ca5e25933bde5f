// The dispatcher, the shapes of requests and answers, and the commands that
// are not file facilities: open requests, the atomic writes, show_in_finder,
// remember_access, update_kind.
#include "host/commands/host_commands.h"

#include <glib.h>

#include "base/utf16.h"
#include "host/commands/atomic_write.h"
#include "host/commands/commands_internal.h"
#include "host/commands/path_rule.h"

namespace quilvex::host {

using internal::PathHeader;
using internal::ScopeRefusal;
using internal::StringArgument;
using qx::json::Value;

namespace {

// Lowers ASCII only, so header names compare the same in any locale and bytes above 0x7F are left
// as they are.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Returns -1 for any non-hex character, which DecodePathHeader treats as invalid.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsValidUtf8(std::string_view bytes) {
  return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

Value Text(std::string_view utf8) { return Value(qx::Utf8ToUtf16(utf8)); }

// What both atomic-write commands do once the path is allowed.
CommandAnswer WriteFileAt(const std::string& path, std::string_view bytes) {
  // ParentOf and NameOf split the path by text. A path without a folder or without a name is
  // refused before WriteAtomically, which takes the two separately.
  std::string_view folder = ParentOf(path);
  if (folder.empty()) return CommandAnswer::Failure("The file has no folder");
  std::string_view name = NameOf(path);
  if (name.empty()) return CommandAnswer::Failure("The path names no file");
  // A failure from WriteAtomically is passed on with its own message.
  auto written = WriteAtomically(folder, name, path, bytes);
  if (!written.ok()) return CommandAnswer::Failure(written.error().message);
  return CommandAnswer::Json(nullptr);
}

CommandAnswer TakeOpenRequestsCommand(HostContext& context, const Request&) {
  qx::json::Array paths;
  // Each path is sent as a JSON string, in the order Take returns them.
  for (const std::string& path : context.open_requests.Take()) paths.push_back(Text(path));
  return CommandAnswer::Json(Value(std::move(paths)));
}

CommandAnswer WriteTextFileAtomicallyCommand(HostContext& context, const Request& request) {
  auto path = StringArgument(request, "write_text_file_atomically", "path");
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  auto contents = StringArgument(request, "write_text_file_atomically", "contents");
  if (!contents.ok()) return CommandAnswer::Failure(contents.error().message);
  const std::string& target = path.value();
  // This refusal says "won’t write" rather than "isn’t allowed to write", and serve mode does not
  // replace it.
  if (!FollowsPathRule(target)) return CommandAnswer::Failure("Quilvex won’t write to " + target);
  // The library file lives in the data folder whether or not the user ever
  // picked it; the canonical parent decides, so a link into the folder counts.
  if (!context.scope.InDataFolder(target, AccessScope::Follow::kParentOnly) &&
      !context.scope.Allows(target, AccessScope::Follow::kParentOnly)) {
    return CommandAnswer::Failure(
        ScopeRefusal(context, "Quilvex isn’t allowed to write " + target));
  }
  // contents is the UTF-8 form of the JSON string, with any lone surrogate already replaced by
  // StringArgument.
  return WriteFileAt(target, contents.value());
}

CommandAnswer WriteFileAtomicallyCommand(HostContext& context, const Request& request) {
  auto path = PathHeader(request);
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  const std::string& target = path.value();
  const std::string refused = "Quilvex isn’t allowed to write " + target;
  if (!FollowsPathRule(target)) return CommandAnswer::Failure(refused);
  // Unlike the text command, this one gets no exception for the data folder, so only the scope can
  // allow the write.
  if (!context.scope.Allows(target, AccessScope::Follow::kParentOnly)) {
    return CommandAnswer::Failure(ScopeRefusal(context, refused));
  }
  return WriteFileAt(target, request.bytes());
}

CommandAnswer ShowInFinderCommand(HostContext& context, const Request& request) {
  // Refused in serve mode before the path is even read.
  if (context.serve_mode()) return CommandAnswer::Failure(kDesktopOnlyMessage);
  auto path = StringArgument(request, "show_in_finder", "path");
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  // Uses Allows' default follow mode. The refusal does not go through ScopeRefusal, since serve
  // mode has already been refused above.
  if (!context.scope.Allows(path.value())) {
    return CommandAnswer::Failure("Quilvex won’t show " + path.value());
  }
  auto shown = internal::ShowInFileManager(path.value());
  if (!shown.ok()) return CommandAnswer::Failure(shown.error().message);
  return CommandAnswer::Json(nullptr);
}

CommandAnswer RememberAccessCommand(HostContext& context, const Request& request) {
  if (context.serve_mode()) return CommandAnswer::Failure(kDesktopOnlyMessage);
  auto path = StringArgument(request, "remember_access", "path");
  if (!path.ok()) return CommandAnswer::Failure(path.error().message);
  if (!context.scope.Allows(path.value())) {
    return CommandAnswer::Failure("Quilvex can’t remember " + path.value());
  }
  // The path joined the scope when it was picked, and the scope saved it
  // then; a save that failed at that moment gets another chance here.
  auto saved = context.scope.SaveIfNeeded();
  if (!saved.ok()) return CommandAnswer::Failure(saved.error().message);
  return CommandAnswer::Json(nullptr);
}

CommandAnswer UpdateKindCommand(HostContext&, const Request&) {
  return CommandAnswer::Json(
      Text(UpdateKind(g_getenv("FLATPAK_ID") != nullptr, g_getenv("APPIMAGE") != nullptr)));
}

// Searched before kFileCommands. No name in this table also appears in kFileCommands.
constexpr internal::CommandEntry kHostCommands[] = {
    {"take_open_requests", TakeOpenRequestsCommand},
    {"write_text_file_atomically", WriteTextFileAtomicallyCommand},
    {"write_file_atomically", WriteFileAtomicallyCommand},
    {"show_in_finder", ShowInFinderCommand},
    {"remember_access", RememberAccessCommand},
    {"update_kind", UpdateKindCommand},
};

}  // namespace

namespace internal {

qx::Result<std::string> StringArgument(const Request& request, std::string_view command,
                                       std::string_view key) {
  // A bytes request has no arguments, so it fails the same way as a missing key. The ASCII key is
  // converted to UTF-16 for the lookup.
  const Value* value = request.is_json() ? request.arguments().Find(qx::AsciiToUtf16(key))
                                         : nullptr;
  if (value == nullptr || !value->is_string()) {
    return qx::Error{"“" + std::string(command) + "” needs “" + std::string(key) +
                     "” as a string"};
  }
  return qx::Utf16ToUtf8(value->as_string());
}

qx::Result<std::string> PathHeader(const Request& request) {
  // A JSON request carries no raw bytes to write, so it is refused before the header is looked
  // for.
  if (request.is_json()) return qx::Error{"The file's bytes didn't come as bytes"};
  const std::string* header = request.FindHeader("path");
  if (header == nullptr) return qx::Error{"No path given"};
  return DecodePathHeader(*header);
}

std::string ScopeRefusal(const HostContext& context, std::string desktop_message) {
  return context.serve_mode() ? std::string(kDesktopOnlyMessage) : std::move(desktop_message);
}

}  // namespace internal

Request Request::Json(Value arguments, std::vector<Header> headers) {
  return Request(std::move(arguments), std::move(headers));
}

Request Request::Bytes(std::string body, std::vector<Header> headers) {
  return Request(std::move(body), std::move(headers));
}

const std::string* Request::FindHeader(std::string_view name) const {
  for (const Header& header : headers_) {
    // Names are matched without regard to ASCII case. When a name repeats, the first one wins.
    if (EqualsIgnoringCase(header.name, name)) return &header.value;
  }
  return nullptr;
}

qx::Result<Request> MakeRequest(std::string_view content_type, std::string body,
                                std::vector<Header> headers) {
  // Parameters after ';' are cut off and trailing spaces and tabs are trimmed, so
  // "application/json; charset=utf-8" counts as JSON. Any other type, an empty one included, makes
  // a bytes request.
  std::string_view media_type = content_type.substr(0, content_type.find(';'));
  while (!media_type.empty() && (media_type.back() == ' ' || media_type.back() == '\t')) {
    media_type.remove_suffix(1);
  }
  if (!EqualsIgnoringCase(media_type, "application/json")) {
    return Request::Bytes(std::move(body), std::move(headers));
  }
  // An empty JSON body means no arguments and becomes an empty object, not a parse error.
  if (body.empty()) return Request::Json(Value(qx::json::Object{}), std::move(headers));
  auto parsed = qx::json::ParseUtf8(body);
  if (!parsed.ok()) {
    return qx::Error{"The command’s arguments aren’t valid JSON: " + parsed.error().message};
  }
  return Request::Json(std::move(parsed).value(), std::move(headers));
}

CommandAnswer CommandAnswer::Json(const Value& value) {
  return CommandAnswer(Kind::kJson, qx::json::SerializeUtf8(value));
}

CommandAnswer CommandAnswer::Bytes(std::string bytes) {
  return CommandAnswer(Kind::kBytes, std::move(bytes));
}

CommandAnswer CommandAnswer::Failure(std::string message) {
  return CommandAnswer(Kind::kError, std::move(message));
}

std::optional<CommandAnswer> TryRunHostCommand(HostContext& context, std::string_view name,
                                               const Request& request) {
  for (const internal::CommandEntry& entry : kHostCommands) {
    // The first matching entry runs. A name in neither table gives nullopt, which RunHostCommand
    // turns into the unknown-command failure.
    if (entry.name == name) return entry.run(context, request);
  }
  for (std::size_t i = 0; i < internal::kFileCommandCount; ++i) {
    if (internal::kFileCommands[i].name == name) {
      return internal::kFileCommands[i].run(context, request);
    }
  }
  return std::nullopt;
}

CommandAnswer RunHostCommand(HostContext& context, std::string_view name,
                             const Request& request) {
  if (std::optional<CommandAnswer> answer = TryRunHostCommand(context, name, request)) {
    return *std::move(answer);
  }
  return CommandAnswer::Failure(UnknownCommandMessage(name));
}

std::string UnknownCommandMessage(std::string_view name) {
  return "Quilvex has no command “" + std::string(name) + "”.";
}

std::string_view UpdateKind(bool flatpak_id_set, bool appimage_set) {
  if (flatpak_id_set) return "none";
  if (appimage_set) return "install";
  return "notify";
}

qx::Result<std::string> DecodePathHeader(std::string_view header) {
  const qx::Error invalid{"The path isn't valid"};
  std::string decoded;
  decoded.reserve(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) {
    char c = header[i];
    // Only printable ASCII and tab may appear raw. Any other byte, UTF-8 included, must come
    // percent-encoded.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return invalid;
    if (c != '%') {
      decoded += c;
      continue;
    }
    // A '%' needs two more characters. In "a%4", size is 3 and i is 1, so i + 2 equals the size
    // and the header is refused.
    if (i + 2 >= header.size()) return invalid;
    int high = HexDigit(header[i + 1]);
    int low = HexDigit(header[i + 2]);
    if (high < 0 || low < 0) return invalid;
    // "%C3%A9" appends the bytes 0xC3 and 0xA9, which together make é. Validation waits until all
    // the bytes are in, since one escape alone may be half a character.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // The decoded bytes must form valid UTF-8, so an escape of a lone continuation byte such as %A9
  // is refused.
  if (!IsValidUtf8(decoded)) return invalid;
  return decoded;
}

}  // namespace quilvex::host
