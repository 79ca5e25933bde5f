/*
 * Tests the naming arithmetic directly, then drives WriteAtomically in temporary folders. The
 * cases cover replacing content, long names, the sweep of stale files, permission bits and the
 * umask, and a failure injected through write_all. They also cover running out of names under a
 * fixed seed, a missing folder, and two writers whose names clash.
 */
#include "host/commands/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "host/commands/file_io.h"
#include "host/commands/test_support.h"

namespace quilvex::host {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Masks with 07777 rather than 0777 so that any set-id or sticky bit left on the file would make a
// comparison fail.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(TemporaryFileName, StepsFromTheSeedByTheGoldenRatio) {
  const Uint128 all_ones = ~Uint128{0};
  const Uint128 high = Uint128{0x0123456789ABCDEFu} << 64;
  struct Case {
    std::string_view name;
    Uint128 seed;
    int attempt;
    const char* expected;
  };
  // The all-ones seed wraps to 0x9e3779b8. The high seed loses its leading zero and keeps 16
  // trailing zero digits. ".hidden" yields two leading dots. The byte 0xFF becomes U+FFFD, encoded
  // as EF BF BD.
  const Case cases[] = {
      {"a.txt", 0, 0, ".a.txt.0.quilvex-tmp"},
      {"a.txt", 0, 1, ".a.txt.9e3779b9.quilvex-tmp"},
      {"a.txt", 0x10, 15, ".a.txt.9454021e7.quilvex-tmp"},  // 0x10 + 15 × 0x9E3779B9
      {"a.txt", all_ones, 1, ".a.txt.9e3779b8.quilvex-tmp"},  // wraps at 2^128
      {"a.txt", high, 0, ".a.txt.123456789abcdef0000000000000000.quilvex-tmp"},
      {".hidden", 255, 0, "..hidden.ff.quilvex-tmp"},
      {"bad\xFF.txt", 1, 0, ".bad\xEF\xBF\xBD.txt.1.quilvex-tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TemporaryFileName(c.name, c.seed, c.attempt), c.expected) << c.name;
  }
}

// The content shrinks from 5 to 7 bytes with a NUL and then to 0, so leftovers from an in-place
// write would show. The listing proves no temporary file survives.
TEST(WriteAtomically, ReplacesTheTargetAndLeavesNothingElse) {
  TempDir dir;
  const std::string target = dir / "notes.txt";
  ASSERT_TRUE(WriteAtomically(dir.path(), "notes.txt", target, "first").ok());
  EXPECT_EQ(ReadFile(target), "first");
  ASSERT_TRUE(WriteAtomically(dir.path(), "notes.txt", target, std::string("sec\0ond", 7)).ok());
  EXPECT_EQ(ReadFile(target), std::string("sec\0ond", 7));
  ASSERT_TRUE(WriteAtomically(dir.path(), "notes.txt", target, "").ok());
  EXPECT_EQ(ReadFile(target), "");
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"notes.txt"});
}

TEST(WriteAtomically, ALongNameStillFindsATemporaryName) {
  TempDir dir;
  // 250 bytes: with the hex and the ending, the temporary name would pass 255.
  const std::string name(250, 'n');
  ASSERT_TRUE(WriteAtomically(dir.path(), name, dir / name, "long").ok());
  EXPECT_EQ(ReadFile(dir / name), "long");
  // A cut never splits a character: é is two bytes, and the cut lands before one.
  std::string accented;
  for (int i = 0; i < 120; ++i) accented += "\xC3\xA9";
  // 240 bytes of é with the suffix ".abc.quilvex-tmp" (16 bytes) leave room for 238. Byte 238
  // starts an é, so the cut drops the last character whole and the total is 255.
  const std::string temporary = TemporaryFileName(accented, 0xabc, 0);
  EXPECT_LE(temporary.size(), kLongestFileName);
  EXPECT_TRUE(IsTemporaryFileName(temporary));
  EXPECT_EQ(temporary.find("\xEF\xBF\xBD"), std::string::npos) << "no replacement character from a split";
}

// Only the stale file is removed. fresh has a valid name but is new, and not_ours is old but "xyz"
// is not hex.
TEST(WriteAtomically, RemovesTemporaryFilesAKilledWriteLeftBehind) {
  TempDir dir;
  const std::string stale = ".notes.txt.9e3779b9.quilvex-tmp";
  const std::string fresh = ".other.txt.1f.quilvex-tmp";
  const std::string not_ours = ".notes.txt.xyz.quilvex-tmp";
  for (const std::string& name : {stale, fresh, not_ours}) WriteFile(dir / name, "partial");
  // Sixty seconds beyond the threshold, so the age check is not a near miss.
  const std::time_t long_ago = std::time(nullptr) - kStaleTemporaryAge - 60;
  for (const std::string& name : {stale, not_ours}) {
    const struct timeval times[2] = {{long_ago, 0}, {long_ago, 0}};
    ASSERT_EQ(utimes((dir / name).c_str(), times), 0);
  }
  ASSERT_TRUE(WriteAtomically(dir.path(), "notes.txt", dir / "notes.txt", "whole").ok());
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{not_ours, fresh, "notes.txt"}));
}

TEST(WriteAtomically, KeepsThePermissionBitsOfTheTarget) {
  TempDir dir;
  const std::string target = dir / "secret.txt";
  WriteFile(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(WriteAtomically(dir.path(), "secret.txt", target, "new").ok());
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ModeOf(target), 0600u);

  // 0751 includes execute bits for user and others, showing that every rwx bit is copied, not just
  // the read and write bits.
  ASSERT_EQ(chmod(target.c_str(), 0751), 0);
  ASSERT_TRUE(WriteAtomically(dir.path(), "secret.txt", target, "newer").ok());
  EXPECT_EQ(ModeOf(target), 0751u);
}

TEST(WriteAtomically, NewFileGetsTheDefaultModeUnderTheMask) {
  TempDir dir;
  // 0666 under mask 0022 gives 0644. The old mask is restored before any assertion can return, so
  // other tests keep it.
  mode_t mask = umask(0022);
  const std::string target = dir / "new.txt";
  auto written = WriteAtomically(dir.path(), "new.txt", target, "x");
  umask(mask);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(ModeOf(target), 0644u);
}

TEST(WriteAtomically, FailureBeforeTheRenameRemovesTheTemporaryFile) {
  TempDir dir;
  const std::string target = dir / "notes.txt";
  WriteFile(target, "old content");
  std::string seen_temporary;
  AtomicWriteOptions disk_full;
  // The hook runs after the temporary file was created, so it can see that file in the listing. It
  // writes 5 of the 11 bytes before reporting ENOSPC.
  disk_full.write_all = [&](int fd, std::string_view bytes) -> qx::Result<std::monostate> {
    // Half the bytes land, then the disk is full; the temporary file exists.
    for (const std::string& name : ListFolder(dir.path())) {
      if (name.ends_with(".quilvex-tmp")) seen_temporary = name;
    }
    auto half = WriteAll(fd, bytes.substr(0, bytes.size() / 2));
    if (!half.ok()) return half.error();
    return SystemError(ENOSPC);
  };
  auto written = WriteAtomically(dir.path(), "notes.txt", target, "new content", disk_full);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, std::strerror(ENOSPC));
  EXPECT_TRUE(seen_temporary.starts_with(".notes.txt.")) << seen_temporary;
  EXPECT_EQ(ReadFile(target), "old content");
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"notes.txt"});
}

TEST(WriteAtomically, TriesSixteenNamesThenGivesUp) {
  TempDir dir;
  const std::string target = dir / "a.txt";
  AtomicWriteOptions fixed;
  fixed.seed = 0x1234;
  // Fills attempts 0 to 14, so attempt 15 is the only free name. These files are fresh, so the
  // sweep after the successful write keeps them.
  for (int attempt = 0; attempt < kTemporaryNameAttempts - 1; ++attempt) {
    WriteFile(dir / TemporaryFileName("a.txt", 0x1234, attempt), "taken");
  }
  // The sixteenth name is still free.
  ASSERT_TRUE(WriteAtomically(dir.path(), "a.txt", target, "made it", fixed).ok());
  EXPECT_EQ(ReadFile(target), "made it");

  // The successful write renamed attempt 15 away, so that name is free again until it is refilled
  // here.
  WriteFile(dir / TemporaryFileName("a.txt", 0x1234, kTemporaryNameAttempts - 1), "taken");
  auto written = WriteAtomically(dir.path(), "a.txt", target, "no room", fixed);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, "no free name for a temporary file");
  EXPECT_EQ(ReadFile(target), "made it");
  // No 17th name was tried.
  EXPECT_FALSE(Exists(dir / TemporaryFileName("a.txt", 0x1234, kTemporaryNameAttempts)));
}

TEST(WriteAtomically, ReportsTheSystemErrorForAMissingFolder) {
  TempDir dir;
  // Creating the temporary file fails with ENOENT, not EEXIST, so the write reports it without
  // trying another name.
  auto written = WriteAtomically(dir / "missing", "a.txt", dir / "missing/a.txt", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, std::strerror(ENOENT));
}

TEST(WriteAtomically, TwoWritersToOneTargetBothSucceed) {
  TempDir dir;
  const std::string target = dir / "shared.txt";
  // One seed for both, so their names clash and exclusive creation has to
  // move one of them on to the next name.
  AtomicWriteOptions same_seed;
  same_seed.seed = 42;
  const std::string contents[2] = {std::string(4096, 'a'), std::string(8192, 'b')};
  int failures[2] = {0, 0};
  auto writer = [&](int which) {
    for (int round = 0; round < 200; ++round) {
      if (!WriteAtomically(dir.path(), "shared.txt", target, contents[which], same_seed).ok()) {
        ++failures[which];
      }
    }
  };
  std::thread first(writer, 0);
  std::thread second(writer, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
  std::string final_content = ReadFile(target);
  // The file must hold one writer's content whole, never a mix of the two, and no temporary file
  // may remain.
  EXPECT_TRUE(final_content == contents[0] || final_content == contents[1]);
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"shared.txt"});
}

}  // namespace
}  // namespace quilvex::host
