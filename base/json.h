// JSON whose strings are UTF-16 code units.
//
// JSON is the core's boundary: the page sends requests as JSON text, the worker
// reads length-prefixed UTF-8 JSON from a pipe. Strings are std::u16string so a
// string holds exactly what JavaScript held, lone surrogates included: parsing
// "\ud800" gives the one unit 0xD800, and serializing that unit writes "\ud800"
// again. (Common JSON libraries refuse such escapes or replace them.)
//
//   Result<Value> request = json::Parse(u"{\"fn\": \"catalogue\"}");
//   if (!request.ok()) return request.error().message;
//   const Value* fn = request.value().Find(u"fn");
//
// Nesting is bounded (kDefaultMaxDepth) and neither parsing nor serializing
// recurses, so hostile input cannot overflow the stack. Object members keep the
// order in which they were written; a key written twice keeps its first place
// and its last value, as JSON.parse does. Numbers are doubles, so integers are
// exact up to 2^53.

#ifndef QX_BASE_JSON_H_
#define QX_BASE_JSON_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/result.h"

namespace qx::json {

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

class Value {
 public:
  enum class Kind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  Value(T number) : data_(static_cast<double>(number)) {}
  Value(std::u16string s) : data_(std::move(s)) {}
  Value(std::u16string_view s) : data_(std::u16string(s)) {}
  Value(const char16_t* s) : data_(std::u16string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}
  // A narrow string literal would silently become a bool; say which encoding.
  Value(const char*) = delete;

  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Takes nested arrays and objects apart iteratively, so destroying a value
  // of any depth uses a fixed amount of stack.
  ~Value();

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_number() const { return kind() == Kind::kNumber; }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_array() const { return kind() == Kind::kArray; }
  bool is_object() const { return kind() == Kind::kObject; }

  // Each accessor REQUIRES the matching kind.
  bool as_bool() const;
  double as_number() const;
  const std::u16string& as_string() const;
  // Lets a reader move a long string out instead of copying it.
  std::u16string& as_string();
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // The value of member `key`, or nullptr when this is not an object or has
  // no such member. The pointer lives as long as the object is not changed.
  const Value* Find(std::u16string_view key) const;

  // Sets member `key`: replaces its value in place, or appends it.
  // REQUIRES: is_object().
  void Set(std::u16string_view key, Value value);

  // Appends to an array. REQUIRES: is_array().
  void Push(Value value);

  friend bool operator==(const Value&, const Value&) = default;

 private:
  // The order of the alternatives is the order of Kind.
  std::variant<std::monostate, bool, double, std::u16string, Array, Object> data_;
};

struct Member {
  std::u16string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

inline constexpr std::size_t kDefaultMaxDepth = 512;

// Parses one JSON text (RFC 8259, strictly: no comments, no trailing commas,
// whitespace around the value only). Strings are copied unit for unit, so raw
// lone surrogates in `text` survive as well as escaped ones. Arrays and
// objects may nest `max_depth` levels deep.
// On failure the Error says what was expected and points at the offending
// unit of `text`; a text nested too deeply is such a failure, not a crash.
[[nodiscard]] Result<Value> Parse(std::u16string_view text,
                                  std::size_t max_depth = kDefaultMaxDepth);

// Like Parse, for UTF-8 bytes (the worker's pipes). The bytes are decoded to
// UTF-16 first, ill-formed sequences as U+FFFD (see Utf8ToUtf16), so a lone
// surrogate can only arrive escaped ("\ud800"), which is how JSON.stringify
// writes it. Error positions count UTF-16 units of the decoded text.
[[nodiscard]] Result<Value> ParseUtf8(std::string_view text,
                                      std::size_t max_depth = kDefaultMaxDepth);

// Writes `value` as compact JSON in UTF-16, the form JSON.parse reads back to
// the same value: text other than `"`, `\`, control characters and lone
// surrogates is written as it is; those are escaped. Numbers are written
// shortest-exact (see AppendJsonNumber), NaN and infinities as null (as
// JSON.stringify does).
[[nodiscard]] std::u16string Serialize(const Value& value);

// Like Serialize, encoded as UTF-8. Lone surrogates, which UTF-8 cannot hold,
// are written as \u escapes, so nothing is lost.
[[nodiscard]] std::string SerializeUtf8(const Value& value);

}  // namespace qx::json

#endif  // QX_BASE_JSON_H_
