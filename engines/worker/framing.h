// How messages travel between quilvex-worker and whoever drives it.
//
// Each message is one frame: a 4-byte little-endian unsigned length, then
// that many bytes of UTF-8 JSON (one JSON value, no terminator). Strings keep
// lone surrogates as \u escapes (json::SerializeUtf8 writes them so and
// json::ParseUtf8 reads them back), so nothing the page sent is lost.
//
//   the driver → worker (standard input):  RunRequest and engines requests
//   worker → the driver (standard output): loading, loaded, RunResult, engines
//
// A length prefix rather than lines or a delimiter: a 5,000,000-character
// text is copied once into place, with no scanning for the end and no
// escaping of line breaks beyond what JSON itself needs. Frames longer than
// kMaxFrameLength are refused; the largest legitimate one (a replaced text at
// its 64 Mi-unit limit, each unit escaped) stays below it.

#ifndef QX_ENGINES_WORKER_FRAMING_H_
#define QX_ENGINES_WORKER_FRAMING_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace qx::worker {

inline constexpr std::size_t kFrameHeaderLength = 4;
inline constexpr std::size_t kMaxFrameLength = std::size_t{1} << 31;

// The 4-byte header of a frame of `length` bytes. REQUIRES: length <= kMaxFrameLength.
[[nodiscard]] std::string FrameHeader(std::size_t length);

// Writes one frame to `fd`, retrying short writes and EINTR. Fails with the
// system's message when the other end is gone (EPIPE) or the write fails.
// The caller must make sure SIGPIPE does not end the process.
[[nodiscard]] std::optional<Error> WriteFrame(int fd, std::string_view payload);

// Reads frames from a file descriptor it does not own.
class FrameReader {
 public:
  explicit FrameReader(int fd) : fd_(fd) {}

  // The next frame's payload; nullopt at a clean end of input (no partial
  // frame pending). Fails on a read error, an input that ends inside a
  // frame, or a length over kMaxFrameLength.
  [[nodiscard]] Result<std::optional<std::string>> Next();

 private:
  // Fills buffer_ until it holds at least `count` unread bytes (count is at
  // most a header's length); false at end of input.
  Result<bool> Fill(std::size_t count);

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last byte read
};

}  // namespace qx::worker

#endif  // QX_ENGINES_WORKER_FRAMING_H_
