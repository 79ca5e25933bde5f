// The adapter shared by the engine packages that answer a whole run in one
// call (Java's and .NET's): the request goes over as it is, the package
// searches, replaces and tries the tests by its own runtime's rules, and
// answers a RunResult in UTF-16 offsets, or that the replaced text would be
// too long.
//
// The adapter measures `elapsed` itself around the call, drops `tests` when
// the request had none, and decodes replacement escapes first when asked:
// neither runtime reads \n or \t in a replacement.

#ifndef QX_ENGINES_ADAPTERS_PACKAGES_RUN_PACKAGE_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_PACKAGES_RUN_PACKAGE_ADAPTER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/adapters/packages/package_process.h"

namespace qx::adapters {

// A package's answer read into a run: the RunResult's fields and the names of
// the pattern's groups by number (empty for group 0 and unnamed groups).
struct PackageRun {
  protocol::RunSuccess run;
  std::vector<std::u16string> names;
};

// Reads a package's answer (UTF-8 JSON). `{"tooLong": true}` gives the
// TooLongMessage error, `ok` false its `error`, anything unreadable a message
// that says so.
[[nodiscard]] Result<PackageRun> ReadPackageAnswer(std::string_view engine, std::string_view json);

class RunPackageAdapter final : public EngineAdapter {
 public:
  explicit RunPackageAdapter(std::unique_ptr<PackageProcess> process);

  protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches) override;

  // Compile and Find go through a run too, for callers that want the pieces.
  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override;
  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override;

 private:
  // One call; `keep` says whether the package should keep `text` for later
  // runs (the run's text) or search it once (a test string, a Find).
  Result<PackageRun> Call(std::u16string_view source, std::u16string_view flags,
                          std::u16string_view text, bool keep,
                          std::optional<std::u16string_view> replacement, std::int32_t max_matches,
                          std::span<const std::u16string> tests);

  std::unique_ptr<PackageProcess> process_;
  std::u16string kept_text_;
  std::uint64_t kept_generation_ = 0;
  bool kept_valid_ = false;
  std::u16string source_;
  std::u16string flags_;
};

}  // namespace qx::adapters

#endif  // QX_ENGINES_ADAPTERS_PACKAGES_RUN_PACKAGE_ADAPTER_H_
