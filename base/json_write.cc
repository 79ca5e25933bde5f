// The JSON writer, for UTF-16 and UTF-8 output alike. It walks the value with
// an explicit stack, so a value built deeper than any parser would accept is
// still written without recursion.

#include <string>

#include "base/json.h"
#include "base/number_text.h"
#include "base/utf16.h"

namespace qx::json {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Output in UTF-16: text passes through unit for unit.
struct Utf16Sink {
  std::u16string out;
  void Ascii(char c) { out.push_back(static_cast<char16_t>(c)); }
  void Ascii(std::string_view s) {
    for (char c : s) out.push_back(static_cast<char16_t>(c));
  }
  void Text(std::u16string_view units) { out.append(units); }
};

// Output in UTF-8: text is encoded; a well-formed pair becomes one code point.
// Lone surrogates never reach Text (WriteString escapes them).
struct Utf8Sink {
  std::string out;
  void Ascii(char c) { out.push_back(c); }
  void Ascii(std::string_view s) { out.append(s); }
  void Text(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t unit = units[i];
      if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
        continue;
      }
      if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      }
      AppendUtf8(out, unit);
    }
  }
};

template <typename Sink>
void WriteEscape(Sink& sink, char16_t unit) {
  sink.Ascii("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) sink.Ascii(kHexDigits[(unit >> shift) & 0xF]);
}

template <typename Sink>
void WriteString(Sink& sink, std::u16string_view s) {
  sink.Ascii('"');
  std::size_t run = 0;  // start of the units not yet written
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    const bool plain = c >= 0x20 && c != u'"' && c != u'\\' && !IsSurrogate(c);
    if (plain) continue;
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      ++i;  // a well-formed pair passes as text
      continue;
    }
    sink.Text(s.substr(run, i - run));
    switch (c) {
      case u'"': sink.Ascii("\\\""); break;
      case u'\\': sink.Ascii("\\\\"); break;
      case u'\b': sink.Ascii("\\b"); break;
      case u'\f': sink.Ascii("\\f"); break;
      case u'\n': sink.Ascii("\\n"); break;
      case u'\r': sink.Ascii("\\r"); break;
      case u'\t': sink.Ascii("\\t"); break;
      default: WriteEscape(sink, c); break;  // other controls, lone surrogates
    }
    run = i + 1;
  }
  sink.Text(s.substr(run));
  sink.Ascii('"');
}

template <typename Sink>
void WriteNumber(Sink& sink, double number) {
  std::string text;
  AppendJsonNumber(text, number);
  sink.Ascii(text);
}

template <typename Sink>
void Write(Sink& sink, const Value& root) {
  // An array or object whose members up to `next` are written.
  struct Frame {
    const Value* container;
    std::size_t next;
  };
  std::vector<Frame> stack;

  // Writes a scalar whole, or opens a container and pushes it.
  auto begin = [&](const Value& value) {
    switch (value.kind()) {
      case Value::Kind::kNull: sink.Ascii("null"); return;
      case Value::Kind::kBool: sink.Ascii(value.as_bool() ? "true" : "false"); return;
      case Value::Kind::kNumber: WriteNumber(sink, value.as_number()); return;
      case Value::Kind::kString: WriteString(sink, value.as_string()); return;
      case Value::Kind::kArray:
        sink.Ascii('[');
        stack.push_back(Frame{&value, 0});
        return;
      case Value::Kind::kObject:
        sink.Ascii('{');
        stack.push_back(Frame{&value, 0});
        return;
    }
  };

  begin(root);
  while (!stack.empty()) {
    // Copies, not references: begin() may grow the stack.
    const Value* container = stack.back().container;
    const std::size_t index = stack.back().next;
    if (container->is_array()) {
      const Array& array = container->as_array();
      if (index == array.size()) {
        sink.Ascii(']');
        stack.pop_back();
        continue;
      }
      stack.back().next = index + 1;
      if (index > 0) sink.Ascii(',');
      begin(array[index]);
    } else {
      const Object& object = container->as_object();
      if (index == object.size()) {
        sink.Ascii('}');
        stack.pop_back();
        continue;
      }
      stack.back().next = index + 1;
      if (index > 0) sink.Ascii(',');
      WriteString(sink, object[index].key);
      sink.Ascii(':');
      begin(object[index].value);
    }
  }
}

}  // namespace

std::u16string Serialize(const Value& value) {
  Utf16Sink sink;
  Write(sink, value);
  return std::move(sink.out);
}

std::string SerializeUtf8(const Value& value) {
  Utf8Sink sink;
  Write(sink, value);
  return std::move(sink.out);
}

}  // namespace qx::json
