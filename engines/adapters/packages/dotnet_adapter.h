// The `dotnet` flavor: System.Text.RegularExpressions on Mono, whose regex is
// the .NET Core implementation.
//
// The engine package (engines/dotnet in the engines folder) is the assembly
// QuilvexRegex.exe, compiled by the build with mcs. Its Engine.Run answers a
// whole run per call (RunPackageAdapter); replacements follow Match.Result.

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_DOTNET_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_DOTNET_ADAPTER_H_

#include <memory>
#include <string>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::dotnet {

inline constexpr const char* kMono = "/usr/bin/mono";

// Starts Mono on the package in `engines_folder` and waits until it is ready.
// Fails with "Couldn’t load the .NET engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadDotnetAdapter(
    const std::string& engines_folder);

// Mono's version as titles write it ("6.8"), asked of it once and remembered;
// empty when it can't be run.
[[nodiscard]] std::string DotnetVersion();

}  // namespace qx::adapters::dotnet

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_DOTNET_ADAPTER_H_
