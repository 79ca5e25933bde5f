/*
 * Starts the runtimes of engine packages, talks to them in frames, and encodes and decodes the
 * binary fields of their requests and answers. Spawn forks a child with pipes and reports a failed
 * exec through a third, close-on-exec pipe. PackageProcess::Start uses Spawn and then waits for
 * the ready frame. Call writes one frame and reads one; when either fails it reaps the runtime and
 * reports how it ended. PackageRequest appends little-endian fields, and PackageAnswer reads them
 * back, latching failure on a short answer. OutputOf runs a command to its end, which is how
 * version text is collected.
 */
#include "engines/adapters/packages/package_process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "base/utf16.h"

namespace qx::adapters {
namespace {

std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) {
    // sigdescr_np is glibc's description of a signal; when it has none, the number is used.
    const char* name = ::sigdescr_np(WTERMSIG(status));
    return name != nullptr ? name : "signal " + std::to_string(WTERMSIG(status));
  }
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

struct Child {
  pid_t pid = -1;
  int in = -1;   // the child's standard input, our end
  int out = -1;  // its standard output, our end
  int error = 0;  // errno when it couldn't be started
};

// Forks and execs `argv` (in `folder` unless it is empty) with pipes on its
// standard input and output, in our process group, dying with us. Returns
// once exec has succeeded or failed.
Child Spawn(const std::vector<std::string>& argv, const std::string& folder, bool merge_stderr) {
  Child child;
  int in[2], out[2], exec_error[2];
  // Every pipe is close-on-exec. dup2 clears that flag on the standard descriptors, so the program
  // keeps only those.
  if (::pipe2(in, O_CLOEXEC) != 0) return {.error = errno};
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(in[0]), ::close(in[1]);
    return {.error = e};
  }
  if (::pipe2(exec_error, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return {.error = e};
  }
  // The argument array is built before fork so that the child allocates nothing between fork and
  // exec.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come, so the child
    // exits instead.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    if (merge_stderr) ::dup2(out[1], STDERR_FILENO);
    // When chdir fails, exec is skipped and chdir's errno is what gets reported.
    if (folder.empty() || ::chdir(folder.c_str()) == 0) ::execv(args[0], args.data());
    const int e = errno;
    [[maybe_unused]] ssize_t ignored = ::write(exec_error[1], &e, sizeof e);
    ::_exit(127);
  }
  // errno is saved right after fork because the close calls that follow may change it.
  const int fork_error = errno;
  ::close(in[0]);
  ::close(out[1]);
  ::close(exec_error[1]);
  if (pid < 0) {
    ::close(in[1]), ::close(out[0]), ::close(exec_error[0]);
    return {.error = fork_error};
  }
  // The pipe closes at exec; bytes in it mean exec failed.
  int exec_errno = 0;
  ssize_t got;
  // read gives 0 when exec succeeded and closed the last write end, or the child's errno when exec
  // failed.
  do got = ::read(exec_error[0], &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  ::close(exec_error[0]);
  if (got > 0) {
    ::close(in[1]), ::close(out[0]);
    // The failed child is waited for so it leaves no zombie.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {.error = exec_errno};
  }
  return {.pid = pid, .in = in[1], .out = out[0]};
}

}  // namespace

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int StatusNumber(int status) {
  // Example: killed by SIGKILL (9) gives 137; exit(3) gives 3.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return status;
}

PackageProcess::PackageProcess(std::string engine, std::vector<std::string> argv,
                               std::string folder)
    : engine_(std::move(engine)), argv_(std::move(argv)), folder_(std::move(folder)) {}

PackageProcess::~PackageProcess() { Stop(); }

std::optional<Error> PackageProcess::Start() {
  if (running()) return std::nullopt;
  // A runtime that is gone shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const auto failed = [this](int number) {
    return Error{"Couldn’t load the " + engine_ + " engine (" + std::to_string(number) + ")"};
  };
  Child child = Spawn(argv_, folder_, /*merge_stderr=*/false);
  if (child.pid < 0) return failed(child.error);
  pid_ = child.pid;
  to_runtime_ = child.in;
  from_runtime_ = child.out;
  reader_ = std::make_unique<worker::FrameReader>(from_runtime_);
  // Raised on every spawn, before the ready frame, so a cached text from an earlier runtime is
  // never trusted.
  ++generation_;
  Result<std::optional<std::string>> ready = reader_->Next();
  // A runtime that ends before being ready reports its own status, for example an exit status of 1
  // gives "(1)".
  if (!ready.ok() || !ready.value()) return failed(StatusNumber(Reap()));
  ready_text_ = std::move(*ready.value());
  return std::nullopt;
}

int PackageProcess::Stop() {
  CloseFd(to_runtime_);
  CloseFd(from_runtime_);
  reader_.reset();
  if (pid_ <= 0) return 0;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

int PackageProcess::Reap() {
  // Its own end (an exception, running out of memory) is the news, not the
  // kill that makes sure it is gone: give it a moment to finish exiting.
  int status = 0;
  pid_t ended = 0;
  // Polls up to 200 times, 1 ms apart, about 0.2 s in all.
  for (int tries = 0; tries < 200 && ended == 0; ++tries) {
    ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == 0) ::usleep(1000);
  }
  // When the runtime ended on its own, its status is kept. pid_ is cleared first so that Stop only
  // closes the pipes and sends no kill.
  if (ended == pid_) {
    pid_ = -1;
    Stop();
    return status;
  }
  return Stop();
}

Result<std::string> PackageProcess::Call(std::string_view request) {
  // Returns at once when the runtime is running; otherwise this is where a stopped runtime
  // restarts.
  if (std::optional<Error> failed = Start()) return *failed;
  const auto stopped = [this] {
    return Error{"The " + engine_ + " engine stopped (" + HowItEnded(Reap()) + ")."};
  };
  // A dead runtime shows up here as a failed write because SIGPIPE is ignored. Reap clears pid_,
  // so the next Call starts a fresh runtime.
  if (worker::WriteFrame(to_runtime_, request)) return stopped();
  Result<std::optional<std::string>> answer = reader_->Next();
  if (!answer.ok() || !answer.value()) return stopped();
  return std::move(*answer.value());
}

PackageRequest& PackageRequest::U8(std::uint8_t v) {
  bytes_.push_back(static_cast<char>(v));
  return *this;
}

PackageRequest& PackageRequest::U32(std::uint32_t v) {
  // Lowest byte first: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

PackageRequest& PackageRequest::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

PackageRequest& PackageRequest::Str8(std::u16string_view text) {
  const std::string utf8 = Utf16ToUtf8(text);
  // The length counts UTF-8 bytes, not UTF-16 units: "é" gives 2.
  U32(static_cast<std::uint32_t>(utf8.size()));
  bytes_.append(utf8);
  return *this;
}

// The count is in code units, and each unit is written low byte first.
PackageRequest& PackageRequest::Str16(std::u16string_view text) {
  U32(static_cast<std::uint32_t>(text.size()));
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 2 * text.size());
  char* out = bytes_.data() + at;
  for (char16_t unit : text) {
    *out++ = static_cast<char>(unit & 0xFF);
    *out++ = static_cast<char>(unit >> 8);
  }
  return *this;
}

std::string_view PackageAnswer::Take(std::size_t n) {
  // Failure latches: once set, every later read yields empty, and U8 and U32 yield 0.
  if (failed_ || n > rest_.size()) {
    failed_ = true;
    return {};
  }
  std::string_view out = rest_.substr(0, n);
  rest_.remove_prefix(n);
  return out;
}

std::uint8_t PackageAnswer::U8() {
  std::string_view b = Take(1);
  return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint32_t PackageAnswer::U32() {
  std::string_view b = Take(4);
  if (b.empty()) return 0;
  std::uint32_t v = 0;
  // Reads from b[3] down to b[0], undoing the lowest-byte-first order of PackageRequest::U32.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[i]);
  return v;
}

std::string_view PackageAnswer::Ints(std::size_t count) {
  // Comparing count with rest/4 before multiplying keeps 4 * count from overflowing on a garbled
  // count.
  if (count > rest_.size() / 4) {
    failed_ = true;
    return {};
  }
  return Take(4 * count);
}

std::string EnginesFolder() {
  char path[PATH_MAX];
  // readlink does not add a terminator, so one byte is kept spare and the length comes from its
  // result.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "engines";
  std::string program(path, static_cast<std::size_t>(n));
  const std::size_t slash = program.rfind('/');
  std::string folder = program.substr(0, slash);  // build/bin
  const std::size_t up = folder.rfind('/');
  // Example: /opt/q/bin/qvx gives /opt/q/share/quilvex/engines.
  return folder.substr(0, up == std::string::npos ? 0 : up) + "/share/quilvex/engines";
}

std::optional<std::string> OutputOf(const std::vector<std::string>& argv) {
  Child child = Spawn(argv, "", /*merge_stderr=*/true);
  if (child.pid < 0) return std::nullopt;
  ::close(child.in);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(child.out, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(child.out);
  int status = 0;
  // Output is read to its end before waiting, so a child that fills the pipe is not left blocked.
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

std::string HelperVersion(const std::string& program) {
  const std::optional<std::string> printed = OutputOf({program, "--version"});
  if (!printed) return "";
  // With no newline the whole output is the version line.
  return printed->substr(0, printed->find('\n'));
}

}  // namespace qx::adapters
