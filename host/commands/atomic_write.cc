/*
 * Replaces a file atomically: WriteAtomically derives temporary names from a seed with
 * TemporaryFileName and creates the first one that is free with exclusive creation. It then copies
 * the target's permission bits, writes and flushes the bytes, and renames the temporary file over
 * the target. After the rename it flushes the folder and sweeps it with RemoveStaleTemporaryFiles,
 * which uses IsTemporaryFileName to recognise files that interrupted writes left behind. Hex and
 * LossyUtf8 build the pieces of the temporary name.
 */
#include "host/commands/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "base/utf16.h"
#include "host/commands/file_io.h"
#include "host/commands/path_rule.h"

namespace quilvex::host {
namespace {

// Added once per attempt. Seed 0 at attempt 1 gives hex "9e3779b9", and 16 steps of 128-bit
// arithmetic cannot come back to the seed.
constexpr Uint128 kGoldenRatio32 = 0x9E3779B9u;

// Digits are prepended from the lowest nibble up, so there are no leading zeros: 255 gives "ff".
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

// The product is taken in 128 bits, so it cannot overflow. The process id fits in 32 bits, so the
// XOR changes only the low bits of the nanosecond count.
Uint128 TemporaryNameSeed() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  Uint128 nanoseconds = static_cast<Uint128>(now.tv_sec) * 1000000000u +
                        static_cast<Uint128>(now.tv_nsec);
  return nanoseconds ^ static_cast<Uint128>(static_cast<unsigned>(getpid()));
}

std::string TemporaryFileName(std::string_view file_name, Uint128 seed, int attempt) {
  // The sum wraps modulo 2^128: an all-ones seed at attempt 1 gives 0x9e3779b8.
  Uint128 value = seed + static_cast<Uint128>(attempt) * kGoldenRatio32;
  const std::string suffix = "." + Hex(value) + ".quilvex-tmp";
  std::string name = LossyUtf8(file_name);
  // A long name is cut (at a character's start) so the temporary name still
  // fits where the target's did.
  const std::size_t room = kLongestFileName - 1 - suffix.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + suffix;
}

// An empty folder means the root. Names are taken relative to the open folder's descriptor. Links,
// folders and other non-regular files are skipped because fstatat does not follow links.
void RemoveStaleTemporaryFiles(std::string_view folder, std::time_t now) {
  const std::string folder_path(folder.empty() ? std::string_view("/") : folder);
  DIR* listing = opendir(folder_path.c_str());
  if (listing == nullptr) return;
  while (const struct dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!IsTemporaryFileName(name)) continue;
    struct stat info;
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    // A modification time in the future gives a negative age, so that file is kept too.
    if (now - info.st_mtime < kStaleTemporaryAge) continue;
    (void)unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
}

bool IsTemporaryFileName(std::string_view name) {
  constexpr std::string_view kEnding = ".quilvex-tmp";
  // The shortest accepted name is ".a.0.quilvex-tmp", which has 16 bytes. Anything of 15 bytes or
  // fewer is refused here.
  if (name.size() <= kEnding.size() + 3 || name[0] != '.' || !name.ends_with(kEnding)) return false;
  const std::string_view rest = name.substr(1, name.size() - 1 - kEnding.size());
  const std::size_t dot = rest.rfind('.');
  // Splits at the last dot. The name part must not be empty, and the hex part must have 1 to 32
  // digits, 32 being the most a 128-bit value needs.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size() || rest.size() - dot - 1 > 32) return false;
  return std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(dot) + 1, rest.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

qx::Result<std::monostate> WriteAtomically(std::string_view folder, std::string_view file_name,
                                           std::string_view target, std::string_view bytes,
                                           const AtomicWriteOptions& options) {
  const Uint128 seed = options.seed ? *options.seed : TemporaryNameSeed();
  std::string temporary;
  int fd = -1;
  // Only EEXIST moves on to the next name. Any other error returns at once, and at that point no
  // temporary file exists to clean up.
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
  // If the target does not exist, the file keeps 0666 minus the umask. fchmod is not reduced by
  // the umask, so the target's bits carry over exactly.
  if (stat(target_path.c_str(), &existing) == 0) {
    if (fchmod(fd, existing.st_mode & 0777) != 0) return fail(SystemError(errno));
  }
  auto written = options.write_all ? options.write_all(fd, bytes) : WriteAll(fd, bytes);
  if (!written.ok()) return fail(written.error());
  if (fsync(fd) != 0) return fail(SystemError(errno));
  int closed = close(fd);
  // Reset before the result is checked, so fail does not close the descriptor a second time after
  // a failed close.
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
  // What a write that was killed midway left behind goes now.
  RemoveStaleTemporaryFiles(folder, std::time(nullptr));
  return std::monostate{};
}

}  // namespace quilvex::host
