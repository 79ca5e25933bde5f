// An engine that runs in a program of its own, and the little binary language
// the worker speaks with it.
//
// Engines written in their own language (Go's regexp, the Rust regex crate,
// the Pomsky compiler) run as helper programs. The worker starts a helper on
// first use and keeps it for its whole life; the helper is a child in the
// worker's process group with PR_SET_PDEATHSIG, so killing the worker (its
// group) kills the helper, and a worker that dies takes it along.
//
// Each call is one request and one answer, each a frame of framing.h (a
// 4-byte little-endian length, then the payload). Payloads are binary:
// little-endian integers, and strings as a uint32 byte length followed by
// UTF-8. HelperWriter and HelperReader build and walk them.
//
//   HelperProcess helper("the Go engine", path);
//   Result<std::string> answer = helper.Call(request.bytes());

#ifndef QX_ENGINES_ADAPTERS_HELPER_HELPER_PROCESS_H_
#define QX_ENGINES_ADAPTERS_HELPER_HELPER_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engines/worker/framing.h"

namespace qx::adapters {

class HelperProcess {
 public:
  // `what` names the engine in messages ("the Go engine", "Pomsky");
  // `program` is the helper's path. Nothing starts until Start or the first Call.
  HelperProcess(std::string what, std::string program);
  ~HelperProcess();  // kills the helper and waits for it

  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // Starts the helper unless it runs. Fails with "Couldn’t load {what}
  // ({status})", status being the system's error number when the program
  // couldn't be started.
  [[nodiscard]] std::optional<Error> Start();

  // Sends one request and waits for its answer, starting the helper first
  // when it doesn't run. When the helper dies during the call it is reaped
  // and the call fails with "{What} stopped ({how})."; the next call starts
  // a fresh helper.
  [[nodiscard]] Result<std::string> Call(std::string_view request);

  [[nodiscard]] bool running() const { return pid_ > 0; }

 private:
  // Kills the helper (if any), waits for it and says how it ended.
  std::string Stop();

  std::string what_;
  std::string program_;
  pid_t pid_ = -1;
  int to_helper_ = -1;    // the helper's standard input
  int from_helper_ = -1;  // its standard output
  std::unique_ptr<worker::FrameReader> reader_;
};

// The version a helper prints for `{program} --version`: its output's lines,
// without the line breaks; empty when it can't be run.
[[nodiscard]] std::vector<std::string> HelperVersionLines(const std::string& program);

// Builds a request payload.
class HelperWriter {
 public:
  explicit HelperWriter(char op) { bytes_.push_back(op); }
  HelperWriter& U8(std::uint8_t v);
  HelperWriter& U32(std::uint32_t v);
  HelperWriter& U64(std::uint64_t v);
  HelperWriter& Str(std::string_view utf8);
  [[nodiscard]] const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Walks an answer payload. A read past the end sets failed() and gives
// zeros and empty strings, so a caller checks once at the end.
class HelperReader {
 public:
  explicit HelperReader(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t U8();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::string_view Str();
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  std::string_view Take(std::size_t n);
  std::string_view rest_;
  bool failed_ = false;
};

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_HELPER_HELPER_PROCESS_H_
