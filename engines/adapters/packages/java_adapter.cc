#include "engines/adapters/packages/java_adapter.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/run_package_adapter.h"

namespace qx::adapters::java {

std::string JavaFolder(const std::string& engines_folder) { return engines_folder + "/java"; }

std::vector<std::string> JavaCommand() {
  return {kJava,
          // The classes a run needs, recorded by the build; ignored (silently,
          // with logging off) when the JVM or the jar changed since.
          "-XX:SharedArchiveFile=quilvex-java.jsa", "-Xshare:auto",
          // One small heap and no concurrent collector threads to start; the
          // heap's bound keeps the JVM inside the worker's memory cap.
          "-XX:+UseSerialGC", "-Xmx768m",
          // Standard output carries frames: the JVM's own words go elsewhere.
          "-XX:+DisplayVMOutputToStderr", "-Xlog:disable",
          // Group names sit behind a package-private method in Java 17.
          "--add-opens", "java.base/java.util.regex=ALL-UNNAMED",
          "-cp", "quilvex-java.jar", "QuilvexJava"};
}

Result<std::unique_ptr<EngineAdapter>> LoadJavaAdapter(const std::string& engines_folder) {
  auto process =
      std::make_unique<PackageProcess>("Java", JavaCommand(), JavaFolder(engines_folder));
  if (std::optional<Error> failed = process->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::make_unique<RunPackageAdapter>(std::move(process)));
}

std::string JavaVersion() {
  static const std::string version = []() -> std::string {
    char resolved[PATH_MAX];
    if (::realpath(kJava, resolved) == nullptr) return "";
    std::string home(resolved);  // …/bin/java
    for (int up = 0; up < 2; ++up) {
      const std::size_t slash = home.rfind('/');
      if (slash == std::string::npos) return "";
      home.resize(slash);
    }
    std::ifstream release(home + "/release");
    std::string line;
    const std::string key = "JAVA_VERSION=\"";
    while (std::getline(release, line)) {
      if (line.rfind(key, 0) == 0 && line.size() > key.size() && line.back() == '"') {
        return line.substr(key.size(), line.size() - key.size() - 1);
      }
    }
    return "";
  }();
  return version;
}

}  // namespace qx::adapters::java
