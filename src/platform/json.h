// The JSON values of the protocol, the dictionaries and the tokenizer, with
// the reader and writer whose texts are part of the protocol.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace corvane::json {

class Value;
using Array = std::vector<Value>;
namespace detail {
class Reader;
}

// Members stand in ascending byte order of their keys, whatever order they
// were set in; setting a present key replaces its value in place.
class Object {
 public:
  using Member = std::pair<std::string, Value>;
  using const_iterator = std::vector<Member>::const_iterator;
  using iterator = std::vector<Member>::iterator;

  Object() = default;

  // The member's value, or nullptr.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const;
  // Inserts or replaces.
  void set(std::string key, Value value);
  bool erase(std::string_view key);

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;
  iterator begin();
  iterator end();

  // For the reader: takes members in any order, repeated keys included, and
  // sorts them once, keeping the last of each repeated key.
  static Object from_unsorted(std::vector<Member> members);

 private:
  // The reader hands over members it has seen arrive in order.
  friend class detail::Reader;

  std::vector<Member> members_;
};

enum class Kind { Null, Bool, UInt, Int, Double, String, Array, Object };

class Value {
 public:
  Value() noexcept : uint_(0) {}  // null
  Value(std::nullptr_t) noexcept : uint_(0) {}
  Value(bool b) : kind_(Kind::Bool), bool_(b) {}
  // Integers: non-negative ones are held as unsigned, negative ones as signed.
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) Value(I i) {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        kind_ = Kind::Int;
        int_ = static_cast<std::int64_t>(i);
        return;
      }
    }
    kind_ = Kind::UInt;
    uint_ = static_cast<std::uint64_t>(i);
  }
  // A value that is not finite is stored as null.
  Value(double d);
  // Single precision is widened exactly first.
  Value(float f) : Value(static_cast<double>(f)) {}
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s) : Value(std::string(s)) {}
  Value(Array a);
  Value(Object o);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_integer() const { return kind_ == Kind::UInt || kind_ == Kind::Int; }
  bool is_number() const { return is_integer() || kind_ == Kind::Double; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // Each accessor requires the matching kind.
  bool as_bool() const { return bool_; }
  std::uint64_t as_uint() const { return uint_; }
  std::int64_t as_int() const { return int_; }
  double as_double() const { return double_; }
  // Any number as a double (integers rounded to nearest).
  double number() const;
  const std::string& as_string() const { return string_; }
  const Array& as_array() const { return *array_; }
  Array& as_array() { return *array_; }
  const Object& as_object() const { return *object_; }
  Object& as_object() { return *object_; }

  // The member of an object, or nullptr when this is not an object or has no
  // such key.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  void destroy();
  void copy_from(const Value& other);
  void move_from(Value&& other) noexcept;

  Kind kind_ = Kind::Null;
  // A string is held in place: most are short enough to need no allocation
  // of their own, which matters for dictionaries of many thousand entries.
  union {
    bool bool_;
    std::uint64_t uint_;
    std::int64_t int_;
    double double_;
    std::string string_;
    Array* array_;
    Object* object_;
  };
};

// Object's inline members need the complete Value, so they stand after it.
inline bool Object::contains(std::string_view key) const { return find(key) != nullptr; }
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }

// Reads one JSON value from the whole text, which must be valid UTF-8 (lines
// and files are checked as they are read, so the reader does not check again;
// other bytes pass through strings unchanged). Only space, tab, line feed and
// carriage return may stand around the value; nesting deeper than 127 is
// refused. The failure message is the reader's description:
// "D at line L column C": L counts lines from 1, C is the byte within that
// line, from 1, at which the reader stopped (0 when it stopped before any).
Result<Value> parse(std::string_view text);

// Reads a document that must be one object and hands each member to
// `on_member` in text order, repeated keys included, without building the
// object: the way to read a large dictionary. Faults are described as by
// parse; a valid document that is not an object fails with
// "expected an object". Members handed over before a fault stay handed over.
using MemberSink = std::function<void(std::string_view key, Value&& value)>;
Status read_object_members(std::string_view text, const MemberSink& on_member);

// Compact text: one line, no whitespace outside strings.
std::string write_compact(const Value& value);
void append_compact(std::string& out, const Value& value);
// Indented by two spaces a level.
std::string write_indented(const Value& value);

// The number text of a finite double: shortest round-trip digits, plain
// notation for exponents -5..15, otherwise "1e+16" style.
std::string number_text(double d);
// A string as a quoted JSON string literal.
void append_string_literal(std::string& out, std::string_view s);

}  // namespace corvane::json
