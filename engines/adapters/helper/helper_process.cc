/*
 * Runs a helper program as a child process and exchanges framed requests with it over two pipes:
 * Start forks and execs it, Call writes one frame and reads one answer frame, Stop closes the
 * pipes, kills and reaps it. Call first calls Start, which does nothing while running().
 * HelperVersionLines runs the program once with --version, and HelperWriter and HelperReader build
 * and read the little-endian fields of request and answer bytes.
 */
#include "engines/adapters/helper/helper_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace qx::adapters {
namespace {

// Leaves fd at -1 so a later close of the same field does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A killed child reads as its signal's description, exit(3) as "exit status 3".
std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = ::sigdescr_np(WTERMSIG(status));
    return name != nullptr ? name : "signal " + std::to_string(WTERMSIG(status));
  }
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

}  // namespace

HelperProcess::HelperProcess(std::string what, std::string program)
    : what_(std::move(what)), program_(std::move(program)) {}

HelperProcess::~HelperProcess() { Stop(); }

std::optional<Error> HelperProcess::Start() {
  // Returning early lets Call invoke Start before every request.
  if (running()) return std::nullopt;
  // A helper that is gone shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const auto failed = [this](int number) {
    return Error{"Couldn’t load " + what_ + " (" + std::to_string(number) + ")"};
  };
  // in carries requests to the child's stdin, out brings its stdout back, exec_error reports a
  // failed exec.
  int in[2], out[2], exec_error[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return failed(errno);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    // errno is saved before close can change it; each failure closes the pipes already made.
    const int e = errno;
    ::close(in[0]), ::close(in[1]);
    return failed(e);
  }
  if (::pipe2(exec_error, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return failed(e);
  }
  // Taken before fork: if the parent died before PR_SET_PDEATHSIG took hold, getppid differs and
  // the child quits instead of running orphaned.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    // argv holds only the program; the helper gets no arguments.
    char* const argv[] = {const_cast<char*>(program_.c_str()), nullptr};
    ::execv(program_.c_str(), argv);
    // Exec failed: its errno goes through exec_error for the parent to report.
    const int e = errno;
    [[maybe_unused]] ssize_t ignored = ::write(exec_error[1], &e, sizeof e);
    ::_exit(127);
  }
  // Saved right after fork, before the closes can overwrite it.
  const int fork_error = errno;
  ::close(in[0]);
  ::close(out[1]);
  ::close(exec_error[1]);
  if (pid < 0) {
    ::close(in[1]), ::close(out[0]), ::close(exec_error[0]);
    return failed(fork_error);
  }
  // The pipe closes at exec; bytes in it mean exec failed.
  int exec_errno = 0;
  ssize_t got;
  // Blocks until exec closes the write end through O_CLOEXEC (read gives 0) or the child writes
  // its errno; the parent closed its own write end first, or this read would never end.
  do got = ::read(exec_error[0], &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  ::close(exec_error[0]);
  // The fields are set before a failed exec is handled so that Stop closes the pipes and reaps
  // that child.
  pid_ = pid;
  to_helper_ = in[1];
  from_helper_ = out[0];
  reader_ = std::make_unique<worker::FrameReader>(from_helper_);
  if (got > 0) {
    Stop();
    return failed(exec_errno);
  }
  return std::nullopt;
}

std::string HelperProcess::Stop() {
  CloseFd(to_helper_);
  CloseFd(from_helper_);
  reader_.reset();
  // The pipes are closed first, so stopping a helper that never started still leaves no descriptor
  // open.
  if (pid_ <= 0) return "not running";
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return HowItEnded(status);
}

Result<std::string> HelperProcess::Call(std::string_view request) {
  if (std::optional<Error> failed = Start()) return *failed;
  const auto stopped = [this] {
    // Reap it first: its own end (a crash, running out of memory) is the news,
    // not the kill that makes sure it is gone.
    int status = 0;
    pid_t ended = 0;
    // Polls up to 100 times, 1 ms apart, for the helper to end on its own before Stop kills it.
    for (int tries = 0; tries < 100 && ended == 0; ++tries) {
      ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == 0) ::usleep(1000);
    }
    std::string how;
    if (ended == pid_) {
      // Already reaped: pid_ is cleared so Stop only closes the pipes and neither kills nor waits
      // on that pid.
      pid_ = -1;
      how = HowItEnded(status);
      Stop();
    } else {
      how = Stop();
    }
    std::string what = what_;
    if (!what.empty() && what[0] >= 'a' && what[0] <= 'z') what[0] = static_cast<char>(what[0] - 'a' + 'A');
    return Error{what + " stopped (" + how + ")."};
  };
  // A true result from WriteFrame is taken as a failed write; with SIGPIPE ignored, a gone helper
  // shows up here.
  if (worker::WriteFrame(to_helper_, request)) return stopped();
  Result<std::optional<std::string>> answer = reader_->Next();
  // A read error and an end of stream without a frame both mean the helper stopped.
  if (!answer.ok() || !answer.value()) return stopped();
  return std::move(*answer.value());
}

std::vector<std::string> HelperVersionLines(const std::string& program) {
  // Not a request: the helper's own --version, so no frame is needed.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(out[1], STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--version"), nullptr};
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string printed;
  if (pid > 0) {
    char buffer[256];
    for (;;) {
      const ssize_t got = ::read(out[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // Stops at end of output, on an error, or once more than 4096 bytes are held, so a chatty
      // program can't grow this without end.
      if (got <= 0 || printed.size() > 4096) break;
      printed.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(out[0]);
  int status = 0;
  if (pid > 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::vector<std::string> lines;
  // Lines count only after an exit with status 0; a failed fork, a signal or a nonzero exit gives
  // none.
  if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return lines;
  // Splits on '\n' with no empty line after a final newline: "a\nb\n" gives "a" and "b".
  for (std::size_t at = 0; at < printed.size();) {
    std::size_t end = printed.find('\n', at);
    if (end == std::string::npos) end = printed.size();
    lines.push_back(printed.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

HelperWriter& HelperWriter::U8(std::uint8_t v) {
  bytes_.push_back(static_cast<char>(v));
  return *this;
}

HelperWriter& HelperWriter::U32(std::uint32_t v) {
  // Little-endian, lowest byte first: 258 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

HelperWriter& HelperWriter::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

HelperWriter& HelperWriter::Str(std::string_view utf8) {
  // A string is its byte length as a U32, then its bytes.
  U32(static_cast<std::uint32_t>(utf8.size()));
  bytes_.append(utf8);
  return *this;
}

std::string_view HelperReader::Take(std::size_t n) {
  // Once failed, every later read fails too and returns empty, so an answer can be read whole and
  // failed() checked once.
  if (failed_ || n > rest_.size()) {
    failed_ = true;
    return {};
  }
  std::string_view out = rest_.substr(0, n);
  rest_.remove_prefix(n);
  return out;
}

std::uint8_t HelperReader::U8() {
  std::string_view b = Take(1);
  // A short read gives 0; callers go by failed(), not the value.
  return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint32_t HelperReader::U32() {
  std::string_view b = Take(4);
  if (b.empty()) return 0;
  std::uint32_t v = 0;
  // Rebuilds the little-endian value from its last byte down.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[i]);
  return v;
}

// A short length read leaves failed set, so Take returns an empty view.
std::string_view HelperReader::Str() { return Take(U32()); }

}  // namespace qx::adapters
