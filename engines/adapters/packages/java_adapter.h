// The `java` flavor: java.util.regex on the JVM of the system.
//
// The engine package (engines/java in the engines folder) is a small Java
// program, compiled by the build, with a class data archive recorded at build
// time so the JVM starts quickly. It answers a whole run per call
// (RunPackageAdapter); replacements follow Matcher.appendReplacement.

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_JAVA_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_JAVA_ADAPTER_H_

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::java {

// The launcher that runs the package.
inline constexpr const char* kJava = "/usr/bin/java";

// The command that runs the package, in the package's folder
// (JavaFolder): the class data archive names the jar by a relative path, so
// the package keeps its archive wherever it is installed.
[[nodiscard]] std::vector<std::string> JavaCommand();

// The package's folder in `engines_folder`.
[[nodiscard]] std::string JavaFolder(const std::string& engines_folder);

// Starts the JVM on the package and waits until it is ready. Fails with
// "Couldn’t load the Java engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadJavaAdapter(
    const std::string& engines_folder);

// The version of the JVM that kJava runs ("17.0.21.1"), read from its
// installation's release file without starting it; empty when unknown.
[[nodiscard]] std::string JavaVersion();

}  // namespace qx::adapters::java

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_JAVA_ADAPTER_H_
