/*
 * Runs the javascript flavor by sending each whole run as one JSON request to a node process, then
 * turning the answer into a RunAnswer with ReadPackageAnswer. JavaScriptAdapter owns the
 * PackageProcess and remembers the last text node accepted, together with that process's
 * generation. Because of this, the text is sent only when it, or the process, has changed. Compile
 * and Find always fail, so callers must use Run. NodeVersion asks node for its version once and
 * keeps the result.
 */
#include "engines/adapters/packages/javascript_adapter.h"

#include <cstdio>
#include <utility>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/run_package_adapter.h"

namespace qx::adapters::javascript {
namespace {

using json::Value;

class JavaScriptAdapter final : public EngineAdapter {
 public:
  explicit JavaScriptAdapter(std::unique_ptr<PackageProcess> process) : process_(std::move(process)) {}

  protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches) override {
    (void)max_matches;  // the page's run code lists at most its own 20,000, the same number
    json::Object request{{u"source", Value(std::u16string(input.source))}, {u"flags", Value(std::u16string(input.flags))}};
    // The text goes once per change and stays with node.
    const bool same = kept_valid_ && kept_generation_ == process_->generation() && input.text == kept_text_;
    if (!same) request.push_back({u"text", Value(std::u16string(input.text))});
    if (input.replacement) {
      request.push_back({u"replacement", Value(std::u16string(*input.replacement))});
      if (input.replacement_escapes) request.push_back({u"replacementEscapes", Value(true)});
    }
    if (input.tests) {
      json::Array tests;
      for (const std::u16string& test : *input.tests) tests.emplace_back(test);
      request.push_back({u"tests", Value(std::move(tests))});
    }
    Result<std::string> answer = process_->Call(json::SerializeUtf8(Value(std::move(request))));
    // A failed call drops the kept text, so the next run resends it whether or not node restarted.
    if (!answer.ok()) {
      kept_valid_ = false;
      return answer.error();
    }
    // Recorded only after a successful answer. The generation is read after Call because Call may
    // have started a fresh node, which raises it.
    if (!same) {
      kept_text_.assign(input.text);
      kept_generation_ = process_->generation();
      kept_valid_ = true;
    }
    Result<PackageRun> run = ReadPackageAnswer(process_->engine(), answer.value());
    if (!run.ok()) return run.error();
    // Tests the request did not ask for are dropped from the answer.
    if (!input.tests) run.value().run.tests.reset();
    return std::move(run.value().run);
  }

  // Whole runs only: the page's run code does the walk, the expansion and the tests.
  Result<CompiledGroups> Compile(std::u16string_view, std::u16string_view, std::u16string_view) override {
    return Error{"The JavaScript engine answers whole runs only."};
  }
  Result<FoundMatches> Find(std::u16string_view, long, std::optional<std::u16string_view>,
                            std::span<const std::u16string>) override {
    return Error{"The JavaScript engine answers whole runs only."};
  }

 private:
  std::unique_ptr<PackageProcess> process_;
  std::u16string kept_text_;
  std::uint64_t kept_generation_ = 0;
  bool kept_valid_ = false;
};

}  // namespace

Result<std::unique_ptr<EngineAdapter>> LoadJavaScriptAdapter(const std::string& engines_folder) {
  auto process = std::make_unique<PackageProcess>(
      "JavaScript", std::vector<std::string>{kNode, "quilvex-javascript.mjs"}, engines_folder + "/javascript");
  if (std::optional<Error> failed = process->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::make_unique<JavaScriptAdapter>(std::move(process)));
}

std::string NodeVersion() {
  // The static makes the popen run once per process; later calls return the cached text, even an
  // empty one.
  static const std::string version = []() -> std::string {
    std::FILE* pipe = ::popen((std::string(kNode) + " --version 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return "";
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    // node prints "v" followed by the version; anything else counts as unknown. Removing the "v"
    // and the line end gives "node 20.20.2" from "v20.20.2\n".
    if (!read || line[0] != 'v') return "";
    std::string text(line + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return "node " + text;
  }();
  return version;
}

}  // namespace qx::adapters::javascript
