#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/json.h"
#include "platform/json_detail.h"

namespace corvane::json {

// ---------------------------------------------------------------------------
// Object

namespace {

bool key_less(const Object::Member& member, std::string_view key) {
  return std::string_view(member.first) < key;
}

}  // namespace

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

Value* Object::find(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

void Object::set(std::string key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), key_less);
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return;
  }
  members_.emplace(it, std::move(key), std::move(value));
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->first != key) return false;
  members_.erase(it);
  return true;
}

namespace {

// Keeps, of each run of equal keys in sorted members, only the last.
void keep_last_of_repeated(std::vector<Object::Member>& members) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
}

}  // namespace

Object Object::from_unsorted(std::vector<Member> members) {
  Object object;
  // Documents written by programs are usually sorted already; checking costs
  // one pass and spares the sort.
  bool strictly_ascending = true;
  std::uint64_t previous = members.empty() ? 0 : detail::key_prefix(members[0].first);
  for (std::size_t i = 1; i < members.size() && strictly_ascending; ++i) {
    const std::uint64_t prefix = detail::key_prefix(members[i].first);
    strictly_ascending =
        detail::key_before(previous, members[i - 1].first, prefix, members[i].first);
    previous = prefix;
  }
  if (strictly_ascending) {
    object.members_ = std::move(members);
    return object;
  }
  constexpr std::size_t kSmall = 16;
  if (members.size() <= kSmall) {
    // Few members, as in a word's entry by part of speech: a stable
    // insertion sort in place, so that the last of repeated keys stays last.
    for (std::size_t i = 1; i < members.size(); ++i) {
      for (std::size_t j = i; j > 0 && members[j].first < members[j - 1].first; --j) {
        std::swap(members[j], members[j - 1]);
      }
    }
    keep_last_of_repeated(members);
    object.members_ = std::move(members);
    return object;
  }
  // Sort light references rather than the members themselves; among equal
  // keys the position read last sorts last and is the one kept.
  struct Ref {
    std::uint64_t prefix;
    std::string_view key;
    std::size_t at;
  };
  std::vector<Ref> order;
  order.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    order.push_back({detail::key_prefix(members[i].first), members[i].first, i});
  }
  std::sort(order.begin(), order.end(), [](const Ref& a, const Ref& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int by_key = a.key.compare(b.key);
    return by_key != 0 ? by_key < 0 : a.at < b.at;
  });
  object.members_.reserve(order.size());
  // The members are visited in random order; asking for them a little
  // ahead hides most of the wait for memory.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + kAhead < order.size()) __builtin_prefetch(&members[order[i + kAhead].at]);
    if (i + 1 < order.size() && order[i + 1].key == order[i].key) continue;
    object.members_.push_back(std::move(members[order[i].at]));
  }
  return object;
}

// ---------------------------------------------------------------------------
// Value

Value::Value(double d) {
  if (std::isfinite(d)) {
    kind_ = Kind::Double;
    double_ = d;
  }
}

Value::Value(std::string s) : kind_(Kind::String) { new (&string_) std::string(std::move(s)); }
Value::Value(std::string_view s) : kind_(Kind::String) { new (&string_) std::string(s); }
Value::Value(Array a) : kind_(Kind::Array), array_(new Array(std::move(a))) {}
Value::Value(Object o) : kind_(Kind::Object), object_(new Object(std::move(o))) {}

Value::Value(const Value& other) { copy_from(other); }
Value::Value(Value&& other) noexcept { move_from(std::move(other)); }

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    destroy();
    move_from(std::move(copy));
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // `other` may live inside this value (an element taken out of its own
    // array), so it is moved out before this value lets go of anything.
    Value taken(std::move(other));
    destroy();
    move_from(std::move(taken));
  }
  return *this;
}

Value::~Value() { destroy(); }

void Value::destroy() {
  switch (kind_) {
    case Kind::String:
      string_.~basic_string();
      break;
    case Kind::Array:
      delete array_;
      break;
    case Kind::Object:
      delete object_;
      break;
    default:
      break;
  }
  kind_ = Kind::Null;
}

void Value::copy_from(const Value& other) {
  switch (other.kind_) {
    case Kind::Null:
      break;
    case Kind::Bool:
      bool_ = other.bool_;
      break;
    case Kind::UInt:
      uint_ = other.uint_;
      break;
    case Kind::Int:
      int_ = other.int_;
      break;
    case Kind::Double:
      double_ = other.double_;
      break;
    case Kind::String:
      new (&string_) std::string(other.string_);
      break;
    case Kind::Array:
      array_ = new Array(*other.array_);
      break;
    case Kind::Object:
      object_ = new Object(*other.object_);
      break;
  }
  kind_ = other.kind_;
}

void Value::move_from(Value&& other) noexcept {
  if (other.kind_ == Kind::String) {
    new (&string_) std::string(std::move(other.string_));
    other.string_.~basic_string();
  } else {
    // Every other member is a scalar or a pointer; its bits move as they are.
    std::memcpy(static_cast<void*>(&uint_), static_cast<const void*>(&other.uint_), sizeof(uint_));
  }
  kind_ = other.kind_;
  other.kind_ = Kind::Null;
}

double Value::number() const {
  switch (kind_) {
    case Kind::UInt:
      return static_cast<double>(uint_);
    case Kind::Int:
      return static_cast<double>(int_);
    case Kind::Double:
      return double_;
    default:
      return 0.0;
  }
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  return object_->find(key);
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.bool_ == b.bool_;
    case Kind::UInt:
      return a.uint_ == b.uint_;
    case Kind::Int:
      return a.int_ == b.int_;
    case Kind::Double:
      return a.double_ == b.double_;
    case Kind::String:
      return a.string_ == b.string_;
    case Kind::Array:
      return *a.array_ == *b.array_;
    case Kind::Object: {
      const Object& x = *a.object_;
      const Object& y = *b.object_;
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
    }
  }
  return false;
}

}  // namespace corvane::json
