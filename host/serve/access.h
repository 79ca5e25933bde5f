// Who may use quilvex-serve's bridge. The server listens on loopback, but any
// page the user's browser opens can send requests there; so the bridge needs a
// secret that only the address Quilvex printed carries, traded on first use for
// a cookie that other sites' pages cannot send (SameSite=Strict, HttpOnly).
#ifndef QUILVEX_HOST_SERVE_ACCESS_H_
#define QUILVEX_HOST_SERVE_ACCESS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quilvex::host {

inline constexpr char kTokenCookie[] = "quilvex-token";

// A fresh random token: 64 lower-case hex digits from the system's randomness.
[[nodiscard]] std::string NewToken();

// The value of the cookie `name` in a Cookie header, if present.
[[nodiscard]] std::optional<std::string> CookieValue(std::string_view cookie_header,
                                                     std::string_view name);

// Compares in time independent of where the texts first differ.
[[nodiscard]] bool TokensEqual(std::string_view a, std::string_view b);

// True when the request may use the bridge: its cookie carries the token, and
// its Origin, when sent, is the page's own origin (`origin` as "http://127.0.0.1:PORT").
[[nodiscard]] bool MayUseBridge(std::string_view token, const char* cookie_header,
                                const char* origin_header, std::string_view origin);

// The largest body the bridge takes: a file written through it, which the
// page makes of at most 64 Mi UTF-16 units (its replaced-text limit), at most
// three UTF-8 bytes each, and a little room for the request around it.
inline constexpr std::size_t kLargestBridgeBody = std::size_t{193} << 20;

// What a larger body is answered with (413).
[[nodiscard]] std::string LargestBodyMessage();

// `path` as a path on this site: leading slashes collapse to one, so that a
// redirect to it can't name another host ("//evil.example/").
[[nodiscard]] std::string SameSitePath(std::string_view path);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_SERVE_ACCESS_H_
