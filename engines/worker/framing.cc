/*
 * Reads and writes length-prefixed frames on raw file descriptors. WriteFrame sends the 4-byte
 * header from FrameHeader and then the payload, looping until every byte is out. FrameReader keeps
 * a small buffer_ with a window [begin_, end_) of unread bytes. Next asks Fill for a whole header,
 * decodes the length, copies any payload bytes already in the buffer, and reads the rest straight
 * into the payload string. Both directions retry on EINTR and turn other failures into an Error
 * that carries strerror's text.
 */
#include "engines/worker/framing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qx::worker {
namespace {

// The buffer grows to at least this size, so one read for a 4-byte header can also bring in the
// following frame bytes.
constexpr std::size_t kReadChunk = 64 * 1024;

// Reads errno when called, so it has to run right after the failing call, before anything else can
// change errno.
Error SystemError(const char* what) {
  return Error{std::string(what) + ": " + std::strerror(errno)};
}

}  // namespace

// Little-endian, lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
std::string FrameHeader(std::size_t length) {
  const auto n = static_cast<std::uint32_t>(length);
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                     static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

std::optional<Error> WriteFrame(int fd, std::string_view payload) {
  if (payload.size() > kMaxFrameLength) return Error{"The message is too long to send."};
  const std::string header = FrameHeader(payload.size());
  // The header and then the payload are written in turn; each loop drops what write accepted, so a
  // short write sends only the remainder next time.
  for (std::string_view part : {std::string_view(header), payload}) {
    while (!part.empty()) {
      const ssize_t written = ::write(fd, part.data(), part.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return SystemError("Couldn’t write a message");
      }
      part.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  return std::nullopt;
}

Result<bool> FrameReader::Fill(std::size_t count) {
  // Fast path: enough unread bytes are already in the window, so nothing is moved or read.
  if (end_ - begin_ >= count) return true;
  // Keep the unread bytes at the front, then make room for the rest.
  if (begin_ > 0) {
    // Example: begin_ 10 and end_ 12 move the 2 unread bytes to offset 0, leaving begin_ 0 and
    // end_ 2.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Since count is at most a header's length, in practice this sizes the buffer to kReadChunk on
  // first use.
  if (buffer_.size() < count) buffer_.resize(std::max(count, kReadChunk));
  while (end_ < count) {
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemError("Couldn’t read a message");
    }
    // End of input returns false even when a few bytes are buffered; Next tells a clean end from a
    // cut header by looking at the window.
    if (got == 0) return false;
    end_ += static_cast<std::size_t>(got);
  }
  return true;
}

Result<std::optional<std::string>> FrameReader::Next() {
  Result<bool> header = Fill(kFrameHeaderLength);
  if (!header.ok()) return header.error();
  if (!header.value()) {
    // Between 1 and 3 header bytes before the input ends means a frame was cut off; zero bytes is
    // a clean end.
    if (end_ > begin_) return Error{"The input ended inside a message."};
    return std::optional<std::string>();
  }
  const auto* h = reinterpret_cast<const unsigned char*>(buffer_.data() + begin_);
  // Decodes the little-endian length; the four bytes 0A 00 00 00 give 10.
  const std::size_t length = std::size_t{h[0]} | std::size_t{h[1]} << 8 |
                             std::size_t{h[2]} << 16 | std::size_t{h[3]} << 24;
  if (length > kMaxFrameLength) return Error{"A message was longer than any the worker accepts."};
  begin_ += kFrameHeaderLength;
  // What is already buffered goes first; the rest is read straight into the
  // payload. The payload grows as bytes arrive, doubling, rather than taking
  // the length the header declares at its word: a header claiming 2 GiB
  // costs nothing until 2 GiB come.
  constexpr std::size_t kFirstPayloadSize = std::size_t{1} << 20;
  // Example: a 3,000,000-byte frame with 65,532 bytes buffered starts with a payload of 1,048,576
  // bytes, doubles to 2,097,152, then is capped at 3,000,000.
  const std::size_t buffered = std::min(length, end_ - begin_);
  std::string payload(std::min(length, std::max(buffered, kFirstPayloadSize)), '\0');
  std::memcpy(payload.data(), buffer_.data() + begin_, buffered);
  begin_ += buffered;
  // Bytes after the buffered part bypass buffer_ and land in the payload, so buffer_ never holds
  // more than one chunk.
  for (std::size_t filled = buffered; filled < length;) {
    if (filled == payload.size()) payload.resize(std::min(length, payload.size() * 2));
    const ssize_t got = ::read(fd_, payload.data() + filled, payload.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemError("Couldn’t read a message");
    }
    // A read of zero before the declared length arrives means the writer closed in the middle of a
    // frame.
    if (got == 0) return Error{"The input ended inside a message."};
    filled += static_cast<std::size_t>(got);
  }
  return std::optional<std::string>(std::move(payload));
}

}  // namespace qx::worker
