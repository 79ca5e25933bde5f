/*
 * Checks that TakeArguments queues only existing regular files, canonical and in argument order,
 * that it records them in the access scope, and that OpenRequests::Take returns and clears
 * everything appended.
 */
#include "host/commands/open_requests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/commands/test_support.h"

namespace quilvex::host {
namespace {

using testing::MakeFolder;
using testing::TempDir;
using testing::WriteFile;
using Paths = std::vector<std::string>;

class TakeArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(root_ / "work/a.txt", "a");
    WriteFile(root_ / "work/b.txt", "b");
    WriteFile(root_ / "work/sub/c.txt", "c");
    MakeFolder(root_ / "work/folder");
    // link.txt points at b.txt, so the "made canonical" case can check that realpath resolves
    // links as well as "..".
    ASSERT_EQ(symlink((root_ / "work/b.txt").c_str(), (root_ / "work/link.txt").c_str()), 0);
  }

  TempDir root_;
  AccessScope scope_{root_ / "data", AccessScope::Mode::kDesktop};
  OpenRequests requests_;
};

TEST_F(TakeArgumentsTest, QueuesExistingFilesInOrderAndSkipsTheRest) {
  struct Case {
    const char* name;
    Paths arguments;
    std::string working_directory;
    Paths queued;
  };
  const std::string work = root_ / "work";
  const Case cases[] = {
      {"two files and a missing one",
       {root_ / "work/a.txt", root_ / "work/missing.txt", root_ / "work/b.txt"},
       "/",
       {root_ / "work/a.txt", root_ / "work/b.txt"}},
      {"relative to the working directory", {"sub/c.txt", "./a.txt"}, work,
       {root_ / "work/sub/c.txt", root_ / "work/a.txt"}},
      {"made canonical", {"sub/../link.txt"}, work, {root_ / "work/b.txt"}},
      {"a folder and options", {"folder", "--help", "-", ""}, work, {}},
      {"no working directory: only absolute paths", {"a.txt", root_ / "work/b.txt"}, "",
       {root_ / "work/b.txt"}},
  };
  // All cases share requests_, and each Take leaves it empty, so a case only sees its own paths.
  for (const Case& c : cases) {
    bool appended = TakeArguments(c.arguments, c.working_directory, scope_, requests_);
    EXPECT_EQ(appended, !c.queued.empty()) << c.name;
    EXPECT_EQ(requests_.Take(), c.queued) << c.name;
  }
}

TEST_F(TakeArgumentsTest, QueuedFilesJoinTheScopeAlone) {
  ASSERT_TRUE(TakeArguments({root_ / "work/a.txt"}, "/", scope_, requests_));
  EXPECT_TRUE(scope_.Allows(root_ / "work/a.txt"));
  EXPECT_FALSE(scope_.Allows(root_ / "work/b.txt"));
  // A fresh scope over the same data folder still allows a.txt, so Add must have stored it there.
  AccessScope reloaded(root_ / "data", AccessScope::Mode::kDesktop);
  EXPECT_TRUE(reloaded.Allows(root_ / "work/a.txt"));
}

TEST_F(TakeArgumentsTest, AFailureToAddToTheScopeStillQueues) {
  AccessScope serve(root_ / "data", AccessScope::Mode::kServe);
  // A scope in kServe mode is used here because the test expects its Add to fail, and
  // TakeArguments must queue the file anyway.
  ASSERT_TRUE(TakeArguments({root_ / "work/a.txt"}, "/", serve, requests_));
  EXPECT_EQ(requests_.Take(), Paths{root_ / "work/a.txt"});
}

TEST_F(TakeArgumentsTest, InvalidUtf8InANameIsReplaced) {
  const std::string raw_name = root_ / "work/bad\xFF.txt";
  WriteFile(raw_name, "x");
  ASSERT_TRUE(TakeArguments({raw_name}, "/", scope_, requests_));
  // The queued text differs from raw_name where the invalid byte stood, yet the scope check below
  // uses the raw name.
  EXPECT_EQ(requests_.Take(), Paths{root_ / "work/bad\xEF\xBF\xBD.txt"});
  // The scope holds the real name, so the file can be read.
  EXPECT_TRUE(scope_.Allows(raw_name));
}

TEST(OpenRequests, TakeEmptiesTheList) {
  OpenRequests requests;
  // Two Appends accumulate in call order, and the second Take shows the list was cleared.
  requests.Append({"/a", "/b"});
  requests.Append({"/c"});
  EXPECT_EQ(requests.Take(), (Paths{"/a", "/b", "/c"}));
  EXPECT_EQ(requests.Take(), Paths{});
}

}  // namespace
}  // namespace quilvex::host
