// Errors as values: a Result<T> holds either a T or an Error.
//
// The core is built without exceptions (the WebAssembly build has none), and
// C++23's std::expected is missing from emscripten's libc++, so failures travel
// in this small type. A Result must be looked at: it is [[nodiscard]].
//
//   Result<Value> parsed = json::Parse(text);
//   if (!parsed.ok()) return parsed.error();
//   Use(parsed.value());

#ifndef QX_BASE_RESULT_H_
#define QX_BASE_RESULT_H_

#include <cassert>
#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace qx {

// What went wrong, for a person to read, and where in the input it happened.
struct Error {
  // A full sentence in UTF-8, ready to show.
  std::string message;
  // The span of the input the error concerns, in the input's own units
  // (UTF-16 code units for UTF-16 input). Empty (begin == end) when it
  // concerns a single point; both 0 when the input as a whole is at fault.
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Builds an Error with a point position; for the common "at offset n" case.
[[nodiscard]] inline Error ErrorAt(std::string message, std::size_t at) {
  return Error{std::move(message), at, at};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }

  // REQUIRES: ok().
  const T& value() const& {
    assert(ok() && "value() of a failed Result");
    return *std::get_if<0>(&state_);
  }
  T& value() & {
    assert(ok() && "value() of a failed Result");
    return *std::get_if<0>(&state_);
  }
  T&& value() && {
    assert(ok() && "value() of a failed Result");
    return std::move(*std::get_if<0>(&state_));
  }

  // REQUIRES: !ok().
  const Error& error() const {
    assert(!ok() && "error() of a successful Result");
    return *std::get_if<1>(&state_);
  }

 private:
  std::variant<T, Error> state_;
};

}  // namespace qx

#endif  // QX_BASE_RESULT_H_
