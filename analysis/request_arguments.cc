/*
 * Reads typed arguments out of a JSON request object. When a field is absent or of the wrong type,
 * it returns an Error naming the core function and what it needed, instead of a value.
 */
#include "analysis/request_arguments.h"

#include <optional>

#include "base/utf16.h"

namespace qx::request {

Error Needs(std::string_view fn, std::string_view what) {
  // For example, fn "explain" with what "“pattern” as a string" gives "The core function “explain”
  // needs “pattern” as a string."
  return Error{"The core function “" + std::string(fn) + "” needs " + std::string(what) + "."};
}

Result<std::u16string_view> StringArgument(const json::Value& request, std::string_view fn,
                                           std::u16string_view name) {
  const json::Value* value = request.Find(name);
  // An absent field and a non-string field give the same message.
  if (value == nullptr || !value->is_string()) return Needs(fn, "“" + Utf16ToUtf8(name) + "” as a string");
  return std::u16string_view(value->as_string());
}

Result<std::u16string_view> FlagsArgument(const json::Value& request, std::string_view fn) {
  const json::Value* flags = request.Find(u"flags");
  // Absent or null flags mean no flags: an empty view, not an error. Only a present non-string
  // value is refused.
  if (flags == nullptr || flags->is_null()) return std::u16string_view();
  if (!flags->is_string()) return Needs(fn, "“flags” as a string");
  return std::u16string_view(flags->as_string());
}

Result<catalogue::Flavor> FlavorArgument(const json::Value& request, std::string_view fn,
                                         std::u16string_view name) {
  Result<std::u16string_view> id = StringArgument(request, fn, name);
  if (!id.ok()) return id.error();
  const std::string utf8 = Utf16ToUtf8(id.value());
  std::optional<catalogue::Flavor> flavor = catalogue::FlavorFromId(utf8);
  // A string that names no flavor is refused, with the id quoted as given.
  if (!flavor) return Error{"“" + utf8 + "” is not a flavor id."};
  return *flavor;
}

}  // namespace qx::request
