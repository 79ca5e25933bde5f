// Mapping request paths onto the page's files, and what to send with each.
//
// quilvex-serve answers from one folder (the built page). Everything here is a
// pure function of the request path and that folder, so it is tested without a
// server: a path that could leave the folder is refused before it touches the disk.
#ifndef QUILVEX_HOST_SERVE_STATIC_FILES_H_
#define QUILVEX_HOST_SERVE_STATIC_FILES_H_

#include <libsoup/soup.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quilvex::host {

// The content-security policy of the page. It names the command bridge and the
// engine scheme both as custom schemes (the window) and in their loopback form.
extern const char kContentSecurityPolicy[];

// Returns the file below `root` that serves the URL path `path` ("/" is
// index.html), or nothing when the path is malformed, holds a "." or ".."
// segment, a backslash or a NUL, or is not absolute. The result is only a
// name: whether the file exists is the caller's question.
[[nodiscard]] std::optional<std::string> ResolveAssetPath(std::string_view root,
                                                          std::string_view path);

// True when `file` exists and, every link followed, lies inside the folder
// `root`: a link in the page folder that points elsewhere is not served.
[[nodiscard]] bool LiesInside(std::string_view root, std::string_view file);

// Returns the Content-Type for a file name by its extension
// ("application/octet-stream" when unknown). WebAssembly must be
// "application/wasm", or streaming compilation refuses it.
[[nodiscard]] std::string_view ContentTypeFor(std::string_view file_name);

// A request's headers by lower-case name, as the bridge hands them to commands.
// Shared by both transports, which get their headers from libsoup.
[[nodiscard]] std::map<std::string, std::string> LowerCaseHeaders(SoupMessageHeaders* headers);

// True when the request's Host header names exactly the address the server
// listens on, which stops DNS-rebinding pages from reading the bridge.
[[nodiscard]] bool IsAllowedHost(std::string_view host_header, int port);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_SERVE_STATIC_FILES_H_
