// qvx: the command line of the analysis core and the engines, for people who
// script and for tests.
//
//   qvx run --flavor F [--flags L] [--replace T] [--escapes] [--test S]… [--time-limit MS] PATTERN [FILE]
//       Runs one request through a quilvex-worker (the one beside qvx) over
//       FILE, or standard input, and prints the RunResult as one line of
//       JSON. Exit status 0 when the run succeeded, 1 when it answered
//       ok: false, 2 for a usage error (unknown flavor, unreadable file).
//       Like the page, a run has 2,000 ms (--time-limit, 0 for no limit;
//       2 minutes while its engine loads): past it the worker is ended and
//       the page's message is printed as an ok: false answer.
//       For a Pomsky flavor PATTERN is a Pomsky expression: the worker
//       compiles it first, and the compiled regex runs in the target's
//       engine; when it compiles to nothing, the compiler's answer is printed
//       ({id, pomsky: {regex: null, diagnostics}} or {id, pomsky: null,
//       error}) and the exit status is 1.
//   qvx parse --flavor F [--flags L] PATTERN
//       Asks the core for the pattern's syntax tree and prints it as JSON;
//       exit status 1 with the core's message when it refuses.
//   qvx replacement --flavor F [--escapes] [--flags L] --pattern P TEMPLATE
//       Reads TEMPLATE as the flavor's replacement, its references checked
//       against the groups of P, and prints the tokens as a JSON list.
//   qvx explain --flavor F [--flags L] [--json] PATTERN
//       Describes the pattern part by part: an indented tree of rows, one a
//       line ("[badge `glyph` variant] label  @start-end"), or with --json the
//       core's explainPattern answer. Flags the flavor lacks are dropped, as
//       the page drops them.
//
// Arguments and files are UTF-8; an ill-formed sequence reads as U+FFFD.

#include <cstdio>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/core_api.h"
#include "analysis/explain/explain_json.h"
#include "analysis/explain/explain_pattern.h"
#include "analysis/tree/parse_pattern.h"
#include "base/json.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_process.h"
#include "tools/qvx/code_command.h"
#include "tools/qvx/convert_command.h"
#include "tools/qvx/test_command.h"

namespace {

constexpr char kUsage[] =
    "usage: qvx run --flavor F [--flags L] [--replace T] [--escapes] [--test S]... [--time-limit MS] PATTERN [FILE]\n"
    "       qvx parse --flavor F [--flags L] PATTERN\n"
    "       qvx replacement --flavor F [--escapes] [--flags L] --pattern P TEMPLATE\n"
    "       qvx explain --flavor F [--flags L] [--json] PATTERN\n"
    "       qvx convert --from F --to G [--flags L] [--replace T] [--escapes] PATTERN\n"
    "       qvx code --lang L --kind test|findall|replace|tests --flavor F [--flags L] [--replace T] PATTERN\n"
    "       qvx test FILE.quilvex | qvx test --library FILE.json\n";

constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;
constexpr int kWorkerFailed = 3;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "qvx: %s\n", message.c_str());
  return status;
}

struct Arguments {
  std::optional<std::string> flavor;
  std::string flags;
  std::optional<std::string> replacement;
  std::optional<std::string> pattern;
  bool escapes = false;
  bool json = false;
  std::vector<std::string> tests;
  std::vector<std::string> positional;
  // The run's time limit in milliseconds; 0 means none.
  long time_limit_ms = 2000;
};

// Reads the options that `command` allows; on a mistake returns the message.
std::optional<std::string> ReadArguments(const std::string& command, int argc, char** argv,
                                         Arguments& out) {
  const bool run = command == "run";
  const bool replacement = command == "replacement";
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      for (++i; i < argc; ++i) out.positional.push_back(argv[i]);
      break;
    }
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      out.positional.push_back(arg);
      continue;
    }
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    if (arg == "--escapes" && (run || replacement) && !value) {
      out.escapes = true;
      continue;
    }
    if (arg == "--json" && command == "explain" && !value) {
      out.json = true;
      continue;
    }
    const bool takes_value = arg == "--flavor" || arg == "--flags" ||
                             (run && (arg == "--replace" || arg == "--test" || arg == "--time-limit")) ||
                             (replacement && arg == "--pattern");
    if (!takes_value) return "unknown option " + arg + " for qvx " + command;
    if (!value) {
      if (i + 1 >= argc) return arg + " needs a value";
      value = argv[++i];
    }
    if (arg == "--flavor") out.flavor = *value;
    else if (arg == "--flags") out.flags = *value;
    else if (arg == "--replace") out.replacement = *value;
    else if (arg == "--pattern") out.pattern = *value;
    else if (arg == "--time-limit") {
      char* end = nullptr;
      errno = 0;
      const long ms = std::strtol(value->c_str(), &end, 10);
      if (value->empty() || *end != '\0' || errno != 0 || ms < 0) return "--time-limit needs milliseconds, such as 2000";
      out.time_limit_ms = ms;
    } else out.tests.push_back(*value);
  }
  if (!out.flavor) return "--flavor is required";
  if (replacement && !out.pattern) return "--pattern is required";
  return std::nullopt;
}

std::optional<qx::catalogue::Flavor> FlavorOrNull(const std::string& id) {
  return qx::catalogue::FlavorFromId(id);
}

std::string KnownFlavors() {
  std::string list;
  for (const auto& info : qx::catalogue::Flavors()) {
    if (!list.empty()) list += ", ";
    list += info.id;
  }
  return list;
}

std::optional<std::string> ReadAll(const std::optional<std::string>& path) {
  if (!path) {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return content.str();
}

// Milliseconds as seconds the way the page writes them: "2", "1.5".
std::string SecondsText(long ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

int Run(const Arguments& args) {
  const std::optional<qx::catalogue::Flavor> flavor = FlavorOrNull(*args.flavor);
  if (!flavor) {
    return Fail(kUsageError, "there’s no flavor “" + *args.flavor + "”; the flavors are " + KnownFlavors());
  }
  if (args.positional.empty() || args.positional.size() > 2) {
    return Fail(kUsageError, std::string("qvx run takes a pattern and at most one file\n") + kUsage);
  }
  const std::optional<std::string> file =
      args.positional.size() == 2 ? std::optional<std::string>(args.positional[1]) : std::nullopt;
  std::optional<std::string> text = ReadAll(file);
  if (!text) {
    return Fail(kUsageError, "couldn’t read " + *file + ": " + std::strerror(errno));
  }

  const qx::catalogue::Flavor run_flavor = qx::catalogue::RunFlavor(*flavor);
  qx::protocol::RunRequest request;
  request.id = 1;
  request.flavor = qx::Utf8ToUtf16(qx::catalogue::Info(run_flavor).id);
  request.source = qx::Utf8ToUtf16(args.positional[0]);
  // As the page does: only the letters the flavor has, in its order.
  std::string flags = qx::catalogue::EffectiveFlags(*flavor, args.flags);
  // Pomsky writes JavaScript for the u flag.
  if (qx::catalogue::IsPomskyFlavor(*flavor) && run_flavor == qx::catalogue::Flavor::kJavascript &&
      flags.find_first_of("uv") == std::string::npos) {
    flags += 'u';
  }
  request.flags = qx::Utf8ToUtf16(flags);
  request.text = qx::Utf8ToUtf16(*text);
  if (args.replacement) request.replacement = qx::Utf8ToUtf16(*args.replacement);
  request.replacement_escapes = args.escapes;
  if (!args.tests.empty()) {
    std::vector<std::u16string> tests;
    for (const std::string& test : args.tests) tests.push_back(qx::Utf8ToUtf16(test));
    request.tests = std::move(tests);
  }

  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::string> result;
  std::optional<qx::json::Value> result_value;
  std::optional<qx::worker::WorkerExit> ended;
  // The page's limits: the run's own, and two minutes while an engine loads.
  using Clock = std::chrono::steady_clock;
  const bool limited = args.time_limit_ms > 0;
  const auto run_limit = std::chrono::milliseconds(args.time_limit_ms);
  constexpr auto kLoadLimit = std::chrono::minutes(2);
  Clock::time_point deadline = Clock::now() + run_limit;
  bool loading = false;
  auto worker = qx::worker::WorkerProcess::Start(
      [&](std::string message) {
        // Progress notices carry neither "ok" nor "pomsky"; answers do.
        qx::Result<qx::json::Value> parsed = qx::json::ParseUtf8(message);
        if (!parsed.ok()) return;
        if (parsed.value().Find(u"ok") == nullptr && parsed.value().Find(u"pomsky") == nullptr) {
          std::lock_guard lock(mutex);
          loading = parsed.value().Find(u"loading") != nullptr;
          deadline = Clock::now() + (loading ? std::chrono::duration_cast<Clock::duration>(kLoadLimit) : run_limit);
          done.notify_all();
          return;
        }
        std::lock_guard lock(mutex);
        if (!result) {
          result = std::move(message);
          result_value = std::move(parsed).value();
        }
        done.notify_all();
      },
      [&](qx::worker::WorkerExit exit) {
        std::lock_guard lock(mutex);
        ended = exit;
        done.notify_all();
      });
  if (!worker.ok()) return Fail(kWorkerFailed, worker.error().message);
  std::optional<std::string> timed_out;  // "run" or "load" once a limit ran out
  // One request, one answer: the next request goes once this one is answered.
  const auto ask = [&](const qx::json::Value& message) -> std::optional<std::string> {
    std::unique_lock lock(mutex);
    result.reset();
    result_value.reset();
    loading = false;
    deadline = Clock::now() + run_limit;
    lock.unlock();
    worker.value()->Post(qx::json::SerializeUtf8(message));
    lock.lock();
    const auto answered = [&] { return result.has_value() || ended.has_value(); };
    if (!limited) {
      done.wait(lock, answered);
      return result;
    }
    // The deadline moves with the worker's notices, so wait for it anew each time.
    while (!answered() && Clock::now() < deadline) done.wait_until(lock, deadline);
    if (!answered()) timed_out = loading ? "load" : "run";
    return result;
  };
  const auto ended_early = [&] {
    if (timed_out) {
      // As the page says it, as the answer to the run.
      worker.value()->Terminate();
      const std::string label = qx::catalogue::Info(run_flavor).label;
      const std::string message =
          *timed_out == "load"
              ? "The " + label + " engine didn’t load within 2 minutes. Try again, or restart Quilvex."
              : "Stopped after " + SecondsText(args.time_limit_ms) + " s. The pattern may be backtracking catastrophically.";
      const std::string answer = qx::protocol::RunResultUtf8(1, qx::protocol::RunAnswer(qx::Error{message}));
      std::fwrite(answer.data(), 1, answer.size(), stdout);
      std::fputc('\n', stdout);
      return kRunFailed;
    }
    return Fail(kWorkerFailed,
                "the worker ended without answering (status " + std::to_string(ended->status()) + ")");
  };

  if (qx::catalogue::IsPomskyFlavor(*flavor)) {
    const std::optional<std::string> compiled = ask(qx::json::Value(qx::json::Object{
        {u"id", qx::json::Value(1)},
        {u"pomsky", qx::json::Value(request.source)},
        {u"target", qx::json::Value(request.flavor)},
    }));
    if (!compiled) return ended_early();
    const qx::json::Value* answer = result_value->Find(u"pomsky");
    const qx::json::Value* regex = answer != nullptr && answer->is_object() ? answer->Find(u"regex") : nullptr;
    if (regex == nullptr || !regex->is_string()) {
      worker.value()->Terminate();
      std::fwrite(compiled->data(), 1, compiled->size(), stdout);
      std::fputc('\n', stdout);
      return kRunFailed;
    }
    request.source = regex->as_string();
  }

  const std::optional<std::string> ran = ask(qx::protocol::RunRequestJson(request));
  if (!ran) return ended_early();
  const std::string answer = *ran;
  worker.value()->Terminate();
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  std::fputc('\n', stdout);
  return answer.find("\"ok\":true") != std::string::npos ? 0 : kRunFailed;
}

// Asks the core `call` and prints the value it answers.
int PrintCoreAnswer(const qx::json::Value& call) {
  const std::u16string answer_text = qx::CallCore(qx::json::Serialize(call));
  qx::Result<qx::json::Value> answer = qx::json::Parse(answer_text);
  if (!answer.ok()) return Fail(kRunFailed, "the core gave an answer that isn’t JSON");
  const qx::json::Value* ok = answer.value().Find(u"ok");
  if (ok == nullptr || !ok->is_bool() || !ok->as_bool()) {
    const qx::json::Value* error = answer.value().Find(u"error");
    return Fail(kRunFailed, error != nullptr && error->is_string()
                                ? qx::Utf16ToUtf8(error->as_string())
                                : "the core refused the request");
  }
  const qx::json::Value* value = answer.value().Find(u"value");
  const std::string out = qx::json::SerializeUtf8(value != nullptr ? *value : qx::json::Value());
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

int Parse(const Arguments& args) {
  if (!FlavorOrNull(*args.flavor)) {
    return Fail(kUsageError, "there’s no flavor “" + *args.flavor + "”; the flavors are " + KnownFlavors());
  }
  if (args.positional.size() != 1) {
    return Fail(kUsageError, std::string("qvx parse takes one pattern\n") + kUsage);
  }
  return PrintCoreAnswer(qx::json::Value(qx::json::Object{
      {u"fn", qx::json::Value(u"parsePattern")},
      {u"flavor", qx::json::Value(qx::Utf8ToUtf16(*args.flavor))},
      {u"flags", qx::json::Value(qx::Utf8ToUtf16(args.flags))},
      {u"pattern", qx::json::Value(qx::Utf8ToUtf16(args.positional[0]))},
  }));
}

int Replacement(const Arguments& args) {
  if (!FlavorOrNull(*args.flavor)) {
    return Fail(kUsageError, "there’s no flavor “" + *args.flavor + "”; the flavors are " + KnownFlavors());
  }
  if (args.positional.size() != 1) {
    return Fail(kUsageError, std::string("qvx replacement takes one template\n") + kUsage);
  }
  return PrintCoreAnswer(qx::json::Value(qx::json::Object{
      {u"fn", qx::json::Value(u"readReplacement")},
      {u"flavor", qx::json::Value(qx::Utf8ToUtf16(*args.flavor))},
      {u"flags", qx::json::Value(qx::Utf8ToUtf16(args.flags))},
      {u"pattern", qx::json::Value(qx::Utf8ToUtf16(*args.pattern))},
      {u"template", qx::json::Value(qx::Utf8ToUtf16(args.positional[0]))},
      {u"escapes", qx::json::Value(args.escapes)},
  }));
}

int Explain(const Arguments& args) {
  const std::optional<qx::catalogue::Flavor> flavor = FlavorOrNull(*args.flavor);
  if (!flavor) {
    return Fail(kUsageError, "there’s no flavor “" + *args.flavor + "”; the flavors are " + KnownFlavors());
  }
  if (args.positional.size() != 1) {
    return Fail(kUsageError, std::string("qvx explain takes one pattern\n") + kUsage);
  }
  const std::u16string flags = qx::Utf8ToUtf16(qx::catalogue::EffectiveFlags(*flavor, args.flags));
  const std::u16string pattern = qx::Utf8ToUtf16(args.positional[0]);
  if (args.json) {
    return PrintCoreAnswer(qx::json::Value(qx::json::Object{
        {u"fn", qx::json::Value(u"explainPattern")},
        {u"flavor", qx::json::Value(qx::Utf8ToUtf16(*args.flavor))},
        {u"flags", qx::json::Value(flags)},
        {u"pattern", qx::json::Value(pattern)},
    }));
  }
  const qx::tree::ParsedPattern parsed = qx::tree::ParsePattern(*flavor, pattern, flags);
  const std::string text = qx::Utf16ToUtf8(
      qx::explain::ExplainItemsToText(qx::explain::ExplainPattern(parsed, flags, *flavor, pattern)));
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "convert") return qvx::ConvertCommand(argc, argv);
  if (command == "code") return qvx::CodeCommand(argc, argv);
  if (command == "test") return qvx::TestCommand(argc, argv);
  if (command != "run" && command != "parse" && command != "replacement" && command != "explain") {
    return Fail(kUsageError, "unknown command “" + command + "”\n" + kUsage);
  }
  Arguments args;
  if (std::optional<std::string> mistake = ReadArguments(command, argc, argv, args)) {
    return Fail(kUsageError, *mistake + "\n" + kUsage);
  }
  if (command == "run") return Run(args);
  if (command == "explain") return Explain(args);
  return command == "parse" ? Parse(args) : Replacement(args);
}
