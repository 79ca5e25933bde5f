// How much a run costs through quilvex-worker compared with the library
// called in the same process: the price of the framing, the JSON both ways
// and the pipes. Prints the times and their ratio; asserts nothing.
//
//   worker_bench [--worker PATH] [--runs N]

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/adapters/pcre2/pcre2_adapter.h"
#include "engines/adapters/pcre2/pcre2_module.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using qx::json::Value;

// Each date takes kTextLength / kDates = 250 units of text, so the text is exactly kTextLength
// long only while kTextLength is a multiple of kDates and 250 exceeds the 11-unit date.
constexpr std::size_t kTextLength = 5'000'000;
constexpr std::size_t kDates = 20'000;
// A named group y and two numbered ones, so the replacement below, "$3.$2.${y}", turns 1900-01-01
// into 01.01.1900 and uses both kinds of reference.
constexpr char16_t kPattern[] = u"(?<y>\\d{4})-(\\d\\d)-(\\d\\d)";

// Prose with exactly kDates dates spread evenly, kTextLength units long.
std::u16string MakeText() {
  const std::u16string filler =
      u"The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. ";
  const std::size_t per_date = kTextLength / kDates;  // 250 units: a date and filler
  std::u16string text;
  text.reserve(kTextLength);
  for (std::size_t i = 0; i < kDates; ++i) {
    // The year runs 1900 to 2099, so it always has four digits, and the day stops at 28, so every
    // date is valid in every month; each date is 11 characters with its space, well within
    // date[16].
    const int year = 1900 + static_cast<int>(i % 200), month = 1 + static_cast<int>(i % 12),
              day = 1 + static_cast<int>(i % 28);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d ", year, month, day);
    text += qx::AsciiToUtf16(date);
    // Tops the text up to the next 250-unit boundary: whole copies of the filler first, then a cut
    // copy whose length (i + 1) * per_date - text.size() lands exactly on the boundary, so the
    // next date starts at i * 250.
    while (text.size() < (i + 1) * per_date) {
      text.append(filler, 0, std::min(filler.size(), (i + 1) * per_date - text.size()));
    }
  }
  return text;
}

// Takes a copy so sorting leaves the caller's order alone; with an even count it returns the upper
// middle value. runs is at least 1, so values is never empty here.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A worker whose answers are awaited one run at a time.
class Worker {
 public:
  // Both callbacks run on the worker process's side and only record under mutex_, waking Run; a
  // failed start ends the bench at once.
  explicit Worker(const std::string& program) {
    auto started = qx::worker::WorkerProcess::Start(
        [this](std::string message) {
          std::lock_guard lock(mutex_);
          last_ = std::move(message);
          changed_.notify_all();
        },
        [this](qx::worker::WorkerExit) {
          std::lock_guard lock(mutex_);
          ended_ = true;
          changed_.notify_all();
        },
        {program});
    if (!started.ok()) {
      std::fprintf(stderr, "worker_bench: %s\n", started.error().message.c_str());
      std::exit(1);
    }
    process_ = std::move(started).value();
  }

  // Posts `request` and waits for the message that ends the run (its
  // result, carrying "ok"); returns that message.
  std::string Run(std::string request) {
    std::unique_lock lock(mutex_);
    // Cleared before posting, so a message left from the previous run can't be taken as this run's
    // answer.
    last_.reset();
    lock.unlock();
    process_->Post(std::move(request));
    lock.lock();
    for (;;) {
      changed_.wait(lock, [this] { return last_.has_value() || ended_; });
      // A message that arrived before the end is still read first; exit only when the worker ended
      // with nothing to read.
      if (ended_ && !last_) {
        std::fprintf(stderr, "worker_bench: the worker ended\n");
        std::exit(1);
      }
      std::string message = std::move(*last_);
      last_.reset();
      // Messages without an "ok" key don't end the run; the loop drops them and waits for the
      // next.
      if (message.find("\"ok\":") != std::string::npos) return message;
    }
  }

  // The worker's peak resident memory, in MiB, from /proc.
  double PeakMemory() const {
    std::ifstream status("/proc/" + std::to_string(process_->pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // VmHWM is given in kB, so dividing by 1024 gives MiB; atof skips the spaces after the
      // label. A missing line gives 0.
      if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    }
    return 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> last_;
  bool ended_ = false;
  std::unique_ptr<qx::worker::WorkerProcess> process_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string program = qx::worker::DefaultWorkerProgram();
  int runs = 7;
  // Options are read in pairs; an unknown option skips its value, a last option with no value is
  // ignored, and a --runs that isn't a number gives 0, raised to 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--worker") program = argv[i + 1];
    else if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }

  const std::u16string text = MakeText();
  const std::u16string replacement = u"$3.$2.${y}";

  auto loaded = qx::adapters::pcre2::LoadPcre2Adapter();
  if (!loaded.ok()) return 1;
  qx::adapters::EngineAdapter& adapter = *loaded.value();

  // The request without text is the one timed as "text cached"; it is always sent right after one
  // that carried the text.
  const auto request_json = [&](bool with_text, bool with_replacement) {
    qx::protocol::RunRequest request;
    request.id = 1;
    request.flavor = u"pcre2";
    request.source = kPattern;
    request.flags = u"g";
    if (with_text) request.text = text;
    if (with_replacement) request.replacement = replacement;
    return qx::json::SerializeUtf8(qx::protocol::RunRequestJson(request));
  };

  Worker worker(program);
  worker.Run(request_json(true, false));  // loads PCRE2

  std::printf("PCRE2 %s: a %zu-character text with %zu matches of %s, median of %d runs\n",
              qx::adapters::pcre2::LibraryVersion().c_str(), text.size(), kDates,
              qx::Utf16ToUtf8(kPattern).c_str(), runs);
  std::printf("%-36s %10s %10s %8s %9s\n", "", "library", "worker", "ratio", "answer");
  for (bool with_replacement : {false, true}) {
    const std::string with_text = request_json(true, with_replacement);
    const std::string cached = request_json(false, with_replacement);
    std::vector<double> direct, sent, kept;
    std::size_t answer_size = 0;
    // Interleaved, so that a busy machine slows all three alike.
    for (int i = 0; i < runs; ++i) {
      qx::adapters::RunInput input;
      input.source = kPattern;
      input.flags = u"g";
      input.text = text;
      if (with_replacement) input.replacement = replacement;
      auto start = Clock::now();
      qx::protocol::RunAnswer answer = adapter.Run(input, qx::protocol::kMaxMatches);
      direct.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      // Requiring all kDates matches makes sure the library did the full search before its time is
      // compared with the worker's.
      if (!answer.ok() || answer.value().matches.size() != kDates) {
        std::fprintf(stderr, "worker_bench: unexpected answer\n");
        return 1;
      }
      start = Clock::now();
      // Only the size of the answer to the request with the text is kept; it is printed in MB per
      // row.
      answer_size = worker.Run(with_text).size();
      sent.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      start = Clock::now();
      (void)worker.Run(cached);
      kept.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double d = Median(direct);
    const char* what = with_replacement ? "replace" : "search";
    const std::pair<const char*, double> rows[] = {{"text sent (5.0 MB request)", Median(sent)},
                                                   {"text cached", Median(kept)}};
    for (const auto& [how, w] : rows) {
      // The ratio is worker time over library time, so 2.00 means the worker took twice as long.
      std::printf("%-8s %-27s %7.1f ms %7.1f ms %7.2f× %6.2f MB\n", what, how, d, w, w / d,
                  answer_size / 1e6);
    }
  }
  std::printf("worker peak memory: %.0f MiB\n", worker.PeakMemory());
  return 0;
}
