// The `engine` scheme's serving side: files of the engine packages (python,
// dotnet, java and their helpers), read-only, from the engines folder beside
// the program.
//
// The request path is taken raw (percent escapes are not decoded) and refused
// before any disk access when a segment could leave the folder. Every refusal
// and read error is the same bare 404, so a page learns nothing about what
// lies outside the folder.
#ifndef QUILVEX_HOST_COMMANDS_ENGINE_FILES_H_
#define QUILVEX_HOST_COMMANDS_ENGINE_FILES_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quilvex::host {

struct EngineResponse {
  int status = 404;  // 200 or 404
  // The headers to send, in order: Access-Control-Allow-Origin always,
  // Content-Type with a 200 only.
  std::vector<std::pair<std::string, std::string>> headers;
  // The file's whole content; empty with a 404.
  std::string body;

  // The Content-Type header's value, or an empty string.
  [[nodiscard]] std::string_view content_type() const;
};

// Answers the request path `request_path` from `engines_folder`: leading "/"
// dropped; 404 when nothing remains or any segment is empty, "." or "..", or
// holds a backslash (or a NUL); 404 when the file cannot be read whole (missing,
// a folder, no permission, not a regular file); else 200 with the bytes and
// the Content-Type of the request path's extension (EngineContentType).
// Blocking: the window calls it on a thread of its own per request.
[[nodiscard]] EngineResponse EngineFile(std::string_view engines_folder,
                                        std::string_view request_path);

// The Content-Type for the text after the last "." of `request_path` — of the
// whole path, so "java/a.b/LICENSE" has the extension "b/LICENSE". Exact and
// case-sensitive: wasm, json, js, mjs and zip have their types, anything else
// (or no ".") is "application/octet-stream".
[[nodiscard]] std::string_view EngineContentType(std::string_view request_path);

// The resources folder: "../share/quilvex" from the folder of the running
// program (/proc/self/exe), made absolute and lexically clean. Empty when the
// program's path cannot be read. Whether the folder exists is not checked.
[[nodiscard]] std::string FindResourcesFolder();

// The engines folder: "engines" in the resources folder, or, when that cannot
// be determined, "engines" in the working directory.
[[nodiscard]] std::string FindEnginesFolder();

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_COMMANDS_ENGINE_FILES_H_
