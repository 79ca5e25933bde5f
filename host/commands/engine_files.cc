/*
 * Serves the engine package files for the engine scheme. EngineFile strips the leading slashes,
 * checks every segment with IsSafeRelativePath before any disk access, reads the file whole
 * through ReadWholeFile and labels it with EngineContentType. Any refusal or read failure returns
 * the default 404 response, which carries only the CORS header. FindEnginesFolder builds on
 * FindResourcesFolder, which reads /proc/self/exe, and falls back to the working directory.
 */
#include "host/commands/engine_files.h"

#include <unistd.h>

#include <climits>

#include "host/commands/file_io.h"
#include "host/commands/path_rule.h"

namespace quilvex::host {
namespace {

// Engine packages hold runtimes of a few hundred megabytes at most; a larger
// file is not one of theirs.
constexpr std::size_t kMaxEngineFileSize = std::size_t{1} << 30;

// Splits on '/' and checks each segment. In "a//b" the second segment is empty, and in "a/" the
// last segment is empty, so both are refused. A NUL anywhere is refused first, because open()
// would cut the joined path at it.
bool IsSafeRelativePath(std::string_view rest) {
  if (rest.find('\0') != std::string_view::npos) return false;
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find('\\') != std::string_view::npos) {
      return false;
    }
    // The last segment has passed, so the whole path has.
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace

// Returns the first Content-Type header found. EngineFile adds at most one.
std::string_view EngineResponse::content_type() const {
  for (const auto& [name, value] : headers) {
    if (name == "Content-Type") return value;
  }
  return {};
}

std::string_view EngineContentType(std::string_view request_path) {
  std::size_t dot = request_path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string_view extension = request_path.substr(dot + 1);
  if (extension == "wasm") return "application/wasm";
  if (extension == "json") return "application/json";
  if (extension == "js" || extension == "mjs") return "text/javascript";
  if (extension == "zip") return "application/zip";
  return "application/octet-stream";
}

EngineResponse EngineFile(std::string_view engines_folder, std::string_view request_path) {
  EngineResponse response;
  // Added before any check, so every answer, a 404 included, carries it.
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  std::string_view rest = request_path;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // Checking the stripped text before joining means JoinPath never sees a "..", so no path can
  // climb out of engines_folder by its text.
  if (rest.empty() || !IsSafeRelativePath(rest)) return response;

  auto bytes = ReadWholeFile(JoinPath(engines_folder, rest), kMaxEngineFileSize);
  if (!bytes.ok()) return response;
  response.status = 200;
  // The type comes from the unstripped request path. The extension is the same either way, since
  // only leading slashes were removed.
  response.headers.emplace_back("Content-Type", std::string(EngineContentType(request_path)));
  response.body = std::move(bytes).value();
  return response;
}

std::string FindResourcesFolder() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink neither terminates the text nor reports a longer length, so a length that fills the
  // buffer may mean the path was cut. It is treated as a failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
  std::string_view program(buffer, static_cast<std::size_t>(length));
  // The link names the program's real file (never a "." or ".." in it), so its
  // folder's parent is one step up, by text.
  std::string_view bin = ParentOf(program);
  std::string_view prefix = ParentOf(bin);
  // For a program at "/usr/bin/quilvex", bin is "/usr/bin" and prefix is "/usr", which gives
  // "/usr/share/quilvex". An empty parent means no folder can be derived.
  if (bin.empty() || prefix.empty()) return {};
  return JoinPath(JoinPath(prefix, "share"), "quilvex");
}

std::string FindEnginesFolder() {
  std::string resources = FindResourcesFolder();
  if (!resources.empty()) return JoinPath(resources, "engines");
  char cwd[PATH_MAX];
  // A relative name is the last resort, used when even the working directory can't be read.
  if (getcwd(cwd, sizeof cwd) != nullptr) return JoinPath(cwd, "engines");
  return "engines";
}

}  // namespace quilvex::host
