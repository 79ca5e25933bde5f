/*
 * Handles the generateCode request. It reads flavor, pattern and flags, and always answers with
 * the languages listed for that flavor. When a language is also named, it checks the optional
 * operation, replacement, escapes switch and match lists, then packs them into a CodeInput and
 * calls GenerateCode. The generated imports, body, code, notes and optional check are copied into
 * the same answer object. The first bad argument ends the request with an Error, and no partial
 * answer is returned.
 */
#include "analysis/code/code_api.h"

#include "analysis/code/generate_code.h"
#include "analysis/code/languages.h"
#include "analysis/request_arguments.h"
#include "base/utf16.h"

namespace qx::code {

namespace {

// Passed to every request::Needs call, so each argument error names this request.
constexpr std::string_view kFn = "generateCode";

// Converts each UTF-8 line to a UTF-16 JSON string and keeps their order. An empty vector gives an
// empty array.
json::Value Lines(const std::vector<std::string>& lines) {
  json::Array out;
  for (const std::string& line : lines) out.push_back(json::Value(Utf8ToUtf16(line)));
  return json::Value(std::move(out));
}

// Absent and null both give an empty list. A non-array, or any single item that is not a string,
// fails the whole list with `what` as the stated requirement.
Result<std::vector<std::u16string>> StringList(const json::Value& request, std::u16string_view name,
                                               std::string_view what) {
  std::vector<std::u16string> out;
  const json::Value* value = request.Find(name);
  if (value == nullptr || value->is_null()) return out;
  if (!value->is_array()) return request::Needs(kFn, what);
  for (const json::Value& item : value->as_array()) {
    if (!item.is_string()) return request::Needs(kFn, what);
    out.push_back(item.as_string());
  }
  return out;
}

}  // namespace

Result<json::Value> GenerateCodeFn(const json::Value& request) {
  Result<catalogue::Flavor> flavor = request::FlavorArgument(request, kFn);
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = request::StringArgument(request, kFn, u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = request::FlagsArgument(request, kFn);
  if (!flags.ok()) return flags.error();

  // The language list is built before the language argument is read, so a request with no language
  // still gets it.
  json::Value answer = json::Object();
  json::Array languages;
  for (const CodeLanguage* language : LanguagesForFlavor(flavor.value())) {
    json::Value item = json::Object();
    item.Set(u"id", AsciiToUtf16(language->id));
    item.Set(u"label", Utf8ToUtf16(language->label));
    item.Set(u"runs", RunsFlavor(language->language, flavor.value()));
    languages.push_back(std::move(item));
  }
  answer.Set(u"languages", std::move(languages));

  const json::Value* language_id = request.Find(u"language");
  // Without a language, only the list is returned, and operation, replacement, escapes and the
  // match lists are never checked.
  if (language_id == nullptr || language_id->is_null()) return answer;
  if (!language_id->is_string()) return request::Needs(kFn, "“language” as a string");
  const CodeLanguage* language = FindLanguage(Utf16ToUtf8(language_id->as_string()));
  // FindLanguage returning nullptr means the id is unknown, and the error quotes the id as sent.
  if (language == nullptr) return Error{"There’s no code language “" + Utf16ToUtf8(language_id->as_string()) + "”."};
  // Find is the default when operation is absent or null.
  Operation operation = Operation::kFind;
  if (const json::Value* op = request.Find(u"operation"); op != nullptr && !op->is_null()) {
    // A non-string operation takes the same path as an unknown id, so both produce one error.
    std::optional<Operation> read = op->is_string() ? OperationFromId(Utf16ToUtf8(op->as_string())) : std::nullopt;
    if (!read) return request::Needs(kFn, "“operation” as one of test, find, replace, tests");
    operation = *read;
  }

  CodeInput input;
  input.flavor = flavor.value();
  input.pattern = std::u16string(pattern.value());
  input.flags = Utf16ToUtf8(flags.value());
  if (const json::Value* r = request.Find(u"replacement"); r != nullptr && !r->is_null()) {
    if (!r->is_string()) return request::Needs(kFn, "“replacement” as a string");
    input.replacement = r->as_string();
  }
  if (const json::Value* e = request.Find(u"replacementEscapes"); e != nullptr && !e->is_null()) {
    if (!e->is_bool()) return request::Needs(kFn, "“replacementEscapes” as a boolean");
    input.replacement_escapes = e->as_bool();
  }
  Result<std::vector<std::u16string>> yes = StringList(request, u"shouldMatch", "“shouldMatch” as a list of strings");
  if (!yes.ok()) return yes.error();
  Result<std::vector<std::u16string>> no =
      StringList(request, u"shouldNotMatch", "“shouldNotMatch” as a list of strings");
  if (!no.ok()) return no.error();
  input.should_match = std::move(yes.value());
  input.should_not_match = std::move(no.value());

  const GeneratedCode code = GenerateCode(language->language, operation, input);
  answer.Set(u"imports", Lines(code.imports));
  answer.Set(u"body", Lines(code.body));
  answer.Set(u"code", Utf8ToUtf16(code.code));
  answer.Set(u"notes", Lines(code.notes));
  // The check object appears only when the generator returned one. Its engine field is added only
  // when the catalogue has an engine check name for that flavor.
  if (code.check) {
    json::Value check = json::Object();
    check.Set(u"flavor", Utf8ToUtf16(catalogue::Info(code.check->flavor).id));
    check.Set(u"source", code.check->source);
    check.Set(u"flags", AsciiToUtf16(code.check->flags));
    if (std::optional<std::string_view> engine = catalogue::EngineCheckName(code.check->flavor)) {
      check.Set(u"engine", Utf8ToUtf16(*engine));
    }
    answer.Set(u"check", std::move(check));
  }
  return answer;
}

}  // namespace qx::code
