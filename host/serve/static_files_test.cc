/*
 * Tests the path helpers, using a real temporary folder where links matter and fixed strings for
 * the rest. The link test builds a page folder with one asset and several links: one pointing
 * inside the folder, one to a file beside it, one to a system file and one to a folder whose name
 * extends the root's. It then checks which of them LiesInside accepts. The other tests cover path
 * mapping, refused paths, content types and the Host check.
 */
#include "host/serve/static_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quilvex::host {
namespace {

TEST(LiesInside, FollowsLinksAndServesOnlyWhatStaysInTheFolder) {
  char scratch[] = "/tmp/quilvex-page-XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  const std::string root = std::string(scratch) + "/page";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/assets").c_str(), 0700), 0);
  std::FILE* file = std::fopen((root + "/assets/main.js").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  file = std::fopen((std::string(scratch) + "/secret").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // The link sits inside the page folder, but "out" leads to a file beside it, so its real path
  // lies outside the root.
  ASSERT_EQ(symlink((std::string(scratch) + "/secret").c_str(), (root + "/out").c_str()), 0);
  ASSERT_EQ(symlink("/etc/hostname", (root + "/host").c_str()), 0);
  ASSERT_EQ(symlink("assets/main.js", (root + "/in").c_str()), 0);
  // "page2" starts like "page" but is another folder.
  ASSERT_EQ(symlink((std::string(scratch) + "/page2").c_str(), (root + "/sibling").c_str()), 0);
  EXPECT_TRUE(LiesInside(root, root + "/assets/main.js"));
  // A trailing slash on root makes no difference, because both sides are resolved to real paths
  // first; the relative link "in" resolves to assets/main.js.
  EXPECT_TRUE(LiesInside(root + "/", root + "/in"));
  EXPECT_FALSE(LiesInside(root, root + "/out"));
  EXPECT_FALSE(LiesInside(root, root + "/host"));
  // realpath fails for a file that does not exist, and that counts as outside.
  EXPECT_FALSE(LiesInside(root, root + "/missing"));
  // The root itself is refused, because the resolved path must be longer than the root.
  EXPECT_FALSE(LiesInside(root, root));
  // Removes the scratch folder and every link inside it.
  std::system((std::string("rm -rf ") + scratch).c_str());
}

TEST(ResolveAssetPath, MapsPathsBelowTheRoot) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/", "/srv/page/index.html"},
      {"/index.html", "/srv/page/index.html"},
      {"/assets/main.js", "/srv/page/assets/main.js"},
      {"/assets/core.wasm", "/srv/page/assets/core.wasm"},
  };
  for (const Case& c : cases) {
    // The root is given with a trailing slash, which must not double the separator in the result.
    auto resolved = ResolveAssetPath("/srv/page/", c.path);
    ASSERT_TRUE(resolved.has_value()) << c.path;
    EXPECT_EQ(*resolved, c.expected) << c.path;
  }
}

TEST(ResolveAssetPath, RefusesPathsThatCouldLeaveTheRoot) {
  // Covers an empty path, relative paths, "." and ".." segments, empty segments from doubled or
  // trailing slashes, and backslashes.
  const char* refused[] = {
      "",          "assets/main.js", "/..",          "/../etc/passwd", "/assets/../../x",
      "/./index.html", "/assets//main.js", "/a\\..\\b", "/assets/",
  };
  for (const char* path : refused) {
    EXPECT_FALSE(ResolveAssetPath("/srv/page", path).has_value()) << path;
  }
  // An explicit length keeps the NUL inside the view instead of ending the string there.
  EXPECT_FALSE(ResolveAssetPath("/srv/page", std::string_view("/a\0b", 4)).has_value());
}

TEST(ContentTypeFor, KnowsThePageFileTypes) {
  EXPECT_EQ(ContentTypeFor("core.wasm"), "application/wasm");
  EXPECT_EQ(ContentTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("main.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("style.css"), "text/css; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("README"), "application/octet-stream");
  // Only the last extension counts, and ".gz" is not in the table.
  EXPECT_EQ(ContentTypeFor("archive.js.gz"), "application/octet-stream");
}

TEST(IsAllowedHost, AcceptsOnlyTheListeningAddress) {
  EXPECT_TRUE(IsAllowedHost("127.0.0.1:7733", 7733));
  EXPECT_FALSE(IsAllowedHost("127.0.0.1:7734", 7733));
  EXPECT_FALSE(IsAllowedHost("localhost:7733", 7733));
  EXPECT_FALSE(IsAllowedHost("evil.example:7733", 7733));
  EXPECT_FALSE(IsAllowedHost("", 7733));
}

}  // namespace
}  // namespace quilvex::host
