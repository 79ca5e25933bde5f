// Small POSIX file helpers shared by the commands and the engine scheme.
// Errors carry the system's own text (strerror), which is what the page shows
// for any file-system failure without a message of its own.
#ifndef QUILVEX_HOST_COMMANDS_FILE_IO_H_
#define QUILVEX_HOST_COMMANDS_FILE_IO_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace quilvex::host {

// The system's text for the error number `error_number`, as an Error.
[[nodiscard]] qx::Error SystemError(int error_number);

// Reads the whole regular file at `path`. A folder, a pipe, a device or a
// socket is refused without reading (a pipe could block for ever), and so is a
// file longer than `max_size` bytes. Follows symbolic links.
[[nodiscard]] qx::Result<std::string> ReadWholeFile(const std::string& path,
                                                    std::size_t max_size);

// Writes all of `bytes` to `fd`, retrying short writes and EINTR. On failure
// the Error holds the system's text.
[[nodiscard]] qx::Result<std::monostate> WriteAll(int fd, std::string_view bytes);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_COMMANDS_FILE_IO_H_
