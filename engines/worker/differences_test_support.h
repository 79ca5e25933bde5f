// For the differential checks that hold Quilvex's answer, through a real
// quilvex-worker, against the engine run directly: the worker's answer as a
// plain value, a batch of cases handed to a program of the engine's own (one
// hex-coded case a line in, one answer a line out), and the case generator.

#ifndef QX_ENGINES_WORKER_DIFFERENCES_TEST_SUPPORT_H_
#define QX_ENGINES_WORKER_DIFFERENCES_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_test_support.h"

namespace qx::worker::differences {

// A capture group in the worker's UTF-16 offsets. It is compared field by field, so expectations
// can use ==.
struct Group {
  std::uint32_t index = 0;
  std::size_t start = 0, end = 0;
  friend bool operator==(const Group&, const Group&) = default;
};

struct Match {
  std::size_t start = 0, end = 0;
  std::vector<Group> groups;  // those that took part
  friend bool operator==(const Match&, const Match&) = default;
};

// What the worker answered one run.
struct Answer {
  // Stays false unless the worker's own result says ok. error is filled when the result is a
  // failure or when no result arrived.
  bool ok = false;
  std::string error;
  std::vector<Match> matches;
  // Left empty when the result has no replaced object, which happens when no replacement was sent.
  std::optional<std::u16string> replaced;
  std::vector<protocol::Span> replaced_spans;
};

// Flattens matches into one line such as "0-4 g1:0-2 g3:2-4 7-7", so a failed EXPECT_EQ shows a
// readable difference. An empty list gives "none" rather than an empty string.
inline std::string Describe(const std::vector<Match>& matches) {
  std::string out;
  for (const Match& m : matches) {
    if (!out.empty()) out += ' ';
    out += std::to_string(m.start) + "-" + std::to_string(m.end);
    for (const Group& g : m.groups) {
      out += " g" + std::to_string(g.index) + ":" + std::to_string(g.start) + "-" + std::to_string(g.end);
    }
  }
  return out.empty() ? "none" : out;
}

// One worker for a whole suite of runs.
class WorkerRuns {
 public:
  bool started() { return worker_.process() != nullptr; }
  const std::string& start_error() const { return worker_.start_error(); }

  Answer Run(std::u16string_view flavor, std::u16string_view source, std::u16string_view flags,
             std::u16string_view text, std::optional<std::u16string_view> replacement) {
    protocol::RunRequest request;
    // A fresh id for each run, so a late result for an earlier request is skipped instead of being
    // taken as this one.
    request.id = ++id_;
    request.flavor = std::u16string(flavor);
    request.source = std::u16string(source);
    request.flags = std::u16string(flags);
    request.text = std::u16string(text);
    if (replacement) request.replacement = std::u16string(*replacement);
    worker_.process()->Post(json::SerializeUtf8(protocol::RunRequestJson(request)));
    Answer answer;
    for (;;) {
      // Waits up to 120 seconds for each message. No message at all is reported as an error
      // instead of waiting forever.
      std::optional<std::string> message = worker_.Next(std::chrono::seconds(120));
      if (!message) {
        answer.error = "no answer from the worker";
        return answer;
      }
      Result<json::Value> parsed = json::ParseUtf8(*message);
      if (!parsed.ok()) continue;
      const json::Value& value = parsed.value();
      const json::Value* ok = value.Find(u"ok");
      const json::Value* id = value.Find(u"id");
      // Messages without ok, such as loading and loaded notices, and results for other ids are
      // skipped. The loop returns only on this request's result.
      if (ok == nullptr || id == nullptr || id->as_number() != request.id) continue;
      answer.ok = ok->as_bool();
      if (!answer.ok) {
        answer.error = Utf16ToUtf8(value.Find(u"error")->as_string());
        return answer;
      }
      // Reads only the unpacked match layout; the request built above never sets packed.
      for (const json::Value& m : value.Find(u"matches")->as_array()) {
        Match match{Size(m, u"start"), Size(m, u"end"), {}};
        for (const json::Value& g : m.Find(u"groups")->as_array()) {
          match.groups.push_back({static_cast<std::uint32_t>(Size(g, u"index")), Size(g, u"start"), Size(g, u"end")});
        }
        answer.matches.push_back(std::move(match));
      }
      if (const json::Value* replaced = value.Find(u"replaced")) {
        answer.replaced = replaced->Find(u"text")->as_string();
        for (const json::Value& s : replaced->Find(u"spans")->as_array()) {
          answer.replaced_spans.push_back({Size(s, u"start"), Size(s, u"end")});
        }
      }
      return answer;
    }
  }

 private:
  // JSON numbers arrive as doubles and are cast to offsets.
  static std::size_t Size(const json::Value& object, std::u16string_view key) {
    return static_cast<std::size_t>(object.Find(key)->as_number());
  }

  CollectedWorker worker_;
  int id_ = 0;
};

// Two lowercase digits per byte, high nibble first, so the byte 0xC3 becomes "c3".
inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Reverses Hex for lowercase digits. A trailing odd digit is ignored, because each step needs two.
inline std::string Unhex(std::string_view hex) {
  const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
  }
  return out;
}

// Runs `command` (through the shell) with `lines` on its standard input and
// gives back its output's lines.
inline std::vector<std::string> RunBatch(const std::string& command, const std::vector<std::string>& lines) {
  // The process id in the file name keeps concurrently running test processes from sharing one
  // input file.
  const std::string input_path =
      ::testing::TempDir() + "differences-" + std::to_string(::getpid()) + ".txt";
  {
    // The enclosing block closes the stream, so every line is flushed before the command reads the
    // file.
    std::ofstream input(input_path, std::ios::binary);
    for (const std::string& line : lines) input << line << '\n';
  }
  std::vector<std::string> out;
  // The shell redirects the file onto the command's input. If popen fails, the result is an empty
  // list.
  if (FILE* pipe = ::popen((command + " < " + input_path).c_str(), "r")) {
    std::string line;
    for (int ch; (ch = std::fgetc(pipe)) != EOF;) {
      // Only lines ended by a newline are kept.
      if (ch == '\n') out.push_back(std::exchange(line, std::string()));
      else line.push_back(static_cast<char>(ch));
    }
    ::pclose(pipe);
  }
  std::remove(input_path.c_str());
  return out;
}

// Runs `argv` (no shell between) and gives back its standard output.
inline std::string RunProgram(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  const pid_t child = ::fork();
  // In the child, the pipe replaces standard output before execv runs argv[0] as a path, with no
  // PATH search. 127 is the exit code if exec fails.
  if (child == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // read returns 0 at end of file only because the parent has already closed its own write end.
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  // The status is collected only to reap the child; it is not examined.
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

// Every sequence of 1 to `longest` pieces, pieces repeated: the generated
// templates (or patterns) of one shape.
inline std::vector<std::u16string> Sequences(const std::vector<std::u16string>& pieces, int longest) {
  // For pieces {a, b} and longest 2, the result is a, b, aa, ab, ba, bb: n + n² entries, shortest
  // first.
  std::vector<std::u16string> all, last = {u""};
  for (int length = 1; length <= longest; ++length) {
    std::vector<std::u16string> next;
    for (const std::u16string& before : last) {
      for (const std::u16string& piece : pieces) next.push_back(before + piece);
    }
    all.insert(all.end(), next.begin(), next.end());
    last = std::move(next);
  }
  return all;
}

}  // namespace qx::worker::differences

#endif  // QX_ENGINES_WORKER_DIFFERENCES_TEST_SUPPORT_H_
