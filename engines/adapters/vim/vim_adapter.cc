/*
 * Runs Vim's regular-expression engine inside a long-lived batch-mode Vim and maps its answers to
 * the adapter protocol. VimProcess forks Vim with a pipe on standard input and one on descriptor
 * 3, and uses a temporary folder whose path reaches Vim in QUILVEX_VIM_EXCHANGE. Each call writes
 * request.json, sends one fixed command, and reads one JSON line back. Every spawn raises a
 * generation counter. VimAdapter compares that counter with the generations at which it last
 * compiled and last sent text, and resends the kept compile request or the text after Vim was
 * replaced. ReadFound turns Vim's UTF-8 byte offsets into UTF-16 through the map built when the
 * text was last sent.
 */
#include "engines/adapters/vim/vim_adapter.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/vim/vim_pattern.h"
#include "engines/protocol/run_messages.h"

// Read by Spawn to copy this process's environment into Vim's.
extern char** environ;

namespace qx::adapters::vim {
namespace {

constexpr char kVim[] = "/usr/bin/vim";
// Returned whenever a call gets no answer line, which is what a Vim killed or crashed mid-search
// produces.
constexpr char kOutOfStack[] = "Vim’s regex engine gave up on this pattern (it ran out of stack)";
// Returned when a file cannot be written or the answer's JSON does not have the expected shape.
constexpr char kBadAnswer[] = "The Vim engine gave an answer it couldn’t have.";
// What the helper's version line says, from `:version`.
constexpr char kVersionExpression[] =
    "matchstr(execute('version'), 'Vi IMproved \\zs\\d\\+\\.\\d\\+') . '.' . "
    "matchstr(execute('version'), 'Included patches: 1-\\zs\\d\\+')";

// One Vim in batch mode and the folder it exchanges requests through. Vim
// reads commands on its standard input, and the only command it is ever
// sent is `call QxServe()`: what a request carries goes in the folder's
// request.json (and text), and the answer comes back as one line on
// descriptor 3. Its standard output and error go nowhere, so nothing Vim
// might print can be taken for an answer.
class VimProcess {
 public:
  // argv_[0] goes straight to execve, which does no PATH search, so it must be a full path such as
  // kVim.
  explicit VimProcess(std::vector<std::string> argv) : argv_(std::move(argv)) {}
  // The exchange folder outlives restarts and is removed only here.
  ~VimProcess() {
    Stop();
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  VimProcess(const VimProcess&) = delete;
  VimProcess& operator=(const VimProcess&) = delete;

  // Does nothing while a Vim runs. SIGPIPE is ignored so that writing to a dead Vim fails with an
  // error instead of ending this process. The folder is made once and reused. Vim must first print
  // a line holding a "ready" key; otherwise it is stopped and its wait status goes into the
  // message.
  std::optional<Error> Start() {
    if (pid_ > 0) return std::nullopt;
    std::signal(SIGPIPE, SIG_IGN);
    const auto failed = [](int number) {
      return Error{"Couldn’t load the Vim engine (" + std::to_string(number) + ")"};
    };
    if (folder_.empty()) {
      const char* tmp = ::getenv("TMPDIR");
      std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quilvex-vim-XXXXXX";
      if (::mkdtemp(name.data()) == nullptr) return failed(errno);
      folder_ = name;
    }
    if (const int error = Spawn(); error != 0) return failed(error);
    // Counts every spawn, including one whose ready line never comes. It starts at 0, so 0 never
    // equals the generation of a running Vim.
    ++generation_;
    std::optional<std::string> ready = ReadLine();
    if (!ready) return failed(StatusNumber(Stop()));
    Result<json::Value> parsed = json::ParseUtf8(*ready);
    if (!parsed.ok() || parsed.value().Find(u"ready") == nullptr) return failed(StatusNumber(Stop()));
    return std::nullopt;
  }

  // Writes `text` as the helper's text file.
  [[nodiscard]] bool WriteText(std::string_view utf8) { return WriteFile("text", utf8); }

  // Sends `request` and reads the answer; a Vim that died in the call is
  // the engine's trap, and the next call starts a fresh one.
  Result<json::Value> Call(const json::Value& request) {
    // One that ended between calls is simply started again.
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      Stop();
    }
    if (std::optional<Error> failed = Start()) return *failed;
    // The request file is truncated and rewritten before the command is sent, because Vim reads it
    // when it runs QxServe.
    if (!WriteFile("request.json", json::SerializeUtf8(request))) return Error{kBadAnswer};
    static constexpr std::string_view kServe = "call QxServe()\n";
    std::optional<std::string> line;
    // A failed write, such as EPIPE now that SIGPIPE is ignored, leaves line empty and is treated
    // like a death.
    if (::write(to_vim_, kServe.data(), kServe.size()) == static_cast<ssize_t>(kServe.size())) line = ReadLine();
    // Stopping here reaps the dead Vim, so the next Call's Start spawns a fresh one with a new
    // generation.
    if (!line) {
      Stop();
      return Error{kOutOfStack};
    }
    Result<json::Value> answer = json::ParseUtf8(*line);
    if (!answer.ok() || !answer.value().is_object()) return Error{kBadAnswer};
    return std::move(answer).value();
  }

  [[nodiscard]] std::uint64_t generation() const { return generation_; }

 private:
  // True only if the flush succeeds; a file that failed to open leaves the stream failed, so this
  // returns false too.
  bool WriteFile(const char* name, std::string_view bytes) {
    std::ofstream out(folder_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
  }

  // Forks and execs Vim with a pipe on its standard input and one on
  // descriptor 3, in our process group, dying with us. Returns 0 or errno.
  int Spawn() {
    int in[2], answers[2], exec_error[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return errno;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
      const int e = errno;
      ::close(in[0]), ::close(in[1]);
      return e;
    }
    if (::pipe2(exec_error, O_CLOEXEC) != 0) {
      const int e = errno;
      ::close(in[0]), ::close(in[1]), ::close(answers[0]), ::close(answers[1]);
      return e;
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      // An inherited exchange variable is dropped so Vim sees exactly one value, this folder.
      if (std::string_view(*e).starts_with("QUILVEX_VIM_EXCHANGE=")) continue;
      environment.emplace_back(*e);
    }
    environment.push_back("QUILVEX_VIM_EXCHANGE=" + folder_);
    std::vector<char*> envp;
    // envp and args point into environment and argv_, which stay alive until execve.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& arg : argv_) args.push_back(arg.data());
    args.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only async-signal-safe calls until exec.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died before prctl took effect, the death signal would never come, so the
      // child quits at once.
      if (::getppid() != parent) ::_exit(127);
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::dup2(answers[1], 3);
      ::execve(args[0], args.data(), envp.data());
      // Hands execve's errno to the parent through the pipe that a successful exec would have
      // closed.
      const int e = errno;
      [[maybe_unused]] ssize_t ignored = ::write(exec_error[1], &e, sizeof e);
      ::_exit(127);
    }
    // Saved straight after fork, because the close calls below may change errno.
    const int fork_error = errno;
    if (null >= 0) ::close(null);
    ::close(in[0]);
    ::close(answers[1]);
    ::close(exec_error[1]);
    if (pid < 0) {
      ::close(in[1]), ::close(answers[0]), ::close(exec_error[0]);
      return fork_error;
    }
    int exec_errno = 0;
    ssize_t got;
    // Blocks until the exec succeeds (read returns 0) or the child reports an errno (read returns
    // its bytes). The read is retried when a signal interrupts it.
    do got = ::read(exec_error[0], &exec_errno, sizeof exec_errno);
    while (got < 0 && errno == EINTR);
    ::close(exec_error[0]);
    // The exec failed, so the child is reaped and its errno is returned instead of a running
    // process.
    if (got > 0) {
      ::close(in[1]), ::close(answers[0]);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return exec_errno;
    }
    // Leftover bytes from a previous Vim are discarded so they are never read as an answer.
    pid_ = pid;
    to_vim_ = in[1];
    from_vim_ = answers[0];
    buffered_.clear();
    return 0;
  }

  // Returns the next line without its '\n' and keeps any later bytes for the next call. Returns
  // nullopt on end of file or a read error, dropping a partial last line.
  std::optional<std::string> ReadLine() {
    for (;;) {
      const std::size_t end = buffered_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      char chunk[65536];
      const ssize_t got = ::read(from_vim_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Ends Vim (if it runs) and returns its wait status.
  int Stop() {
    // Closing the pipes first gives a Vim reading its input end of file, so it can exit by itself
    // before the kill.
    CloseFd(to_vim_);
    CloseFd(from_vim_);
    if (pid_ <= 0) return 0;
    // A Vim that ended by itself says how; give it a moment before the kill.
    int status = 0;
    pid_t ended = 0;
    // Polls up to 50 times, 1 ms apart, so a Vim that is ending gets about 50 ms before SIGKILL.
    for (int tries = 0; tries < 50 && ended == 0; ++tries) {
      ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == 0) ::usleep(1000);
    }
    // This also covers a waitpid error (-1); the kill and blocking wait still follow.
    if (ended != pid_) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
    return status;
  }

  std::vector<std::string> argv_;
  std::string folder_;
  pid_t pid_ = -1;
  int to_vim_ = -1;
  int from_vim_ = -1;
  std::string buffered_;
  // Raised by each Start that spawns, and read by VimAdapter to detect a replaced Vim.
  std::uint64_t generation_ = 0;
};

// What JSON can carry to Vim: its decoder drops a NUL (Vim's own stand-in
// for one is a line feed) and has no use for a lone surrogate.
std::u16string ForVim(std::u16string_view text) {
  // The UTF-8 round trip leaves only text Vim's JSON decoder can take. NUL then becomes a line
  // feed, which is how Vim's buffer holds one.
  std::u16string out = Utf8ToUtf16(Utf16ToUtf8(text));
  for (char16_t& c : out) {
    if (c == u'\0') c = u'\n';
  }
  return out;
}

json::Value Strings(const std::vector<std::u16string>& list) {
  json::Array array;
  for (const std::u16string& s : list) array.emplace_back(ForVim(s));
  return array;
}

// Holds the last compile request so it can be resent to a Vim started after the compile. It also
// holds the text last sent, with its offset map, so an unchanged text is not written again.
class VimAdapter final : public EngineAdapter {
 public:
  explicit VimAdapter(std::vector<std::string> command) : process_(std::move(command)) {}

  std::optional<Error> Start() { return process_.Start(); }

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view) override {
    // g is kept for Find; without it each line yields only its first match.
    all_ = flags.find(u'g') != std::u16string_view::npos;
    const VimPatternForms forms = ReadVimPattern(source);
    json::Value request = json::Object();
    request.Set(u"op", u"vm_compile");
    request.Set(u"pattern", ForVim(source));
    request.Set(u"wrappable", ForVim(forms.wrappable));
    request.Set(u"attempt", ForVim(forms.attempt));
    request.Set(u"bounds", Strings(forms.bounds));
    request.Set(u"fails", Strings(forms.fails));
    request.Set(u"lookaround", forms.lookaround);
    request.Set(u"multiline", forms.multiline);
    request.Set(u"icase", flags.find(u'i') != std::u16string_view::npos);
    compile_request_ = std::move(request);
    // Capped at 9 because Vim numbers its groups only up to \9; every hit must carry exactly this
    // many pairs.
    group_count_ = std::min<std::size_t>(forms.group_count, 9);
    return CompileKept();
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit, std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string>) override {
    // Refused before anything reaches Vim, so no expression is ever evaluated.
    if (replacement && replacement->starts_with(u"\\=")) return Error{kExpressionRefused};
    // A Vim started since the compile holds no pattern, and no text.
    if (process_.generation() != compiled_generation_) {
      Result<CompiledGroups> again = CompileKept();
      if (!again.ok()) return again.error();
    }
    // The text is resent when Vim is new or the text differs. On the first Find, text_generation_
    // is 0 against a generation of at least 1, so it always loads.
    const bool reload = process_.generation() != text_generation_ || text != text_;
    if (reload) {
      text_ = text;
      map_ = std::make_unique<Utf8OffsetMap>(text_);
      if (!process_.WriteText(Utf16ToUtf8(text_))) return Error{kBadAnswer};
    }
    json::Value request = json::Object();
    request.Set(u"op", u"vm_find");
    request.Set(u"reload", reload);
    // kFirstMatch also asks for all matches, with the limit sent alongside.
    request.Set(u"all", all_ || limit == kFirstMatch);
    request.Set(u"limit", static_cast<double>(limit));
    request.Set(u"template", replacement ? json::Value(ForVim(*replacement)) : json::Value());
    // The replaced-text limit left once the original text counts against it. A text at or over the
    // limit leaves 0, and the subtraction never wraps.
    const std::size_t room = protocol::kReplacedTextLimit > text.size() ? protocol::kReplacedTextLimit - text.size() : 0;
    request.Set(u"room", static_cast<double>(room));
    Result<json::Value> answer = process_.Call(request);
    if (!answer.ok()) {
      // Zeroing forces the text to be resent next time, even if the same Vim survived, since 0
      // matches no live generation.
      text_generation_ = 0;
      return answer.error();
    }
    text_generation_ = process_.generation();
    return ReadFound(answer.value(), text, replacement.has_value());
  }

  // Without g, Vim's :s takes the first match of every line rather than one in the whole text.
  bool EveryLine() const override { return true; }
  // Vim's replacement has escapes of its own; the shared decoding never runs.
  bool ReadsReplacementEscapes() const override { return true; }

 private:
  // A string "error" in the answer is Vim's own compile message. On success the generation is
  // recorded, and names gets one empty entry for the whole match plus one per group.
  Result<CompiledGroups> CompileKept() {
    Result<json::Value> answer = process_.Call(compile_request_);
    if (!answer.ok()) return answer.error();
    if (const json::Value* error = answer.value().Find(u"error"); error != nullptr && error->is_string()) {
      return Error{Utf16ToUtf8(error->as_string())};
    }
    compiled_generation_ = process_.generation();
    CompiledGroups compiled;
    compiled.group_count = group_count_;
    compiled.names.resize(group_count_ + 1);
    return compiled;
  }

  Result<FoundMatches> ReadFound(const json::Value& answer, std::u16string_view text, bool replacing) {
    if (const json::Value* error = answer.Find(u"error"); error != nullptr && error->is_string()) {
      return Error{Utf16ToUtf8(error->as_string())};
    }
    // Vim reports that the replaced text would not fit the room it was given.
    if (answer.Find(u"tooLong") != nullptr) return Error{protocol::TooLongMessage()};
    const json::Value* hits = answer.Find(u"hits");
    const json::Value* expansions = answer.Find(u"expansions");
    if (hits == nullptr || !hits->is_array() || expansions == nullptr || !expansions->is_array()) {
      return Error{kBadAnswer};
    }
    FoundMatches found;
    for (const json::Value& hit : hits->as_array()) {
      // A hit is a flat list of byte offsets: whole-match start and end, then a start and end for
      // each group. With 2 groups that is 6 numbers.
      if (!hit.is_array() || hit.as_array().size() != 2 * (group_count_ + 1)) return Error{kBadAnswer};
      const json::Array& spans = hit.as_array();
      std::vector<double> offsets;
      for (const json::Value& v : spans) {
        if (!v.is_number()) return Error{kBadAnswer};
        offsets.push_back(v.as_number());
      }
      protocol::MatchSpan match;
      // Byte offsets index the UTF-8 text sent at the last reload. For "é" (2 bytes), byte 2 maps
      // to unit 1.
      match.start = map_->ToUtf16(static_cast<std::size_t>(offsets[0]));
      match.end = map_->ToUtf16(static_cast<std::size_t>(offsets[1]));
      for (std::size_t group = 1; group <= group_count_; ++group) {
        // A negative offset marks a group that took no part in the match, so it is left out of the
        // list.
        if (offsets[2 * group] < 0 || offsets[2 * group + 1] < 0) continue;
        protocol::GroupSpan span;
        span.index = group;
        span.start = map_->ToUtf16(static_cast<std::size_t>(offsets[2 * group]));
        span.end = map_->ToUtf16(static_cast<std::size_t>(offsets[2 * group + 1]));
        match.groups.push_back(std::move(span));
      }
      found.matches.push_back(std::move(match));
    }
    if (!replacing) return found;
    // Each match must have exactly one expansion, or the answer is rejected.
    if (expansions->as_array().size() != found.matches.size()) return Error{kBadAnswer};
    for (const json::Value& expansion : expansions->as_array()) {
      if (!expansion.is_array()) return Error{kBadAnswer};
      std::u16string joined;
      bool first = true;
      // An expansion comes back as Vim lines, so a line break in the replacement splits it. The
      // lines are joined with '\n'.
      for (const json::Value& line : expansion.as_array()) {
        if (!line.is_string()) return Error{kBadAnswer};
        if (!first) joined += u'\n';
        first = false;
        // A line feed inside one of Vim's lines is a NUL.
        for (char16_t c : line.as_string()) joined += c == u'\n' ? u'\0' : c;
      }
      found.replacements.push_back(std::move(joined));
    }
    // Vim writes a file with its final line break whatever the last line
    // became: a match that took it gives it back.
    if (!found.matches.empty() && !text.empty() && text.back() == u'\n' && found.matches.back().end == text.size()) {
      found.replacements.back() += u'\n';
    }
    return found;
  }

  // compile_request_ and the two generations let Find detect a Vim that holds no pattern or a
  // stale text.
  VimProcess process_;
  json::Value compile_request_;
  std::uint64_t compiled_generation_ = 0;
  std::uint64_t text_generation_ = 0;
  std::u16string text_;
  std::unique_ptr<Utf8OffsetMap> map_;
  std::size_t group_count_ = 0;
  bool all_ = false;
};

}  // namespace

// The same batch-mode flags as VimVersion, plus -S to source the helper script from
// engines_folder.
std::vector<std::string> HelperCommand(const std::string& engines_folder) {
  return {kVim, "-u", "NONE", "-i", "NONE", "-N", "-n", "-es", "-S", engines_folder + "/vim/quilvex_vim.vim"};
}

// Runs a separate one-off Vim that writes the version and patch number to standard output.
// Trailing line breaks are stripped, and an empty string is returned when Vim cannot run.
std::string VimVersion() {
  const std::optional<std::string> printed =
      OutputOf({kVim, "-u", "NONE", "-i", "NONE", "-N", "-n", "-es", "-c",
                std::string("call writefile([") + kVersionExpression + "], '/dev/stdout')", "-c", "qa!"});
  if (!printed) return "";
  std::string version = *printed;
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  return version;
}

// Vim starts at load, so a missing or broken Vim fails here rather than on the first run.
Result<std::unique_ptr<EngineAdapter>> LoadVimAdapter(std::vector<std::string> command) {
  auto adapter = std::make_unique<VimAdapter>(std::move(command));
  if (std::optional<Error> failed = adapter->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::move(adapter));
}

}  // namespace qx::adapters::vim
