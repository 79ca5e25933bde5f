#include "host/commands/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/utf16.h"
#include "host/commands/file_io.h"
#include "host/commands/path_rule.h"

namespace quilvex::host {
namespace {

constexpr Uint128 kGoldenRatio32 = 0x9E3779B9u;

std::string Hex(Uint128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), "0123456789abcdef"[static_cast<unsigned>(value & 0xF)]);
    value >>= 4;
  }
  return digits;
}

// Valid UTF-8 comes back unchanged; each ill-formed sequence becomes U+FFFD.
std::string LossyUtf8(std::string_view bytes) {
  return qx::Utf16ToUtf8(qx::Utf8ToUtf16(bytes));
}

}  // namespace

Uint128 TemporaryNameSeed() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  Uint128 nanoseconds = static_cast<Uint128>(now.tv_sec) * 1000000000u +
                        static_cast<Uint128>(now.tv_nsec);
  return nanoseconds ^ static_cast<Uint128>(static_cast<unsigned>(getpid()));
}

std::string TemporaryFileName(std::string_view file_name, Uint128 seed, int attempt) {
  Uint128 value = seed + static_cast<Uint128>(attempt) * kGoldenRatio32;
  return "." + LossyUtf8(file_name) + "." + Hex(value) + ".quilvex-tmp";
}

qx::Result<std::monostate> WriteAtomically(std::string_view folder, std::string_view file_name,
                                           std::string_view target, std::string_view bytes,
                                           const AtomicWriteOptions& options) {
  const Uint128 seed = options.seed ? *options.seed : TemporaryNameSeed();
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = JoinPath(folder, TemporaryFileName(file_name, seed, attempt));
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno != EEXIST) return SystemError(errno);
  }
  if (fd < 0) return qx::Error{kNoFreeTemporaryName};

  // From here on every failure removes the temporary file; the target has not
  // been touched yet.
  auto fail = [&](qx::Error error) -> qx::Result<std::monostate> {
    if (fd >= 0) close(fd);
    unlink(temporary.c_str());
    return error;
  };

  const std::string target_path(target);
  struct stat existing;
  if (stat(target_path.c_str(), &existing) == 0) {
    if (fchmod(fd, existing.st_mode & 0777) != 0) return fail(SystemError(errno));
  }
  auto written = options.write_all ? options.write_all(fd, bytes) : WriteAll(fd, bytes);
  if (!written.ok()) return fail(written.error());
  if (fsync(fd) != 0) return fail(SystemError(errno));
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(SystemError(errno));
  if (rename(temporary.c_str(), target_path.c_str()) != 0) return fail(SystemError(errno));

  // Makes the rename itself durable. Some file systems refuse fsync on a
  // folder; the new content is in place either way.
  const std::string folder_path(folder.empty() ? std::string_view("/") : folder);
  int folder_fd = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    (void)fsync(folder_fd);
    close(folder_fd);
  }
  return std::monostate{};
}

}  // namespace quilvex::host
