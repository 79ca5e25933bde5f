/*
 * Value's destructor, checked accessors and editing helpers. The destructor moves nested non-empty
 * containers into a work list and takes them apart one at a time, so destroying a deeply nested
 * value does not recurse. Each accessor asserts the kind before reading the variant, and Find and
 * Set search keys linearly, so insertion order is kept.
 */
#include <cassert>

#include "base/json.h"

namespace qx::json {
namespace {

// Empty containers and scalars hold no nested Value, so their destruction cannot recurse.
bool IsNonEmptyContainer(const Value& v) {
  return (v.is_array() && !v.as_array().empty()) || (v.is_object() && !v.as_object().empty());
}

// Moves the non-empty containers among `v`'s children to `pending`.
void MoveNestedContainers(Value& v, std::vector<Value>& pending) {
  // Moved-out children are left behind in the parent and are destroyed with it.
  if (v.is_array()) {
    for (Value& child : v.as_array()) {
      if (IsNonEmptyContainer(child)) pending.push_back(std::move(child));
    }
  } else if (v.is_object()) {
    for (Member& member : v.as_object()) {
      if (IsNonEmptyContainer(member.value)) pending.push_back(std::move(member.value));
    }
  }
}

}  // namespace

Value::~Value() {
  if (!IsNonEmptyContainer(*this)) return;
  // Every value in `pending` has its nested containers moved out before it is
  // destroyed, so each destructor below returns at the check above.
  std::vector<Value> pending;
  MoveNestedContainers(*this, pending);
  while (!pending.empty()) {
    // The back value is moved out and popped before it is expanded, because MoveNestedContainers
    // pushes onto pending and could reallocate it under a reference.
    Value last = std::move(pending.back());
    pending.pop_back();
    MoveNestedContainers(last, pending);
  }
}

bool Value::as_bool() const {
  assert(is_bool() && "as_bool of a non-boolean");
  return *std::get_if<bool>(&data_);
}

double Value::as_number() const {
  assert(is_number() && "as_number of a non-number");
  return *std::get_if<double>(&data_);
}

const std::u16string& Value::as_string() const {
  assert(is_string() && "as_string of a non-string");
  return *std::get_if<std::u16string>(&data_);
}

std::u16string& Value::as_string() {
  assert(is_string() && "as_string of a non-string");
  return *std::get_if<std::u16string>(&data_);
}

const Array& Value::as_array() const {
  assert(is_array() && "as_array of a non-array");
  return *std::get_if<Array>(&data_);
}

Array& Value::as_array() {
  assert(is_array() && "as_array of a non-array");
  return *std::get_if<Array>(&data_);
}

const Object& Value::as_object() const {
  assert(is_object() && "as_object of a non-object");
  return *std::get_if<Object>(&data_);
}

Object& Value::as_object() {
  assert(is_object() && "as_object of a non-object");
  return *std::get_if<Object>(&data_);
}

// Returns null for a non-object or a missing key; with duplicate keys the first match wins.
const Value* Value::Find(std::u16string_view key) const {
  const Object* object = std::get_if<Object>(&data_);
  if (object == nullptr) return nullptr;
  for (const Member& member : *object) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

// Unlike Find, this requires an object through as_object; an existing key keeps its position, and
// a new key is appended at the end.
void Value::Set(std::u16string_view key, Value value) {
  Object& object = as_object();
  for (Member& member : object) {
    if (member.key == key) {
      member.value = std::move(value);
      return;
    }
  }
  object.push_back(Member{std::u16string(key), std::move(value)});
}

void Value::Push(Value value) { as_array().push_back(std::move(value)); }

}  // namespace qx::json
