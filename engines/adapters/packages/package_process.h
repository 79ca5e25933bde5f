// A regex engine that runs in a language runtime of its own (CPython, the
// JVM, Mono), and the small binary language the worker speaks with it.
//
// The worker starts the runtime on a program from the engine package the
// first time a flavor needs it, and keeps it for the rest of its life. The
// runtime is a child in the worker's process group with PR_SET_PDEATHSIG, so
// terminating the worker (killing its group) ends it too.
//
// Every message is a frame of engines/worker/framing.h. The program's first
// frame says it is ready (its payload is the runtime's version); until then
// the engine is not loaded, and a runtime that ends instead is a failed load.
// After that each request frame gets one answer frame.
//
//   PackageProcess python("Python", {"/usr/bin/python3", "-I", "-S", glue});
//   if (std::optional<Error> failed = python.Start()) return *failed;
//   Result<std::string> answer = python.Call(PackageRequest('C').Str8(u8"a+").bytes());

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_PACKAGE_PROCESS_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_PACKAGE_PROCESS_H_

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/utf16.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/framing.h"

namespace qx::adapters {

class PackageProcess {
 public:
  // `engine` names the engine in messages ("Python"); `argv` is the command,
  // argv[0] an absolute path; the runtime runs in `folder` when one is given,
  // else in the worker's own. Nothing runs until Start or the first Call.
  PackageProcess(std::string engine, std::vector<std::string> argv, std::string folder = "");
  ~PackageProcess();  // kills the runtime and waits for it

  PackageProcess(const PackageProcess&) = delete;
  PackageProcess& operator=(const PackageProcess&) = delete;

  // Starts the runtime unless it runs, and waits for its ready frame. Fails
  // with "Couldn’t load the {engine} engine ({status})": the system's error
  // number when the program can't be started, the exit status when it ends
  // before it is ready (128 + the signal's number for a signal).
  [[nodiscard]] std::optional<Error> Start();

  // Sends one request and waits for its answer, starting the runtime first
  // when it doesn't run. When the runtime dies during the call the call fails
  // with "The {engine} engine stopped ({how})." and the next call starts a
  // fresh one.
  [[nodiscard]] Result<std::string> Call(std::string_view request);

  [[nodiscard]] const std::string& engine() const { return engine_; }

  // What the ready frame said: the runtime's own version text.
  [[nodiscard]] const std::string& ready_text() const { return ready_text_; }

  // Counts the runtimes started so far; a new value means state kept inside
  // the runtime (a cached text) is gone.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

  [[nodiscard]] bool running() const { return pid_ > 0; }

 private:
  // Ends the runtime (if any), waits for it and returns its wait status.
  int Stop();
  // Reaps a runtime whose pipe closed; its wait status.
  int Reap();

  std::string engine_;
  std::vector<std::string> argv_;
  std::string folder_;
  pid_t pid_ = -1;
  int to_runtime_ = -1;    // its standard input
  int from_runtime_ = -1;  // its standard output
  std::unique_ptr<worker::FrameReader> reader_;
  std::string ready_text_;
  std::uint64_t generation_ = 0;
};

// Builds a request: one operation byte, then fields. Integers are
// little-endian; Str8 is a uint32 byte length and UTF-8 (lone surrogates
// become U+FFFD), Str16 a uint32 count of code units and UTF-16LE, exact.
class PackageRequest {
 public:
  explicit PackageRequest(char op) { bytes_.push_back(op); }
  PackageRequest& U8(std::uint8_t v);
  PackageRequest& U32(std::uint32_t v);
  PackageRequest& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  PackageRequest& U64(std::uint64_t v);
  PackageRequest& Str8(std::u16string_view text);
  PackageRequest& Str16(std::u16string_view text);
  [[nodiscard]] const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Walks an answer. A read past the end sets failed() and yields zeros and
// empty strings, so the caller checks once at the end.
class PackageAnswer {
 public:
  explicit PackageAnswer(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t U8();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::string_view Str8() { return Take(U32()); }
  // `count` 32-bit little-endian integers, as a view of the raw bytes.
  std::string_view Ints(std::size_t count);
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] bool at_end() const { return rest_.empty(); }
  [[nodiscard]] std::size_t remaining() const { return rest_.size(); }

 private:
  std::string_view Take(std::size_t n);
  std::string_view rest_;
  bool failed_ = false;
};

// Reads the matches a helper answers: `count` matches, each as its start and
// end, then a start and end per group 1 to `groups` (negative for a group that
// did not take part), all in `map`'s units; then, with a replacement, one
// replaced text per match. `names[n]` names group n when not empty. Check
// `answer.failed()` afterwards: a short or garbled answer stops the reading.
template <typename OffsetMap>
[[nodiscard]] FoundMatches ReadFoundMatches(PackageAnswer& answer, const OffsetMap& map, std::uint32_t count,
                                            std::uint32_t groups, std::span<const std::u16string> names,
                                            bool replacement) {
  FoundMatches found;
  // A match takes 8 bytes at least: a garbled count reserves no more than
  // the answer could hold.
  found.matches.reserve(std::min<std::size_t>(count, answer.remaining() / 8));
  for (std::uint32_t m = 0; m < count && !answer.failed(); ++m) {
    protocol::MatchSpan match;
    match.start = map.ToUtf16(static_cast<std::uint32_t>(answer.I32()));
    match.end = map.ToUtf16(static_cast<std::uint32_t>(answer.I32()));
    for (std::uint32_t group = 1; group <= groups; ++group) {
      const std::int32_t start = answer.I32();
      const std::int32_t end = answer.I32();
      if (start < 0 || end < 0) continue;
      protocol::GroupSpan span;
      span.index = group;
      if (group < names.size() && !names[group].empty()) span.name = names[group];
      span.start = map.ToUtf16(static_cast<std::size_t>(start));
      span.end = map.ToUtf16(static_cast<std::size_t>(end));
      match.groups.push_back(std::move(span));
    }
    found.matches.push_back(std::move(match));
  }
  if (replacement) {
    found.replacements.reserve(std::min<std::size_t>(count, answer.remaining() / 4));
    for (std::uint32_t m = 0; m < count && !answer.failed(); ++m) {
      found.replacements.push_back(Utf8ToUtf16(answer.Str8()));
    }
  }
  return found;
}

// The folder of the engine packages: "../share/quilvex/engines" from the
// folder of the running program, or "engines" in the working directory when
// the program's path can't be read.
[[nodiscard]] std::string EnginesFolder();

// Closes `fd` when it is open and marks it closed (-1).
void CloseFd(int& fd);

// The number a shell would give for a wait status: the exit status, or 128
// + the signal.
[[nodiscard]] int StatusNumber(int status);

// Runs `argv` to its end and gives its standard output and standard error,
// or nothing when it can't be started or doesn't end with status 0. For
// asking a runtime its version without starting an engine.
[[nodiscard]] std::optional<std::string> OutputOf(const std::vector<std::string>& argv);

// The first line a helper prints for `{program} --version`, or "" when it
// can't say (the title then keeps the version written in it).
[[nodiscard]] std::string HelperVersion(const std::string& program);

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_PACKAGE_PROCESS_H_
