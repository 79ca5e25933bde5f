/*
 * Tests AccessScope against a small tree built fresh for each test in a temporary folder: a data
 * folder, a home with a project and two files, and an outside folder that no test manages to add.
 * Each test builds its own scope, adds paths with Add, and checks Allows, often from a table of
 * paths and expected answers. Links are made with symlink before or after Add to exercise the
 * second check on the resolved path. Persistence is tested by letting one scope go out of scope
 * and building another on the same data folder, which reads the saved file back.
 */
#include "host/commands/access_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "host/commands/test_support.h"

namespace quilvex::host {
namespace {

using testing::Exists;
using testing::MakeFolder;
using testing::TempDir;
using testing::WriteFile;
using Follow = AccessScope::Follow;

// A machine in a folder: the data folder, a home with a project and a file,
// and a place the page must never reach.
class AccessScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFolder(data_);
    WriteFile(root_ / "home/project/main.c", "int main;");
    WriteFile(root_ / "home/project/.git/config", "[core]");
    WriteFile(root_ / "home/notes.txt", "notes");
    WriteFile(root_ / "home/other.txt", "other");
    WriteFile(root_ / "outside/secret.txt", "secret");
  }

  TempDir root_;
  // Declared after root_ because it is built from root_, and members are initialised in
  // declaration order. It sits two levels down so that root_/data is a parent folder that must
  // stay out of scope.
  const std::string data_ = root_ / "data/org.quilvex.Quilvex";
};

TEST_F(AccessScopeTest, TheDataFolderIsAlwaysInScope) {
  AccessScope scope(data_, AccessScope::Mode::kDesktop);
  struct Case {
    std::string path;
    bool allowed;
  };
  // The sibling "-other" shows that entries are matched by whole path components, not by raw text
  // prefix. Paths with ".." or "//" are refused by the text check even where they would land
  // inside the data folder. The private folder is refused although it lies inside the data folder.
  const Case cases[] = {
      {data_, true},
      {data_ + "/library.json", true},
      {data_ + "/.hidden/deeper/file", true},
      {data_ + "/not-yet/made.txt", true},
      {data_ + "-other/x", false},  // a sibling sharing the prefix
      {root_ / "data", false},
      {root_ / "home/notes.txt", false},
      {data_ + "/../org.quilvex.Quilvex/x", false},  // breaks the rule, though inside
      {"/nonexistent/.." + data_, false},
      {data_ + "//x", false},
      {"relative/path", false},
      {data_ + "/quilvex-host/allowed-paths", false},  // the scope's own file
      {data_ + "/quilvex-host", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope.Allows(c.path), c.allowed) << c.path;
  }
}

TEST_F(AccessScopeTest, APickedFolderGrantsItsTreeAndAFileOnlyItself) {
  AccessScope scope(data_, AccessScope::Mode::kDesktop);
  ASSERT_TRUE(scope.Add(root_ / "home/project").ok());
  ASSERT_TRUE(scope.Add(root_ / "home/notes.txt").ok());
  struct Case {
    std::string path;
    bool allowed;
  };
  // "project/new/file.txt" does not exist yet and still passes, because resolving appends missing
  // components as they are. "notes.txt/x" fails because a file entry grants only itself.
  // "project-old" fails because matching is by component.
  const Case cases[] = {
      {root_ / "home/project", true},
      {root_ / "home/project/main.c", true},
      {root_ / "home/project/.git/config", true},
      {root_ / "home/project/new/file.txt", true},
      {root_ / "home/notes.txt", true},
      {root_ / "home/other.txt", false},
      {root_ / "home/notes.txt/x", false},
      {root_ / "home", false},
      {root_ / "home/project-old", false},
      {root_ / "home/project/../other.txt", false},
      {root_ / "outside/secret.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope.Allows(c.path), c.allowed) << c.path;
  }
}

// The links are made inside the project folder, so every path below passes the text check. Only
// the resolved path decides: escape leads to outside, dangling cannot be resolved, inside resolves
// to main.c, and private leads into the data folder's private subfolder.
TEST_F(AccessScopeTest, LinksCannotLeadOutOfTheScope) {
  AccessScope scope(data_, AccessScope::Mode::kDesktop);
  ASSERT_EQ(symlink((root_ / "outside").c_str(), (root_ / "home/project/escape").c_str()), 0);
  ASSERT_EQ(symlink((root_ / "outside/new.txt").c_str(),
                    (root_ / "home/project/dangling").c_str()),
            0);
  ASSERT_EQ(symlink((root_ / "home/project/main.c").c_str(),
                    (root_ / "home/project/inside").c_str()),
            0);
  ASSERT_EQ(symlink(data_.c_str(), (root_ / "home/project/private").c_str()), 0);
  ASSERT_TRUE(scope.Add(root_ / "home/project").ok());

  EXPECT_FALSE(scope.Allows(root_ / "home/project/escape/secret.txt"));
  EXPECT_FALSE(scope.Allows(root_ / "home/project/escape"));
  // A dangling link would let a create follow it out.
  EXPECT_FALSE(scope.Allows(root_ / "home/project/dangling"));
  EXPECT_TRUE(scope.Allows(root_ / "home/project/inside"));
  // The link itself, not what it points to, may be looked at or replaced.
  EXPECT_TRUE(scope.Allows(root_ / "home/project/escape", Follow::kParentOnly));
  // The text passes as part of the project tree. The resolved path is the scope's own file, which
  // is never in scope.
  EXPECT_FALSE(scope.Allows(root_ / "home/project/private/quilvex-host/allowed-paths"));
}

// The link is made before Add, so Add records both the link path and its resolved form
// home/notes.txt. Both are recorded as single files, which is why other.txt next to the target
// stays refused.
TEST_F(AccessScopeTest, AFileReachedThroughALinkStaysReadable) {
  ASSERT_EQ(symlink((root_ / "home/notes.txt").c_str(), (root_ / "link-to-notes").c_str()), 0);
  AccessScope scope(data_, AccessScope::Mode::kDesktop);
  ASSERT_TRUE(scope.Add(root_ / "link-to-notes").ok());
  EXPECT_TRUE(scope.Allows(root_ / "link-to-notes"));
  EXPECT_TRUE(scope.Allows(root_ / "home/notes.txt"));
  EXPECT_FALSE(scope.Allows(root_ / "home/other.txt"));
}

// new.quilvex does not exist when it is added, so it is recorded as a single file. Its resolved
// form is root_/home/new.quilvex, with the missing last component appended.
TEST_F(AccessScopeTest, APathPickedThroughALinkedFolderPassesBothChecks) {
  // A home folder that is itself a link, as on machines with /home elsewhere.
  ASSERT_EQ(symlink((root_ / "home").c_str(), (root_ / "linked-home").c_str()), 0);
  AccessScope scope(data_, AccessScope::Mode::kDesktop);
  const std::string existing = root_ / "linked-home/notes.txt";
  const std::string to_be_saved = root_ / "linked-home/new.quilvex";
  ASSERT_TRUE(scope.Add(existing).ok());
  ASSERT_TRUE(scope.Add(to_be_saved).ok());
  for (Follow follow : {Follow::kAll, Follow::kParentOnly}) {
    EXPECT_TRUE(scope.Allows(existing, follow));
    EXPECT_TRUE(scope.Allows(to_be_saved, follow));
    EXPECT_FALSE(scope.Allows(root_ / "linked-home/other.txt", follow));
  }
  // Once the file exists it resolves to the same root_/home path that Add recorded, so creating it
  // does not change the answer.
  WriteFile(to_be_saved, "saved");
  EXPECT_TRUE(scope.Allows(to_be_saved));
}

// Add saves at once, so the file exists as soon as the first scope is destroyed. The reload must
// restore whether each entry was a tree or a single file.
TEST_F(AccessScopeTest, AddedPathsSurviveARestart) {
  {
    AccessScope scope(data_, AccessScope::Mode::kDesktop);
    ASSERT_TRUE(scope.Add(root_ / "home/project").ok());
    ASSERT_TRUE(scope.Add(root_ / "home/notes.txt").ok());
  }
  EXPECT_TRUE(Exists(data_ + "/quilvex-host/allowed-paths"));
  AccessScope reloaded(data_, AccessScope::Mode::kDesktop);
  EXPECT_TRUE(reloaded.Allows(root_ / "home/project/.git/config"));
  EXPECT_TRUE(reloaded.Allows(root_ / "home/notes.txt"));
  // The file stays a single file after the reload, not a tree.
  EXPECT_FALSE(reloaded.Allows(root_ / "home/notes.txt/x"));
  EXPECT_FALSE(reloaded.Allows(root_ / "home/other.txt"));
}

TEST_F(AccessScopeTest, AMangledScopeFileCountsAsEmpty) {
  const std::string file = data_ + "/quilvex-host/allowed-paths";
  // Each case is written over the scope file before a new scope reads it. The last two differ from
  // a readable file only in a missing final NUL and an unexpected letter before the path. Whatever
  // the contents, the data folder must stay in scope.
  const std::string cases[] = {
      "",
      "not ours\nT/\0",
      std::string("quilvex allowed paths 1\nT") + root_.path(),  // no closing NUL
      std::string("quilvex allowed paths 1\nX") + root_.path() + std::string(1, '\0'),
  };
  for (const std::string& contents : cases) {
    WriteFile(file, contents);
    AccessScope scope(data_, AccessScope::Mode::kDesktop);
    EXPECT_FALSE(scope.Allows(root_ / "home/notes.txt")) << contents;
    EXPECT_TRUE(scope.Allows(data_ + "/x"));
  }
}

// The desktop scope saves a grant of the whole home tree. The serve scope never reads that file,
// so home/notes.txt stays refused even though the file covers it.
TEST_F(AccessScopeTest, ServeModeHasOnlyTheDataFolder) {
  {
    AccessScope desktop(data_, AccessScope::Mode::kDesktop);
    ASSERT_TRUE(desktop.Add(root_ / "home").ok());
  }
  AccessScope serve(data_, AccessScope::Mode::kServe);
  EXPECT_TRUE(serve.serve_mode());
  EXPECT_TRUE(serve.Allows(data_ + "/library.json"));
  EXPECT_FALSE(serve.Allows(root_ / "home/notes.txt"));
  auto added = serve.Add(root_ / "home/other.txt");
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().message, "This needs the Quilvex desktop app.");
  EXPECT_FALSE(serve.Allows(root_ / "home/other.txt"));
}

// "home/../outside" breaks the path rule with its ".." component, and "relative" is not absolute.
// The last two lie in the private folder. The error message repeats each path exactly as it was
// given.
TEST_F(AccessScopeTest, RefusesToAddWhatBreaksTheRuleOrIsPrivate) {
  AccessScope scope(data_, AccessScope::Mode::kDesktop);
  const std::string refused[] = {
      root_ / "home/../outside",
      "relative",
      data_ + "/quilvex-host",
      data_ + "/quilvex-host/allowed-paths",
  };
  for (const std::string& path : refused) {
    auto added = scope.Add(path);
    ASSERT_FALSE(added.ok()) << path;
    EXPECT_EQ(added.error().message, "Quilvex can’t remember " + path);
  }
  EXPECT_FALSE(scope.Allows(root_ / "outside/secret.txt"));
}

// The trailing slash breaks the path rule, so the scope is invalid. Nothing is allowed, not even a
// child of the data folder itself, and Add fails as well.
TEST_F(AccessScopeTest, ADataFolderThatBreaksTheRuleAllowsNothing) {
  AccessScope scope(data_ + "/", AccessScope::Mode::kDesktop);
  EXPECT_FALSE(scope.Allows(data_ + "/x"));
  EXPECT_FALSE(scope.Add(root_ / "home").ok());
}

// Two threads add the even and the odd folders, 20 each, and their saves interleave. The reload
// after the scope is destroyed shows that no save carrying an older list overwrote a newer one,
// since all 40 folders must be present.
TEST_F(AccessScopeTest, ConcurrentAdditionsAreAllKept) {
  const int kFolders = 40;
  for (int i = 0; i < kFolders; ++i) MakeFolder(root_ / ("picked/" + std::to_string(i)));
  {
    AccessScope scope(data_, AccessScope::Mode::kDesktop);
    auto adder = [&](int first) {
      for (int i = first; i < kFolders; i += 2) {
        EXPECT_TRUE(scope.Add(root_ / ("picked/" + std::to_string(i))).ok());
        EXPECT_TRUE(scope.Allows(root_ / ("picked/" + std::to_string(i) + "/x")));
      }
    };
    std::thread even(adder, 0);
    std::thread odd(adder, 1);
    even.join();
    odd.join();
  }
  AccessScope reloaded(data_, AccessScope::Mode::kDesktop);
  for (int i = 0; i < kFolders; ++i) {
    EXPECT_TRUE(reloaded.Allows(root_ / ("picked/" + std::to_string(i) + "/x"))) << i;
  }
}

}  // namespace
}  // namespace quilvex::host
