/*
 * Builds the pieces that decide whether a request may use the bridge: a random token, cookie
 * parsing, a comparison that doesn't stop early, and the check combining cookie and origin.
 */
#include "host/serve/access.h"

#include <sys/random.h>

#include <cstdint>
#include <string>

namespace quilvex::host {

std::string NewToken() {
  std::uint8_t bytes[32];
  size_t filled = 0;
  // getrandom may return fewer bytes or fail, so the loop retries until all 32 are filled, giving
  // a 64-character hex token.
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (std::uint8_t byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return token;
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string_view::npos) end = header.size();
    std::string_view pair = header.substr(at, end - at);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // For name "tok", the header "a=1; tok=xyz" yields "xyz"; "tok=" yields an empty value, and
    // the first matching pair wins.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return std::nullopt;
}

bool TokensEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // ORing every byte's difference reads both strings to the end, so the time taken depends only on
  // the length.
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool MayUseBridge(std::string_view token, const char* cookie_header, const char* origin_header,
                  std::string_view origin) {
  // A missing Origin header is accepted, but one that is present must equal `origin` exactly.
  if (origin_header != nullptr && origin != origin_header) return false;
  if (cookie_header == nullptr) return false;
  std::optional<std::string> sent = CookieValue(cookie_header, kTokenCookie);
  return sent.has_value() && TokensEqual(*sent, token);
}

std::string LargestBodyMessage() {
  return "This request is larger than Quilvex takes (" + std::to_string(kLargestBridgeBody >> 20) + " MiB).";
}

std::string SameSitePath(std::string_view path) {
  const std::size_t first = path.find_first_not_of('/');
  // Runs of leading slashes shrink to one: "//x/y" gives "/x/y", while "" and "///" give "/".
  if (first == std::string_view::npos) return "/";
  return "/" + std::string(path.substr(first));
}

}  // namespace quilvex::host
