/*
 * Tests the framing code over real pipes. A writer thread sends frames too large for a pipe's
 * buffer while the main thread reads, so reads return in pieces. Cut-off inputs and a header that
 * declares 2 GiB must fail, and the 2 GiB case must not raise peak memory by that amount. A write
 * to a pipe whose reader is closed must return EPIPE's message, with SIGPIPE held off.
 */
#include "engines/worker/framing.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace qx::worker {
namespace {

// Owns both ends of a pipe; each end can be closed early, which is how a test signals end of
// input, and -1 marks an end as closed so the destructor never closes it twice.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    CloseWrite();
    CloseRead();
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void CloseRead() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }
  void CloseWrite() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(Framing, TheLengthIsFourLittleEndianBytes) {
  // Checks the byte order: the lowest byte comes first.
  EXPECT_EQ(FrameHeader(0x01020304), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(FrameHeader(0), std::string(4, '\0'));
}

// The frames cover an empty payload and an embedded NUL, which shows that the length, not a
// terminator, marks where a frame ends.
TEST(Framing, FramesArriveWholeAndInOrder) {
  // Bigger than a pipe's buffer, so reads come back in pieces.
  const std::vector<std::string> frames = {R"({"id":1})", "", std::string(3'000'000, 'x'),
                                           std::string("a\0b", 3)};
  Pipe pipe;
  // Writing happens on its own thread because the 3 MB frame fills the pipe, and write would block
  // until the reader drains it.
  std::thread writer([&] {
    for (const std::string& frame : frames) EXPECT_FALSE(WriteFrame(pipe.write_end(), frame));
    pipe.CloseWrite();
  });
  FrameReader reader(pipe.read_end());
  for (const std::string& expected : frames) {
    Result<std::optional<std::string>> got = reader.Next();
    ASSERT_TRUE(got.ok()) << got.error().message;
    ASSERT_TRUE(got.value());
    EXPECT_EQ(*got.value(), expected);
  }
  // Once the writer has closed its end after the last frame, Next reports a clean end with an
  // empty optional, not an error.
  Result<std::optional<std::string>> end = reader.Next();
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end.value());
  writer.join();
}

TEST(Framing, AnInputCutInsideAFrameIsAnError) {
  // Two cut points: only 2 of the 4 header bytes, then a 10-byte header followed by just 5 payload
  // bytes.
  for (const std::string& bytes : {std::string("\x05\x00", 2), FrameHeader(10) + "short"}) {
    Pipe pipe;
    ASSERT_EQ(::write(pipe.write_end(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pipe.CloseWrite();
    FrameReader reader(pipe.read_end());
    EXPECT_FALSE(reader.Next().ok());
  }
}

// ru_maxrss counts KiB, so the limit is 64 MiB of peak growth, far below the 2 GiB the header
// declares.
TEST(Framing, AHeaderClaimingGigabytesCostsOnlyWhatArrives) {
  // Declares 2 GiB, sends a few bytes and ends: an error, and the reader's
  // memory never grew by the declared length.
  struct rusage before;
  ::getrusage(RUSAGE_SELF, &before);
  Pipe pipe;
  const std::string bytes = FrameHeader(std::size_t{1} << 31) + "only this";
  ASSERT_EQ(::write(pipe.write_end(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  pipe.CloseWrite();
  FrameReader reader(pipe.read_end());
  EXPECT_FALSE(reader.Next().ok());
  struct rusage after;
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB of peak memory gained";
}

TEST(Framing, WritingToAClosedPipeFailsInsteadOfRaisingASignal) {
  Pipe pipe;
  pipe.CloseRead();
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  std::optional<Error> failed = WriteFrame(pipe.write_end(), "{}");
  // Consume the pending signal before unblocking it.
  timespec none{};
  // A zero timeout takes the pending SIGPIPE off the queue without waiting, so restoring the old
  // mask does not deliver it.
  sigtimedwait(&block, nullptr, &none);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ASSERT_TRUE(failed);
  // EPIPE's strerror text is how the test knows the write failed because the pipe broke, not for
  // some other reason.
  EXPECT_NE(failed->message.find("Broken pipe"), std::string::npos) << failed->message;
}

}  // namespace
}  // namespace qx::worker
