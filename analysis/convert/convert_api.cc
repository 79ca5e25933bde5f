/*
 * Serves the convertPattern request. The arguments are read in a fixed order (pattern, flags,
 * from, to, replacement, replacementEscapes), and the first one that fails is returned as the
 * error. A ConversionInput is then built, handed to ConvertPattern, and the resulting Conversion
 * is laid out as a JSON object.
 */
#include "analysis/convert/convert_api.h"

#include <string>

#include "analysis/convert/conversion.h"
#include "analysis/request_arguments.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert {

namespace {

// The function name that the request helpers put into their argument error messages.
constexpr std::string_view kFn = "convertPattern";

// FlavorArgument's own error is passed through. A known but Pomsky flavor is refused here because
// ConvertPattern accepts only run flavors.
Result<catalogue::Flavor> RunFlavorArgument(const json::Value& request, std::u16string_view name) {
  Result<catalogue::Flavor> flavor = request::FlavorArgument(request, kFn, name);
  if (!flavor.ok()) return flavor.error();
  if (catalogue::IsPomskyFlavor(flavor.value())) {
    return Error{"“" + catalogue::Info(flavor.value()).id +
                 "” is a Pomsky flavor: compile the Pomsky source first and convert its regex."};
  }
  return flavor.value();
}

}  // namespace

Result<json::Value> ConvertPatternFn(const json::Value& request) {
  Result<std::u16string_view> pattern = request::StringArgument(request, kFn, u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = request::FlagsArgument(request, kFn);
  if (!flags.ok()) return flags.error();
  Result<catalogue::Flavor> from = RunFlavorArgument(request, u"from");
  if (!from.ok()) return from.error();
  Result<catalogue::Flavor> to = RunFlavorArgument(request, u"to");
  if (!to.ok()) return to.error();

  ConversionInput input;
  input.pattern = std::u16string(pattern.value());
  input.flags = Utf16ToUtf8(flags.value());
  // A missing or null replacement both leave it absent, so no template is converted. Any other
  // non-string value is an error.
  const json::Value* replacement = request.Find(u"replacement");
  if (replacement != nullptr && !replacement->is_null()) {
    if (!replacement->is_string()) return request::Needs(kFn, "“replacement” as a string");
    input.replacement = replacement->as_string();
  }
  // Absent or null keeps the input's default of false.
  const json::Value* escapes = request.Find(u"replacementEscapes");
  if (escapes != nullptr && !escapes->is_null()) {
    if (!escapes->is_bool()) return request::Needs(kFn, "“replacementEscapes” as a boolean");
    input.replacement_escapes = escapes->as_bool();
  }

  const Conversion result = ConvertPattern(input, from.value(), to.value());
  json::Value answer = json::Object();
  answer.Set(u"pattern", result.pattern);
  // Flag letters are ASCII, so widening them to UTF-16 is enough.
  answer.Set(u"flags", AsciiToUtf16(result.flags));
  // Optional keys are left out of the answer, not set to null, when the Conversion has no value
  // for them.
  if (result.replacement) answer.Set(u"replacement", *result.replacement);
  if (result.replacement_escapes) answer.Set(u"replacementEscapes", *result.replacement_escapes);
  json::Array notes;
  for (const ConversionNote& note : result.notes) {
    json::Value item = json::Object();
    item.Set(u"message", note.message);
    item.Set(u"severity", note.severity == NoteSeverity::kLost ? u"lost" : u"differs");
    notes.push_back(std::move(item));
  }
  answer.Set(u"notes", std::move(notes));
  answer.Set(u"changed", result.changed);
  return answer;
}

}  // namespace qx::convert
