/*
 * Checks the access helpers with fixed inputs and no server: the shape of a token and that two
 * draws differ, cookie lookup by exact name, the cookie-plus-Origin rule for the bridge, and the
 * collapse of leading slashes in redirect targets.
 */
#include "host/serve/access.h"

#include <gtest/gtest.h>

namespace quilvex::host {
namespace {

TEST(NewToken, IsLongRandomHex) {
  const std::string a = NewToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, NewToken());
}

TEST(CookieValue, FindsTheNamedCookieOnly) {
  EXPECT_EQ(CookieValue("a=1; quilvex-token=abc; b=2", "quilvex-token"), "abc");
  EXPECT_EQ(CookieValue("quilvex-token=abc", "quilvex-token"), "abc");
  // A name that only contains or extends the cookie's name must not match, because names are
  // compared whole.
  EXPECT_FALSE(CookieValue("xquilvex-token=abc", "quilvex-token").has_value());
  EXPECT_FALSE(CookieValue("quilvex-tokenx=abc", "quilvex-token").has_value());
  EXPECT_FALSE(CookieValue("", "quilvex-token").has_value());
}

TEST(MayUseBridge, NeedsTheCookieAndOurOrigin) {
  const std::string token(64, 'a');
  const std::string cookie = "quilvex-token=" + token;
  const char* origin = "http://127.0.0.1:7733";
  struct Case {
    const char* cookie;
    const char* origin;
    bool allowed;
  };
  // A request with no Origin header passes on its cookie alone; a different port counts as another
  // origin, and an empty or shortened token is refused like a missing cookie.
  const Case cases[] = {
      {cookie.c_str(), nullptr, true},
      {cookie.c_str(), origin, true},
      {cookie.c_str(), "http://evil.example", false},
      {cookie.c_str(), "http://127.0.0.1:7734", false},
      {nullptr, origin, false},
      {"quilvex-token=", origin, false},
      {"quilvex-token=aaaa", origin, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayUseBridge(token, c.cookie, c.origin, origin), c.allowed)
        << (c.cookie ? c.cookie : "(no cookie)") << " " << (c.origin ? c.origin : "(no origin)");
  }
}

TEST(SameSitePath, NeverNamesAnotherHost) {
  const struct {
    const char* path;
    const char* expected;
  } kCases[] = {
      {"/", "/"},
      {"/index.html", "/index.html"},
      {"//evil.example/", "/evil.example/"},
      {"///evil.example/a", "/evil.example/a"},
      {"//", "/"},
  };
  for (const auto& c : kCases) EXPECT_EQ(SameSitePath(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace quilvex::host
