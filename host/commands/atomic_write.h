// The atomic write: a file is either replaced by its complete new content or
// left as it was, never half written.
//
// The bytes go to a fresh temporary file beside the target, are flushed to the
// disk, and the temporary file is renamed over the target (rename is atomic
// within one folder). The temporary name is ".{name}.{hex}.quilvex-tmp", where
// hex walks from a seed (the time in nanoseconds, the process id mixed into
// its low bits) in steps of the golden-ratio constant 0x9E3779B9, so two
// writers to one target, in one process or two, pick different names, and
// exclusive creation turns a clash into a retry with the next name.
//
//   auto written = WriteAtomically("/home/u", "notes.txt", "/home/u/notes.txt", text);
//   if (!written.ok()) return written.error().message;
#ifndef QUILVEX_HOST_COMMANDS_ATOMIC_WRITE_H_
#define QUILVEX_HOST_COMMANDS_ATOMIC_WRITE_H_

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace quilvex::host {

using Uint128 = unsigned __int128;

// How many temporary names a write tries before giving up.
inline constexpr int kTemporaryNameAttempts = 16;

// The message when all kTemporaryNameAttempts names were taken.
inline constexpr char kNoFreeTemporaryName[] = "no free name for a temporary file";

// Seams for tests; the defaults are the real thing.
struct AtomicWriteOptions {
  // When set, replaces the time-and-process seed.
  std::optional<Uint128> seed;
  // Writes all bytes to the temporary file's descriptor (default: WriteAll).
  // A test makes it fail to stand for a full disk between creation and rename.
  std::function<qx::Result<std::monostate>(int fd, std::string_view bytes)> write_all;
};

// The longest file name the system takes, in bytes.
inline constexpr std::size_t kLongestFileName = 255;

// A temporary file this old (seconds) is one a killed write left behind: no
// write takes that long.
inline constexpr std::time_t kStaleTemporaryAge = 15 * 60;

// True for ".{name}.{hex}.quilvex-tmp", the names temporary files take.
[[nodiscard]] bool IsTemporaryFileName(std::string_view name);

// Removes the temporary files in `folder` older than kStaleTemporaryAge at
// `now`; errors are ignored. Every write does this after its rename.
void RemoveStaleTemporaryFiles(std::string_view folder, std::time_t now);

// The seed of a write: nanoseconds since the Unix epoch, XORed with the
// process id in the low bits.
[[nodiscard]] Uint128 TemporaryNameSeed();

// The temporary file name of attempt `attempt` (0-based) for `file_name`:
// ".{file_name}.{hex}.quilvex-tmp", hex being seed + attempt × 0x9E3779B9
// (modulo 2^128) in lower-case hexadecimal without leading zeros. A file name
// that is not valid UTF-8 appears with replacement characters; one too long
// for the whole to fit kLongestFileName is cut at a character's start.
[[nodiscard]] std::string TemporaryFileName(std::string_view file_name, Uint128 seed,
                                            int attempt);

// Replaces `target` (the file `file_name` in `folder`) with `bytes`.
// The temporary file is created with mode 0666 before the umask; when the
// target exists, it gets the target's permission bits (rwx for user, group and
// others; set-id bits are not carried over). After the rename the folder is
// flushed; a failure there is ignored. On any failure after the temporary
// file was created, it is removed and the target is untouched. Errors: the
// system's text, or kNoFreeTemporaryName.
[[nodiscard]] qx::Result<std::monostate> WriteAtomically(
    std::string_view folder, std::string_view file_name, std::string_view target,
    std::string_view bytes, const AtomicWriteOptions& options = {});

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_COMMANDS_ATOMIC_WRITE_H_
