#include "engines/protocol/run_messages.h"

#include <utility>

#include "base/utf16.h"

namespace qx::protocol {
namespace {

using json::Value;

Error FieldError(std::string_view field, std::string_view expected) {
  std::string message = "The run request’s “";
  message += field;
  message += "” must be ";
  message += expected;
  message += ".";
  return Error{std::move(message)};
}

// Reads an optional string member into `out`; false when it has another type.
bool ReadString(const Value& message, std::u16string_view key, std::u16string& out) {
  const Value* v = message.Find(key);
  if (v == nullptr) return true;
  if (!v->is_string()) return false;
  out = v->as_string();
  return true;
}

Value SpanJson(std::size_t start, std::size_t end) {
  return Value(json::Object{{u"start", Value(start)}, {u"end", Value(end)}});
}

Value MatchJson(const MatchSpan& match) {
  json::Array groups;
  groups.reserve(match.groups.size());
  for (const GroupSpan& group : match.groups) {
    json::Object g;
    g.push_back({u"index", Value(group.index)});
    if (group.name) g.push_back({u"name", Value(*group.name)});
    g.push_back({u"start", Value(group.start)});
    g.push_back({u"end", Value(group.end)});
    groups.emplace_back(std::move(g));
  }
  return Value(json::Object{{u"start", Value(match.start)},
                            {u"end", Value(match.end)},
                            {u"groups", Value(std::move(groups))}});
}

}  // namespace

std::string TooLongMessage() {
  return "The replaced text would be over " + std::to_string(kReplacedTextLimit / 1048576) +
         " million characters, so it isn’t made. Try a pattern that can’t match empty text, "
         "or a shorter replacement.";
}

Result<RunRequest> ReadRunRequest(const Value& message) {
  if (!message.is_object()) return Error{"The run request must be a JSON object."};
  RunRequest request;
  const Value* id = message.Find(u"id");
  if (id == nullptr || !id->is_number()) return FieldError("id", "a number");
  request.id = id->as_number();
  if (!ReadString(message, u"flavor", request.flavor)) return FieldError("flavor", "a string");
  if (!ReadString(message, u"source", request.source)) return FieldError("source", "a string");
  if (!ReadString(message, u"flags", request.flags)) return FieldError("flags", "a string");
  if (const Value* text = message.Find(u"text")) {
    if (!text->is_string()) return FieldError("text", "a string");
    request.text = text->as_string();
  }
  if (const Value* replacement = message.Find(u"replacement")) {
    if (!replacement->is_string()) return FieldError("replacement", "a string");
    request.replacement = replacement->as_string();
  }
  if (const Value* escapes = message.Find(u"replacementEscapes")) {
    if (!escapes->is_bool()) return FieldError("replacementEscapes", "true or false");
    request.replacement_escapes = escapes->as_bool();
  }
  if (const Value* tests = message.Find(u"tests")) {
    if (!tests->is_array()) return FieldError("tests", "a list of strings");
    std::vector<std::u16string> strings;
    strings.reserve(tests->as_array().size());
    for (const Value& test : tests->as_array()) {
      if (!test.is_string()) return FieldError("tests", "a list of strings");
      strings.push_back(test.as_string());
    }
    request.tests = std::move(strings);
  }
  return request;
}

json::Value RunRequestJson(const RunRequest& request) {
  json::Object o;
  o.push_back({u"id", Value(request.id)});
  o.push_back({u"flavor", Value(request.flavor)});
  o.push_back({u"source", Value(request.source)});
  o.push_back({u"flags", Value(request.flags)});
  if (request.text) o.push_back({u"text", Value(*request.text)});
  if (request.replacement) o.push_back({u"replacement", Value(*request.replacement)});
  if (request.replacement_escapes) o.push_back({u"replacementEscapes", Value(true)});
  if (request.tests) {
    json::Array tests;
    for (const std::u16string& test : *request.tests) tests.emplace_back(test);
    o.push_back({u"tests", Value(std::move(tests))});
  }
  return Value(std::move(o));
}

json::Value RunResultJson(double id, const RunAnswer& answer) {
  json::Object o;
  o.push_back({u"id", Value(id)});
  if (!answer.ok()) {
    o.push_back({u"ok", Value(false)});
    o.push_back({u"error", Value(Utf8ToUtf16(answer.error().message))});
    return Value(std::move(o));
  }
  const RunSuccess& run = answer.value();
  o.push_back({u"ok", Value(true)});
  json::Array matches;
  matches.reserve(run.matches.size());
  for (const MatchSpan& match : run.matches) matches.push_back(MatchJson(match));
  o.push_back({u"matches", Value(std::move(matches))});
  o.push_back({u"truncated", Value(run.truncated)});
  o.push_back({u"elapsed", Value(run.elapsed)});
  if (run.replaced) {
    json::Array spans;
    spans.reserve(run.replaced->spans.size());
    for (const Span& span : run.replaced->spans) spans.push_back(SpanJson(span.start, span.end));
    o.push_back({u"replaced", Value(json::Object{{u"text", Value(run.replaced->text)},
                                                 {u"spans", Value(std::move(spans))},
                                                 {u"count", Value(run.replaced->count)}})});
  }
  if (run.tests) {
    json::Array tests;
    tests.reserve(run.tests->size());
    for (const std::optional<Span>& outcome : *run.tests) {
      tests.push_back(outcome ? SpanJson(outcome->start, outcome->end) : Value(nullptr));
    }
    o.push_back({u"tests", Value(std::move(tests))});
  }
  if (run.may_have_given_up) o.push_back({u"mayHaveGivenUp", Value(true)});
  if (run.engine) o.push_back({u"engine", Value(*run.engine)});
  return Value(std::move(o));
}

json::Value LoadingNotice(double id, std::u16string_view flavor) {
  return Value(json::Object{{u"id", Value(id)}, {u"loading", Value(flavor)}});
}

json::Value LoadedNotice(double id) {
  return Value(json::Object{{u"id", Value(id)}, {u"loaded", Value(true)}});
}

}  // namespace qx::protocol
