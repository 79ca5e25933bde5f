/*
 * Maps URL paths onto files in the page folder and supplies what goes with each response: the
 * security policy, a content type by extension, headers keyed by lower-case name, and the one Host
 * the server accepts. ResolveAssetPath only builds a name from the path's segments; LiesInside
 * then checks the real, link-resolved location against the folder, and the server needs both to
 * pass before it reads a file.
 */
#include "host/serve/static_files.h"

#include <cstdlib>

#include <array>
#include <utility>

namespace quilvex::host {

const char kContentSecurityPolicy[] =
    "base-uri 'self'; default-src 'self'; "
    "connect-src 'self' ipc: http://ipc.localhost engine: http://engine.localhost; "
    "script-src 'self' 'wasm-unsafe-eval' engine: http://engine.localhost; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; "
    "worker-src 'self' blob:; object-src 'none'; form-action 'none'";

std::optional<std::string> ResolveAssetPath(std::string_view root, std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path == "/") path = "/index.html";
  std::string resolved(root);
  while (!resolved.empty() && resolved.back() == '/') resolved.pop_back();
  size_t begin = 1;
  // The <= lets a trailing slash produce a final empty segment, so "/assets/" is refused rather
  // than mapped to the folder itself.
  while (begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(begin, end - begin);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (char c : segment) {
      if (c == '\\' || c == '\0') return std::nullopt;
    }
    resolved += '/';
    resolved += segment;
    begin = end + 1;
  }
  return resolved;
}

bool LiesInside(std::string_view root, std::string_view file) {
  char* real_root = realpath(std::string(root).c_str(), nullptr);
  char* real_file = realpath(std::string(file).c_str(), nullptr);
  bool inside = false;
  if (real_root != nullptr && real_file != nullptr) {
    const std::string_view base = real_root;
    const std::string_view path = real_file;
    // The character after the root must be '/', so "/tmp/x/page2" is not inside "/tmp/x/page"; a
    // path equal to the root is not inside it either, because it must be longer.
    inside = path.size() > base.size() && path.starts_with(base) && (base == "/" || path[base.size()] == '/');
  }
  // realpath allocates its results with malloc, and free does nothing when given null.
  free(real_root);
  free(real_file);
  return inside;
}

std::string_view ContentTypeFor(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The first suffix that matches wins, and matching is case-sensitive, so "INDEX.HTML" gets
  // "application/octet-stream".
  for (const auto& [extension, type] : kTypes) {
    if (file_name.size() >= extension.size() &&
        file_name.substr(file_name.size() - extension.size()) == extension) {
      return type;
    }
  }
  return "application/octet-stream";
}

std::map<std::string, std::string> LowerCaseHeaders(SoupMessageHeaders* headers) {
  std::map<std::string, std::string> lower;
  if (headers == nullptr) return lower;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer out) {
        // When a header name repeats, the later value overwrites the earlier one under the same
        // lower-case key.
        std::string key(name);
        for (char& c : key) c = static_cast<char>(g_ascii_tolower(c));
        (*static_cast<std::map<std::string, std::string>*>(out))[key] = value;
      },
      &lower);
  return lower;
}

bool IsAllowedHost(std::string_view host_header, int port) {
  // Only an exact match passes, so "localhost:7733", another port, or a Host with no port are all
  // refused.
  return host_header == "127.0.0.1:" + std::to_string(port);
}

}  // namespace quilvex::host
