// The JSON reader. It walks the text once with an explicit stack of open
// arrays and objects instead of recursing, so the nesting depth is limited by
// `max_depth` alone and a refused text costs no stack. Strings are copied in
// runs between escapes: one append per run, never one allocation per unit,
// which keeps a 5-million-unit text string a single copy.

#include <algorithm>
#include <numeric>
#include <string>

#include "base/json.h"
#include "base/number_text.h"
#include "base/utf16.h"

namespace qx::json {
namespace {

bool IsJsonSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A key written twice keeps its first place and takes its last value, as
// JSON.parse does. Small objects are checked pairwise; big ones are sorted by
// key (stably, so equal keys stay in writing order) to stay O(n log n).
void MergeDuplicateKeys(Object& object) {
  const std::size_t n = object.size();
  if (n < 2) return;
  std::vector<bool> drop(n, false);
  bool any = false;
  if (n <= 16) {
    for (std::size_t i = 0; i < n; ++i) {
      if (drop[i]) continue;
      for (std::size_t j = i + 1; j < n; ++j) {
        if (!drop[j] && object[j].key == object[i].key) {
          object[i].value = std::move(object[j].value);
          drop[j] = any = true;
        }
      }
    }
  } else {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return object[a].key < object[b].key;
    });
    for (std::size_t run = 0; run < n;) {
      std::size_t next = run + 1;
      while (next < n && object[order[next]].key == object[order[run]].key) ++next;
      if (next - run > 1) {
        object[order[run]].value = std::move(object[order[next - 1]].value);
        for (std::size_t k = run + 1; k < next; ++k) drop[order[k]] = any = true;
      }
      run = next;
    }
  }
  if (!any) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!drop[i]) {
      if (kept != i) object[kept] = std::move(object[i]);
      ++kept;
    }
  }
  object.resize(kept);
}

class Parser {
 public:
  Parser(std::u16string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  Result<Value> Run();

 private:
  // An array or object being read, with the member name awaiting its value.
  struct Open {
    Value container;
    std::u16string key;
  };

  bool AtEnd() const { return pos_ >= text_.size(); }
  char16_t Peek() const { return AtEnd() ? u'\0' : text_[pos_]; }
  void SkipSpace() {
    while (!AtEnd() && IsJsonSpace(text_[pos_])) ++pos_;
  }

  Error Fail(std::string_view what) const;
  Error Fail(std::string_view what, std::size_t at) const;

  // Each reader starts at the value's first unit and, on success, leaves
  // pos_ just past the value.
  Result<std::u16string> ReadString();
  Result<Value> ReadNumber();
  Result<Value> ReadWord();
  // Reads `"name" :` of an object member into the innermost open object.
  [[nodiscard]] bool ReadMemberName(Error* error);

  std::u16string_view text_;
  std::size_t max_depth_;
  std::size_t pos_ = 0;
  std::vector<Open> open_;
};

Error Parser::Fail(std::string_view what) const { return Fail(what, pos_); }

Error Parser::Fail(std::string_view what, std::size_t at) const {
  std::string message = "Bad JSON at offset " + std::to_string(at);
  if (at >= text_.size()) message += " (the end of the text)";
  message += ": ";
  message += what;
  message += '.';
  return ErrorAt(std::move(message), at);
}

Result<std::u16string> Parser::ReadString() {
  const std::size_t start = pos_;
  ++pos_;  // the opening quote
  std::u16string out;
  for (;;) {
    const std::size_t run = pos_;
    while (!AtEnd()) {
      const char16_t c = text_[pos_];
      if (c == u'"' || c == u'\\' || c < 0x20) break;
      ++pos_;
    }
    out.append(text_.substr(run, pos_ - run));
    if (AtEnd()) return Fail("a string that is never closed", start);
    const char16_t c = text_[pos_];
    if (c == u'"') {
      ++pos_;
      return out;
    }
    if (c < 0x20) return Fail("a control character inside a string (it must be escaped)");
    // A backslash.
    if (pos_ + 1 >= text_.size()) return Fail("a string that is never closed", start);
    const char16_t kind = text_[pos_ + 1];
    switch (kind) {
      case u'"': out.push_back(u'"'); break;
      case u'\\': out.push_back(u'\\'); break;
      case u'/': out.push_back(u'/'); break;
      case u'b': out.push_back(u'\b'); break;
      case u'f': out.push_back(u'\f'); break;
      case u'n': out.push_back(u'\n'); break;
      case u'r': out.push_back(u'\r'); break;
      case u't': out.push_back(u'\t'); break;
      case u'u': {
        // Each \u escape is one code unit, so a lone surrogate stays one.
        char32_t unit = 0;
        for (std::size_t k = 0; k < 4; ++k) {
          const int digit = pos_ + 2 + k < text_.size() ? HexValue(text_[pos_ + 2 + k]) : -1;
          if (digit < 0) return Fail("a \\u escape without four hexadecimal digits");
          unit = unit * 16 + static_cast<char32_t>(digit);
        }
        out.push_back(static_cast<char16_t>(unit));
        pos_ += 4;
        break;
      }
      default:
        return Fail("an unknown escape in a string");
    }
    pos_ += 2;
  }
}

Result<Value> Parser::ReadNumber() {
  const std::size_t start = pos_;
  if (Peek() == u'-') ++pos_;
  if (Peek() == u'0') {
    ++pos_;
  } else if (IsDigit(Peek())) {
    while (IsDigit(Peek())) ++pos_;
  } else {
    return Fail("a number without digits");
  }
  if (Peek() == u'.') {
    ++pos_;
    if (!IsDigit(Peek())) return Fail("a number without digits after its point");
    while (IsDigit(Peek())) ++pos_;
  }
  if (Peek() == u'e' || Peek() == u'E') {
    ++pos_;
    if (Peek() == u'+' || Peek() == u'-') ++pos_;
    if (!IsDigit(Peek())) return Fail("a number without digits in its exponent");
    while (IsDigit(Peek())) ++pos_;
  }
  // The units are ASCII by now; narrow them for the conversion.
  std::string ascii(pos_ - start, '\0');
  for (std::size_t i = start; i < pos_; ++i) ascii[i - start] = static_cast<char>(text_[i]);
  return Value(ParseJsonNumber(ascii));
}

Result<Value> Parser::ReadWord() {
  static constexpr struct {
    std::u16string_view word;
    Value::Kind kind;
    bool truth;
  } kWords[] = {{u"true", Value::Kind::kBool, true},
                {u"false", Value::Kind::kBool, false},
                {u"null", Value::Kind::kNull, false}};
  for (const auto& entry : kWords) {
    if (text_.substr(pos_, entry.word.size()) == entry.word) {
      pos_ += entry.word.size();
      if (entry.kind == Value::Kind::kNull) return Value();
      return Value(entry.truth);
    }
  }
  return Fail("expected a value");
}

bool Parser::ReadMemberName(Error* error) {
  SkipSpace();
  if (Peek() != u'"') {
    *error = Fail("expected a member name in double quotes");
    return false;
  }
  Result<std::u16string> name = ReadString();
  if (!name.ok()) {
    *error = name.error();
    return false;
  }
  open_.back().key = std::move(name).value();
  SkipSpace();
  if (Peek() != u':') {
    *error = Fail("expected ‘:’ after a member name");
    return false;
  }
  ++pos_;
  return true;
}

Result<Value> Parser::Run() {
  for (;;) {
    // Here a value must begin.
    SkipSpace();
    Value value;
    const char16_t c = Peek();
    if (c == u'[' || c == u'{') {
      if (open_.size() >= max_depth_) {
        return Fail("arrays and objects nested more than " + std::to_string(max_depth_) +
                    " levels deep");
      }
      ++pos_;
      open_.push_back(Open{c == u'[' ? Value(Array()) : Value(Object()), {}});
      SkipSpace();
      const char16_t close = c == u'[' ? u']' : u'}';
      if (Peek() != close) {
        if (c == u'{') {
          Error error;
          if (!ReadMemberName(&error)) return error;
        }
        continue;
      }
      ++pos_;
      value = std::move(open_.back().container);
      open_.pop_back();
    } else if (c == u'"') {
      Result<std::u16string> s = ReadString();
      if (!s.ok()) return s.error();
      value = Value(std::move(s).value());
    } else if (c == u'-' || IsDigit(c)) {
      Result<Value> number = ReadNumber();
      if (!number.ok()) return number;
      value = std::move(number).value();
    } else {
      Result<Value> word = ReadWord();
      if (!word.ok()) return word;
      value = std::move(word).value();
    }

    // A value is complete: hand it to the open container, closing every
    // container that ends right after it.
    for (;;) {
      if (open_.empty()) {
        SkipSpace();
        if (!AtEnd()) return Fail("unexpected text after the value");
        return value;
      }
      Open& top = open_.back();
      const bool is_array = top.container.is_array();
      if (is_array) {
        top.container.as_array().push_back(std::move(value));
      } else {
        top.container.as_object().push_back(Member{std::move(top.key), std::move(value)});
      }
      SkipSpace();
      if (Peek() == u',') {
        ++pos_;
        if (!is_array) {
          Error error;
          if (!ReadMemberName(&error)) return error;
        }
        break;
      }
      if (Peek() != (is_array ? u']' : u'}')) {
        return Fail(is_array ? "expected ‘,’ or ‘]’" : "expected ‘,’ or ‘}’");
      }
      ++pos_;
      if (!is_array) MergeDuplicateKeys(top.container.as_object());
      value = std::move(top.container);
      open_.pop_back();
    }
  }
}

}  // namespace

Result<Value> Parse(std::u16string_view text, std::size_t max_depth) {
  return Parser(text, max_depth).Run();
}

Result<Value> ParseUtf8(std::string_view text, std::size_t max_depth) {
  const std::u16string decoded = Utf8ToUtf16(text);
  return Parse(decoded, max_depth);
}

}  // namespace qx::json
