// What an engine in another runtime costs to start: for Python, Java, .NET,
// Ruby and Perl, the time from starting the runtime to its ready frame (the
// loading notice's span), the first run after it, and a later run, each the
// median of several fresh starts. Then one run over a 5,000,000-character
// non-ASCII text with many matches per engine. Prints the times; asserts
// nothing.
//
//   packages_bench [--engines FOLDER] [--starts N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engines/adapters/packages/dotnet_adapter.h"
#include "engines/adapters/packages/java_adapter.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/python_adapter.h"
#include "engines/adapters/perl/perl_adapter.h"
#include "engines/adapters/ruby/ruby_adapter.h"
#include "engines/protocol/run_messages.h"

namespace {

using Clock = std::chrono::steady_clock;
using qx::adapters::EngineAdapter;
using qx::adapters::RunInput;
using Loader = std::function<qx::Result<std::unique_ptr<EngineAdapter>>(const std::string&)>;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Takes a copy so sorting leaves the caller's vector alone. With an even count it picks the upper
// middle value: for four values, index 2. It needs at least one value, which main ensures by
// skipping engines whose ready list stayed empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One benchmark row: how to load the engine, plus a pattern and replacement written in that
// engine's own syntax for a named group and a whole-match reference.
struct Engine {
  const char* name;
  Loader load;
  std::u16string pattern;
  std::u16string replacement;
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder = qx::adapters::EnginesFolder();
  int starts = 7;
  // Options come in pairs, so a trailing flag with no value is ignored. A --starts value below 1,
  // or one atoi can't read (giving 0), becomes 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--engines") folder = argv[i + 1];
    else if (arg == "--starts") starts = std::max(1, std::atoi(argv[i + 1]));
  }
  const Engine engines[] = {
      {"Python", &qx::adapters::python::LoadPythonAdapter, u"(?P<w>\\w+)é|😀", u"[\\g<0>]"},
      {"Java", &qx::adapters::java::LoadJavaAdapter, u"(?<w>\\w+)é|😀", u"[$0]"},
      {".NET", &qx::adapters::dotnet::LoadDotnetAdapter, u"(?<w>\\w+)é|😀", u"[$0]"},
      {"Ruby",
       [](const std::string& folder) {
         return qx::adapters::ruby::LoadRubyAdapter(qx::adapters::ruby::HelperCommand(folder));
       },
       u"(?<w>\\w+)é|😀", u"[\\0]"},
      {"Perl",
       [](const std::string& folder) {
         return qx::adapters::perl::LoadPerlAdapter(qx::adapters::perl::HelperCommand(folder));
       },
       u"(?<w>\\w+)é|😀", u"[$&]"},
  };
  std::u16string big;
  while (big.size() < 5'000'000) big += u"alpha café 😀 naïve x1 12345 ";
  big.resize(5'000'000);

  std::printf("%-8s %12s %12s %12s %16s\n", "engine", "ready ms", "first run", "next run",
              "5M text, g+repl");
  for (const Engine& e : engines) {
    std::vector<double> ready, first, next;
    double big_ms = 0;
    for (int s = 0; s < starts; ++s) {
      // The clock starts before loading, so the ready time covers starting the runtime and waiting
      // for its ready frame.
      const auto started = Clock::now();
      auto loaded = e.load(folder);
      if (!loaded.ok()) {
        std::printf("%-8s %s\n", e.name, loaded.error().message.c_str());
        // A failed load stops this engine's starts. If it failed on the first start, ready stays
        // empty and the row is skipped below.
        break;
      }
      ready.push_back(Ms(started));
      std::unique_ptr<EngineAdapter> adapter = std::move(loaded).value();
      RunInput input;
      input.source = e.pattern;
      input.flags = u"g";
      input.text = u"café 😀 naïve é";
      input.replacement = e.replacement;
      // The same input runs twice on one adapter, so the cost of the first run is kept apart from
      // the steady one.
      auto run_started = Clock::now();
      (void)adapter->Run(input, qx::protocol::kMaxMatches);
      first.push_back(Ms(run_started));
      run_started = Clock::now();
      (void)adapter->Run(input, qx::protocol::kMaxMatches);
      next.push_back(Ms(run_started));
      // The long text runs only on the first start, so big_ms is one timing, not a median.
      if (s == 0) {
        input.text = big;
        run_started = Clock::now();
        const qx::protocol::RunAnswer answer = adapter->Run(input, qx::protocol::kMaxMatches);
        big_ms = Ms(run_started);
        // A failed big run prints its message, but its time still appears in the row.
        if (!answer.ok()) std::printf("%-8s %s\n", e.name, answer.error().message.c_str());
      }
    }
    if (ready.empty()) continue;
    std::printf("%-8s %12.1f %12.1f %12.1f %16.1f\n", e.name, Median(ready), Median(first),
                Median(next), big_ms);
  }
  return 0;
}
