/*
 * Reads a run request out of a parsed JSON message and writes the worker's replies. ReadRunRequest
 * checks each field's type, moving large strings out of the message, and RunRequestJson builds the
 * same shape back. RunResultUtf8 writes the final answer straight into a UTF-8 string through
 * AppendString, AppendCount and AppendSpan, with the matches written either as objects or as one
 * packed integer list. The loading and loaded notices are built as small json::Value objects.
 */
#include "engines/protocol/run_messages.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "base/number_text.h"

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

// Goes through the const Find and casts the constness away, so callers holding a non-const message
// can move strings out of the member.
Value* Member(Value& message, std::u16string_view key) {
  return const_cast<Value*>(std::as_const(message).Find(key));
}

// Moves an optional string member into `out`; false when it has another type.
bool ReadString(Value& message, std::u16string_view key, std::u16string& out) {
  Value* v = Member(message, key);
  // An absent member leaves `out` as it was and still counts as success, so flavor, source and
  // flags stay empty.
  if (v == nullptr) return true;
  if (!v->is_string()) return false;
  out = std::move(v->as_string());
  return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Appends `s` as a JSON string in UTF-8, escaping as json::SerializeUtf8 does:
// quote, backslash and control characters, and lone surrogates as \u escapes.
void AppendString(std::string& out, std::u16string_view s) {
  // Only a lower bound, since every non-ASCII unit or escape takes more than one byte.
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII, the bulk of most texts, is copied a run at a time.
    std::size_t end = i;
    // Printable ASCII other than quote and backslash is the same byte in UTF-8, so each unit is
    // narrowed directly.
    while (end < s.size() && s[end] >= 0x20 && s[end] < 0x80 && s[end] != u'"' && s[end] != u'\\') {
      ++end;
    }
    if (end > i) {
      const std::size_t at = out.size();
      out.resize(at + (end - i));
      char* p = out.data() + at;
      for (std::size_t k = i; k < end; ++k) *p++ = static_cast<char>(s[k]);
      i = end;
      continue;
    }
    const char16_t c = s[i];
    if (c >= 0x80 && !IsSurrogate(c)) {
      AppendUtf8(out, c);
      ++i;
    } else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
      // as four UTF-8 bytes.
      AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{s[i + 1]} - 0xDC00));
      i += 2;
    } else {
      switch (c) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:  // other controls, lone surrogates
          out += "\\u";
          for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(c >> shift) & 0xF]);
      }
      ++i;
    }
  }
  out.push_back('"');
}

void AppendCount(std::string& out, std::size_t n) {
  char digits[24];
  // Twenty-four chars hold any 64-bit size_t, which has at most 20 digits, so the result needs no
  // error check.
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void AppendSpan(std::string& out, std::size_t start, std::size_t end) {
  out += "{\"start\":";
  AppendCount(out, start);
  out += ",\"end\":";
  AppendCount(out, end);
  out.push_back('}');
}

}  // namespace

std::string TooLongMessage() {
  // The limit divided by 1048576 is 64, so the message reads "over 64 million characters".
  return "The replaced text would be over " + std::to_string(kReplacedTextLimit / 1048576) +
         " million characters, so it isn’t made. Try a pattern that can’t match empty text, "
         "or a shorter replacement.";
}

Result<RunRequest> ReadRunRequest(Value&& message) {
  if (!message.is_object()) return Error{"The run request must be a JSON object."};
  RunRequest request;
  const Value* id = message.Find(u"id");
  // Only id is required. Each other field is checked only when present, and the first wrong one
  // ends the read with its name.
  if (id == nullptr || !id->is_number()) return FieldError("id", "a number");
  request.id = id->as_number();
  if (!ReadString(message, u"flavor", request.flavor)) return FieldError("flavor", "a string");
  if (!ReadString(message, u"source", request.source)) return FieldError("source", "a string");
  if (!ReadString(message, u"flags", request.flags)) return FieldError("flags", "a string");
  // Text and replacement stay nullopt when absent, unlike the three strings above, which default
  // to empty.
  if (Value* text = Member(message, u"text")) {
    if (!text->is_string()) return FieldError("text", "a string");
    request.text = std::move(text->as_string());
  }
  if (Value* replacement = Member(message, u"replacement")) {
    if (!replacement->is_string()) return FieldError("replacement", "a string");
    request.replacement = std::move(replacement->as_string());
  }
  if (const Value* escapes = message.Find(u"replacementEscapes")) {
    if (!escapes->is_bool()) return FieldError("replacementEscapes", "true or false");
    request.replacement_escapes = escapes->as_bool();
  }
  if (const Value* packed = message.Find(u"packed")) {
    if (!packed->is_bool()) return FieldError("packed", "true or false");
    request.packed = packed->as_bool();
  }
  // An empty list gives an engaged, empty vector, distinct from no tests. A single non-string
  // entry fails the whole request.
  if (Value* tests = Member(message, u"tests")) {
    if (!tests->is_array()) return FieldError("tests", "a list of strings");
    std::vector<std::u16string> strings;
    strings.reserve(tests->as_array().size());
    for (Value& test : tests->as_array()) {
      if (!test.is_string()) return FieldError("tests", "a list of strings");
      strings.push_back(std::move(test.as_string()));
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
  // A false flag is left out, which reads back the same, since ReadRunRequest defaults both flags
  // to false.
  if (request.replacement_escapes) o.push_back({u"replacementEscapes", Value(true)});
  if (request.packed) o.push_back({u"packed", Value(true)});
  if (request.tests) {
    json::Array tests;
    for (const std::u16string& test : *request.tests) tests.emplace_back(test);
    o.push_back({u"tests", Value(std::move(tests))});
  }
  return Value(std::move(o));
}

namespace {

void AppendMatchObjects(std::string& out, const std::vector<MatchSpan>& matches) {
  out += "\"matches\":[";
  for (std::size_t m = 0; m < matches.size(); ++m) {
    const MatchSpan& match = matches[m];
    if (m > 0) out.push_back(',');
    out += "{\"start\":";
    AppendCount(out, match.start);
    out += ",\"end\":";
    AppendCount(out, match.end);
    out += ",\"groups\":[";
    for (std::size_t g = 0; g < match.groups.size(); ++g) {
      const GroupSpan& group = match.groups[g];
      if (g > 0) out.push_back(',');
      out += "{\"index\":";
      AppendCount(out, group.index);
      if (group.name) {
        out += ",\"name\":";
        AppendString(out, *group.name);
      }
      out += ",\"start\":";
      AppendCount(out, group.start);
      out += ",\"end\":";
      AppendCount(out, group.end);
      out.push_back('}');
    }
    out += "]}";
  }
  out.push_back(']');
}

void AppendPackedMatches(std::string& out, const std::vector<MatchSpan>& matches) {
  // Group names by number, each written once (a number has one name).
  std::vector<std::pair<std::uint32_t, const std::u16string*>> names;
  out += "\"packedMatches\":{\"data\":[";
  bool first = true;
  // Writes the comma before every number but the first, so the data list stays valid JSON across
  // matches and groups.
  const auto number = [&](std::size_t n) {
    if (!first) out.push_back(',');
    first = false;
    AppendCount(out, n);
  };
  // A match 0–5 with group 1 at 2–5 adds 0,5,1,1,2,5: start, end, group count, then index, start
  // and end for each group.
  for (const MatchSpan& match : matches) {
    number(match.start);
    number(match.end);
    number(match.groups.size());
    for (const GroupSpan& group : match.groups) {
      number(group.index);
      number(group.start);
      number(group.end);
      if (group.name && std::none_of(names.begin(), names.end(), [&](const auto& n) { return n.first == group.index; })) {
        names.emplace_back(group.index, &*group.name);
      }
    }
  }
  out += "],\"names\":{";
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out.push_back(',');
    // The group number is quoted because JSON object keys must be strings.
    out.push_back('"');
    AppendCount(out, names[k].first);
    out += "\":";
    AppendString(out, *names[k].second);
  }
  out += "}}";
}

}  // namespace

std::string RunResultUtf8(double id, const RunAnswer& answer, MatchLayout layout) {
  std::string out = "{\"id\":";
  AppendJsonNumber(out, id);
  if (!answer.ok()) {
    out += ",\"ok\":false,\"error\":";
    // The error message is UTF-8, so it is widened first to pass through the same escaping as
    // every other string.
    AppendString(out, Utf8ToUtf16(answer.error().message));
    out.push_back('}');
    return out;
  }
  const RunSuccess& run = answer.value();
  // A rough guess at the size: fixed fields, some bytes per match, and the replaced text's length.
  out.reserve(64 + run.matches.size() * 48 + (run.replaced ? run.replaced->text.size() : 0));
  out += ",\"ok\":true,";
  if (layout == MatchLayout::kPacked) AppendPackedMatches(out, run.matches);
  else AppendMatchObjects(out, run.matches);
  out += ",\"truncated\":";
  out += run.truncated ? "true" : "false";
  out += ",\"elapsed\":";
  AppendJsonNumber(out, run.elapsed);
  if (run.replaced) {
    out += ",\"replaced\":{\"text\":";
    AppendString(out, run.replaced->text);
    out += ",\"spans\":[";
    for (std::size_t k = 0; k < run.replaced->spans.size(); ++k) {
      if (k > 0) out.push_back(',');
      AppendSpan(out, run.replaced->spans[k].start, run.replaced->spans[k].end);
    }
    out += "],\"count\":";
    AppendCount(out, run.replaced->count);
    out.push_back('}');
  }
  if (run.tests) {
    out += ",\"tests\":[";
    for (std::size_t k = 0; k < run.tests->size(); ++k) {
      if (k > 0) out.push_back(',');
      const std::optional<Span>& outcome = (*run.tests)[k];
      // A test string with no match is written as null, and one that matches as its span.
      if (outcome) AppendSpan(out, outcome->start, outcome->end);
      else out += "null";
    }
    out.push_back(']');
  }
  // mayHaveGivenUp and engine appear only when set, so a reader must treat them as absent by
  // default.
  if (run.may_have_given_up) out += ",\"mayHaveGivenUp\":true";
  if (run.engine) {
    out += ",\"engine\":";
    AppendString(out, *run.engine);
  }
  out.push_back('}');
  return out;
}

json::Value LoadingNotice(double id, std::u16string_view flavor) {
  return Value(json::Object{{u"id", Value(id)}, {u"loading", Value(flavor)}});
}

json::Value LoadedNotice(double id) {
  return Value(json::Object{{u"id", Value(id)}, {u"loaded", Value(true)}});
}

}  // namespace qx::protocol
