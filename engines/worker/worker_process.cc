#include "engines/worker/worker_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <limits.h>
#include <optional>
#include <utility>

#include "engines/worker/framing.h"

namespace qx::worker {
namespace {

Error SystemError(std::string what, int error) {
  return Error{std::move(what) + ": " + std::strerror(error)};
}

// Forks every worker from one thread that is never stopped. PR_SET_PDEATHSIG
// fires when the thread that forked the child ends, so forking from a
// short-lived thread (a bridge command's) would kill the worker with it.
class Launcher {
 public:
  static Launcher& Instance() {
    // Never destroyed: its thread must outlive every worker.
    static Launcher* launcher = new Launcher();
    return *launcher;
  }

  // Starts `program` with `stdin_fd` and `stdout_fd` as its standard input
  // and output, in a new process group, and waits until it has been exec'd.
  Result<pid_t> Spawn(const std::string& program, int stdin_fd, int stdout_fd) {
    Job job{&program, stdin_fd, stdout_fd, {}};
    std::future<Result<pid_t>> done = job.done.get_future();
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(&job);
    }
    wake_.notify_one();
    return done.get();
  }

 private:
  struct Job {
    const std::string* program;
    int stdin_fd;
    int stdout_fd;
    std::promise<Result<pid_t>> done;
  };

  Launcher() { std::thread([this] { Loop(); }).detach(); }

  void Loop() {
    for (;;) {
      Job* job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = jobs_.front();
        jobs_.pop_front();
      }
      job->done.set_value(Fork(*job->program, job->stdin_fd, job->stdout_fd));
    }
  }

  static Result<pid_t> Fork(const std::string& program, int stdin_fd, int stdout_fd) {
    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec) without a word.
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) return SystemError("Couldn’t start the worker", errno);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t parent = ::getpid();

    // No signal handler of the host may run in the child before exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only async-signal-safe calls from here to exec.
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);  // the host died before prctl
      if (::dup2(stdin_fd, STDIN_FILENO) < 0 || ::dup2(stdout_fd, STDOUT_FILENO) < 0) {
        const int error = errno;
        (void)!::write(status[1], &error, sizeof error);
        ::_exit(127);
      }
      // Descriptors the host opened without close-on-exec must not leak in.
      ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      ::sigaction(SIGPIPE, &standard, nullptr);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(program.c_str(), argv);
      const int error = errno;
      (void)!::write(status[1], &error, sizeof error);
      ::_exit(127);
    }
    const int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(status[1]);
    if (pid < 0) {
      ::close(status[0]);
      return SystemError("Couldn’t start the worker", fork_error);
    }
    // Also here, so the group exists whichever side runs first.
    ::setpgid(pid, pid);
    int exec_error = 0;
    ssize_t got;
    do {
      got = ::read(status[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    ::close(status[0]);
    if (got > 0) {
      ::waitpid(pid, nullptr, 0);
      return SystemError("Couldn’t start " + program, exec_error);
    }
    return pid;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job*> jobs_;
};

WorkerExit ExitOf(int status) {
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

}  // namespace

std::string DefaultWorkerProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "quilvex-worker";
  std::string self(path, static_cast<std::size_t>(length));
  return self.substr(0, self.rfind('/') + 1) + "quilvex-worker";
}

Result<std::unique_ptr<WorkerProcess>> WorkerProcess::Start(MessageCallback on_message,
                                                            ExitCallback on_exit, Options options) {
  const std::string program = options.program.empty() ? DefaultWorkerProgram() : options.program;
  if (::access(program.c_str(), X_OK) != 0) {
    return SystemError("Couldn’t find the matching worker " + program, errno);
  }
  int to_worker[2], from_worker[2];
  if (::pipe2(to_worker, O_CLOEXEC) != 0) return SystemError("Couldn’t start the worker", errno);
  if (::pipe2(from_worker, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(to_worker[0]);
    ::close(to_worker[1]);
    return SystemError("Couldn’t start the worker", error);
  }
  Result<pid_t> pid = Launcher::Instance().Spawn(program, to_worker[0], from_worker[1]);
  ::close(to_worker[0]);
  ::close(from_worker[1]);
  if (!pid.ok()) {
    ::close(to_worker[1]);
    ::close(from_worker[0]);
    return pid.error();
  }
  return std::unique_ptr<WorkerProcess>(new WorkerProcess(
      pid.value(), to_worker[1], from_worker[0], std::move(on_message), std::move(on_exit)));
}

WorkerProcess::WorkerProcess(pid_t pid, int to_worker, int from_worker,
                             MessageCallback on_message, ExitCallback on_exit)
    : pid_(pid),
      to_worker_(to_worker),
      from_worker_(from_worker),
      on_message_(std::move(on_message)),
      on_exit_(std::move(on_exit)) {
  waiter_ = std::thread([this] { WaitLoop(); });
  reader_ = std::thread([this] { ReadLoop(); });
  writer_ = std::thread([this] { WriteLoop(); });
}

WorkerProcess::~WorkerProcess() {
  Terminate();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_all();
  writer_.join();
  waiter_.join();
  reader_.join();
  ::close(to_worker_);
  ::close(from_worker_);
}

void WorkerProcess::Post(std::string message) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || exited_) return;
    outgoing_.push_back(std::move(message));
  }
  wake_writer_.notify_one();
}

void WorkerProcess::Terminate() {
  std::lock_guard lock(mutex_);
  // Once the process is reaped its id may be reused; until then (exited_
  // unset) the id, and so the group id, is still this worker's.
  if (!exited_) ::kill(-pid_, SIGKILL);
}

void WorkerProcess::ReadLoop() {
  FrameReader reader(from_worker_);
  for (;;) {
    Result<std::optional<std::string>> frame = reader.Next();
    if (!frame.ok()) {
      // Output that is not frames: the worker is broken; end it.
      Terminate();
      break;
    }
    if (!frame.value()) break;
    on_message_(std::move(*frame.value()));
  }
  // The exit comes after the last message, so wait for the waiter.
  std::unique_lock lock(mutex_);
  exit_known_.wait(lock, [this] { return exit_.has_value(); });
  const WorkerExit exit = *exit_;
  lock.unlock();
  on_exit_(exit);
}

void WorkerProcess::WaitLoop() {
  // Wait without reaping, so the id (and with it the group id) cannot be
  // reused while the group is killed.
  siginfo_t info{};
  int waited;
  do {
    waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  } while (waited != 0 && errno == EINTR);
  {
    std::lock_guard lock(mutex_);
    // Helpers the worker started must not outlive it; killing them also
    // closes any copy of the worker's output they hold, which ends ReadLoop.
    if (waited == 0) ::kill(-pid_, SIGKILL);
    exited_ = true;
    stopping_ = true;
    outgoing_.clear();
  }
  wake_writer_.notify_all();
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(pid_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  std::lock_guard lock(mutex_);
  // ECHILD: someone else reaped it (SIGCHLD set to SIG_IGN); the status is lost.
  exit_ = reaped == pid_ ? ExitOf(status) : WorkerExit{};
  exit_known_.notify_all();
}

void WorkerProcess::WriteLoop() {
  // A worker that died leaves a pipe without a reader; writing to it must
  // fail with EPIPE here, not raise SIGPIPE in the host.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  for (;;) {
    std::string message;
    {
      std::unique_lock lock(mutex_);
      wake_writer_.wait(lock, [this] { return stopping_ || !outgoing_.empty(); });
      if (stopping_) return;
      message = std::move(outgoing_.front());
      outgoing_.pop_front();
    }
    if (WriteFrame(to_worker_, message)) {
      std::lock_guard lock(mutex_);
      stopping_ = true;  // later posts are dropped
      outgoing_.clear();
      return;
    }
  }
}

}  // namespace qx::worker
