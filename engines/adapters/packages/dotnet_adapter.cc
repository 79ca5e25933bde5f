/*
 * Loads the .NET engine by starting Mono on the package assembly as a PackageProcess and wrapping
 * the started process in a RunPackageAdapter. It also asks Mono for its version once per process
 * and keeps the major and minor numbers.
 */
#include "engines/adapters/packages/dotnet_adapter.h"

#include <optional>
#include <utility>

#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/run_package_adapter.h"

namespace qx::adapters::dotnet {

Result<std::unique_ptr<EngineAdapter>> LoadDotnetAdapter(const std::string& engines_folder) {
  auto process = std::make_unique<PackageProcess>(
      // Mono's heap bound keeps it inside the worker's memory cap; env execs mono in its place.
      ".NET", std::vector<std::string>{"/usr/bin/env", "MONO_GC_PARAMS=max-heap-size=768m", kMono,
                                       engines_folder + "/dotnet/QuilvexRegex.exe"});
  // When the start fails, its error is returned and the process object is destroyed with it.
  if (std::optional<Error> failed = process->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::make_unique<RunPackageAdapter>(std::move(process)));
}

std::string DotnetVersion() {
  // The static initializer runs once, so a failed or unparsable run is remembered as an empty
  // string too.
  static const std::string version = []() -> std::string {
    // "Mono JIT compiler version 6.8.0.105 (Debian …)": the release's first two numbers.
    const std::optional<std::string> out = OutputOf({kMono, "--version"});
    if (!out) return "";
    const std::string key = "version ";
    const std::size_t at = out->find(key);
    if (at == std::string::npos) return "";
    const std::size_t begin = at + key.size();
    std::size_t end = begin;
    int dots = 0;
    while (end < out->size() && (((*out)[end] >= '0' && (*out)[end] <= '9') ||
                                 ((*out)[end] == '.' && ++dots < 2))) {
      ++end;
    }
    return out->substr(begin, end - begin);
  }();
  return version;
}

}  // namespace qx::adapters::dotnet
