/*
 * Builds the Go adapter as a helper engine over a PackageProcess running `program`; Go's compile
 * errors lose their prefix and gain a capital.
 */
#include "engines/adapters/go/go_adapter.h"

#include <vector>

#include "engines/adapters/helper/helper_engine.h"

namespace qx::adapters::go {

std::string CompileMessage(std::string_view go_message) {
  constexpr std::string_view kPrefix = "error parsing regexp: ";
  // A message without the prefix is only capitalised.
  if (go_message.starts_with(kPrefix)) go_message.remove_prefix(kPrefix.size());
  return UpperFirst(std::string(go_message));
}

Result<std::unique_ptr<EngineAdapter>> LoadGoAdapter(const std::string& program) {
  return LoadHelperEngine(std::make_unique<PackageProcess>("Go", std::vector<std::string>{program}), &CompileMessage);
}

}  // namespace qx::adapters::go
