#include "host/commands/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

namespace quilvex::host {

qx::Error SystemError(int error_number) {
  // strerror_r's GNU form may or may not use the buffer; the return value is
  // the text either way.
  char buffer[256];
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return qx::Error{text};
}

namespace {

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

qx::Result<std::string> ReadWholeFile(const std::string& path, std::size_t max_size) {
  // O_NONBLOCK keeps open() itself from waiting on a FIFO with no writer; a
  // regular file ignores it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemError(errno);
  FdCloser closer(fd);
  struct stat info;
  if (fstat(fd, &info) != 0) return SystemError(errno);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR);
  if (!S_ISREG(info.st_mode)) return qx::Error{"Not a regular file"};
  if (static_cast<unsigned long long>(info.st_size) > max_size) return SystemError(EFBIG);

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  while (true) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemError(errno);
    }
    if (got == 0) break;
    // The file may have grown since fstat.
    if (bytes.size() + static_cast<std::size_t>(got) > max_size) return SystemError(EFBIG);
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

qx::Result<std::monostate> WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return SystemError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return std::monostate{};
}

}  // namespace quilvex::host
