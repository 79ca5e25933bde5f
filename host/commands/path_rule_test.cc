/*
 * Runs table tests for the path rule, the component-wise IsWithin, folder and name splitting,
 * DecodePathHeader and JoinPathPieces; each case prints its input on failure.
 */
#include "host/commands/path_rule.h"

#include <gtest/gtest.h>

#include "host/commands/host_commands.h"

namespace quilvex::host {
namespace {

// Names made of dots alone are refused only when they are exactly "." or "..", and the last case
// keeps its NUL through an explicit length of 8.
TEST(PathRule, AcceptsOnlyAbsolutePathsOfPlainNames) {
  struct Case {
    std::string_view path;
    bool follows;
  };
  const Case cases[] = {
      {"/", true},
      {"/home/u/notes.txt", true},
      {"/home/u/.config", true},
      {"/home/u/...", true},  // three dots is a name
      {"/home/u/a..b", true},
      {"/home/u/a b/ü.txt", true},
      {"", false},
      {"home/u/notes.txt", false},
      {"./notes.txt", false},
      {"/home/u/a/../b.txt", false},
      {"/..", false},
      {"/home/./u", false},
      {"/home/u/.", false},
      {"//home/u", false},
      {"/home//u", false},
      {"/home/u/", false},
      {std::string_view("/home/u\0x", 8), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FollowsPathRule(c.path), c.follows) << c.path;
  }
}

// "/a/b-c/d" and "/a/bc" share the text prefix "/a/b" yet lie outside it, since the next character
// is not a slash.
TEST(PathRule, WithinComparesWholeComponents) {
  struct Case {
    std::string_view path;
    std::string_view root;
    bool within;
  };
  const Case cases[] = {
      {"/a/b", "/a/b", true},      {"/a/b/c", "/a/b", true},  {"/a/b/.hidden", "/a/b", true},
      {"/a/bc", "/a/b", false},    {"/a", "/a/b", false},     {"/x", "/", true},
      {"/", "/", true},            {"/a/b-c/d", "/a/b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWithin(c.path, c.root), c.within) << c.path << " in " << c.root;
  }
}

// ParentOf and NameOf of "/" are both empty, the root having no parent and no name.
TEST(PathRule, SplitsFolderAndName) {
  EXPECT_EQ(ParentOf("/a/b.txt"), "/a");
  EXPECT_EQ(NameOf("/a/b.txt"), "b.txt");
  EXPECT_EQ(ParentOf("/b.txt"), "/");
  EXPECT_EQ(NameOf("/b.txt"), "b.txt");
  EXPECT_EQ(ParentOf("/"), "");
  EXPECT_EQ(NameOf("/"), "");
  EXPECT_EQ(JoinPath("/", "a"), "/a");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}

// Per these cases, a header must be visible ASCII, every % needs two hex digits in either case,
// and the decoded bytes must form valid UTF-8; any failure gives the same message.
TEST(DecodePathHeader, DecodesPercentEscapesToUtf8) {
  struct Case {
    std::string_view header;
    const char* decoded;  // nullptr: "The path isn't valid"
  };
  const Case cases[] = {
      {"/home/u/notes.txt", "/home/u/notes.txt"},
      {"/home/u/a%20b%2Fc", "/home/u/a b/c"},
      {"/home/u/%C3%BC.txt", "/home/u/\xC3\xBC.txt"},
      {"/home/u/%c3%bc.txt", "/home/u/\xC3\xBC.txt"},
      {"/home/u/a b", "/home/u/a b"},
      {"/home/u/\xC3\xBC.txt", nullptr},  // raw UTF-8 is not visible ASCII
      {"/home/u/a\nb", nullptr},
      {"/home/u/a\x7F", nullptr},
      {"/home/u/%FF.txt", nullptr},  // decodes to a byte that is not UTF-8
      {"/home/u/%C3", nullptr},      // a truncated sequence
      {"/home/u/%2", nullptr},
      {"/home/u/%zz", nullptr},
      {"/home/u/100%", nullptr},
  };
  for (const Case& c : cases) {
    auto decoded = DecodePathHeader(c.header);
    if (c.decoded == nullptr) {
      ASSERT_FALSE(decoded.ok()) << c.header;
      EXPECT_EQ(decoded.error().message, "The path isn't valid");
    } else {
      ASSERT_TRUE(decoded.ok()) << c.header;
      EXPECT_EQ(decoded.value(), c.decoded);
    }
  }
}

// For {"/", "..", ".."}: the pieces join to "//../..", empty components vanish, and each ".." has
// nothing to pop in an absolute path, so only "/" is left.
TEST(JoinPathPieces, JoinsAndCleansLexically) {
  struct Case {
    std::vector<std::string> pieces;
    const char* joined;
  };
  // In {"/home/u/", "/notes.txt"} the doubled slash made by joining vanishes as an empty
  // component.
  const Case cases[] = {
      {{"/home/u", "notes.txt"}, "/home/u/notes.txt"},
      {{"/home/u/", "/notes.txt"}, "/home/u/notes.txt"},
      {{"/home/u", "", "a", ".", "b"}, "/home/u/a/b"},
      {{"/home/u", "../v", "x"}, "/home/v/x"},
      {{"/", "..", ".."}, "/"},
      {{"a", "..", "..", "b"}, "../b"},
      {{"a/"}, "a"},
      {{}, "."},
      {{"", ""}, "."},
      {{"/home/u", ".config"}, "/home/u/.config"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPathPieces(c.pieces), c.joined);
  }
}

}  // namespace
}  // namespace quilvex::host
