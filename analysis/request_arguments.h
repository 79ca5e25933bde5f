// Reading the arguments of a core request (analysis/core_api.h): the one home
// of the checks and of the messages that name what is missing.

#ifndef QX_ANALYSIS_REQUEST_ARGUMENTS_H_
#define QX_ANALYSIS_REQUEST_ARGUMENTS_H_

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "engines/catalogue/catalogue.h"

namespace qx::request {

// "The core function “{fn}” needs {what}."
[[nodiscard]] Error Needs(std::string_view fn, std::string_view what);

// The argument `name` as a string; an error when it is missing or not one.
[[nodiscard]] Result<std::u16string_view> StringArgument(const json::Value& request, std::string_view fn,
                                                         std::u16string_view name);

// `flags`: optional (absent or null reads as no flags), a string of letters.
[[nodiscard]] Result<std::u16string_view> FlagsArgument(const json::Value& request, std::string_view fn);

// The flavor id under `name` ("flavor" unless said), turned into a Flavor.
[[nodiscard]] Result<catalogue::Flavor> FlavorArgument(const json::Value& request, std::string_view fn,
                                                       std::u16string_view name = u"flavor");

}  // namespace qx::request

#endif  // QX_ANALYSIS_REQUEST_ARGUMENTS_H_
