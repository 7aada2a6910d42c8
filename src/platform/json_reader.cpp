#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>

#include "platform/decimal.h"
#include "platform/json.h"
#include "platform/json_detail.h"
#include "platform/text.h"

namespace corvane::json {

namespace {

constexpr int kMaxDepth = 127;
// A member such as "word": "phonemes", with its separator, rarely takes less.
constexpr std::size_t kLeastBytesPerMember = 16;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace detail {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text), p_(text.data()), end_(p_ + text.size()) {}

  Result<Value> document() {
    Value value;
    if (!read_value(value, 0)) return failure();
    skip_space();
    if (p_ != end_) {
      fault_at_next("trailing characters");
      return failure();
    }
    return value;
  }

 private:
  // Faults name a position as a count of bytes read: either the bytes up to
  // and including the offending one (at_next) or all read so far (at_last).
  void fault_at_next(const char* what) { fault(what, std::min(offset() + 1, text_.size())); }
  void fault_at_last(const char* what) { fault(what, offset()); }
  void fault(const char* what, std::size_t consumed) {
    what_ = what;
    consumed_ = consumed;
  }
  std::size_t offset() const { return static_cast<std::size_t>(p_ - text_.data()); }

  Failure failure() const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < consumed_; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    return fail(std::string(what_) + " at line " + std::to_string(line) + " column " +
                std::to_string(consumed_ - line_start));
  }

  void skip_space() {
    // Most bytes met here are not white space at all; one comparison says so.
    while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ' && is_space(*p_)) ++p_;
  }

  bool read_value(Value& out, int depth) {
    skip_space();
    if (p_ == end_) {
      fault_at_next("EOF while parsing a value");
      return false;
    }
    switch (*p_) {
      case '"': {
        ++p_;
        std::string_view s;
        if (!read_string(s, value_scratch_)) return false;
        out = Value(s);
        return true;
      }
      case '{':
        return read_object(out, depth + 1);
      case '[':
        return read_array(out, depth + 1);
      case 't':
        ++p_;
        if (!read_ident("rue")) return false;
        out = Value(true);
        return true;
      case 'f':
        ++p_;
        if (!read_ident("alse")) return false;
        out = Value(false);
        return true;
      case 'n':
        ++p_;
        if (!read_ident("ull")) return false;
        out = Value();
        return true;
      case '-':
        ++p_;
        return read_number(out, true);
      default:
        if (*p_ >= '0' && *p_ <= '9') return read_number(out, false);
        fault_at_next("expected value");
        return false;
    }
  }

  bool read_ident(const char* rest) {
    for (; *rest != '\0'; ++rest) {
      if (p_ == end_) {
        fault_at_last("EOF while parsing a value");
        return false;
      }
      if (*p_++ != *rest) {
        fault_at_last("expected ident");
        return false;
      }
    }
    return true;
  }

  bool is_digit_here() const { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; }

  bool read_number(Value& out, bool negative) {
    const char* start = p_;
    if (p_ == end_) {
      fault_at_last("EOF while parsing a value");
      return false;
    }
    const char first = *p_++;
    if (first < '0' || first > '9') {
      fault_at_last("invalid number");
      return false;
    }
    if (first == '0' && is_digit_here()) {
      fault_at_next("invalid number");
      return false;
    }
    while (is_digit_here()) ++p_;
    const std::string_view integer(start, static_cast<std::size_t>(p_ - start));
    std::string_view fraction;
    std::int64_t exponent = 0;
    bool is_float = false;
    if (p_ != end_ && *p_ == '.') {
      is_float = true;
      ++p_;
      const char* from = p_;
      while (is_digit_here()) ++p_;
      if (p_ == from) {
        if (p_ == end_) {
          fault_at_next("EOF while parsing a value");
        } else {
          fault_at_next("invalid number");
        }
        return false;
      }
      fraction = std::string_view(from, static_cast<std::size_t>(p_ - from));
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      is_float = true;
      ++p_;
      bool negative_exponent = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) negative_exponent = *p_++ == '-';
      if (p_ == end_) {
        fault_at_last("EOF while parsing a value");
        return false;
      }
      if (!is_digit_here()) {
        ++p_;
        fault_at_last("invalid number");
        return false;
      }
      std::int64_t value = 0;
      while (is_digit_here()) {
        const int digit = *p_++ - '0';
        if (value > (INT32_MAX - digit) / 10) {
          // An exponent beyond any range: the number is zero or too large.
          if (!negative_exponent && !all_zero(integer, fraction)) {
            fault_at_last("number out of range");
            return false;
          }
          while (is_digit_here()) ++p_;
          out = Value(negative ? -0.0 : 0.0);
          return true;
        }
        value = value * 10 + digit;
      }
      exponent = negative_exponent ? -value : value;
    }
    if (!is_float) {
      if (integer_value(out, integer, negative)) return true;
    }
    double d = decimal::nearest<double>(integer, fraction, exponent);
    if (std::isinf(d)) {
      fault_at_last("number out of range");
      return false;
    }
    out = Value(negative ? -d : d);
    return true;
  }

  static bool all_zero(std::string_view integer, std::string_view fraction) {
    auto zero = [](char c) { return c == '0'; };
    return std::all_of(integer.begin(), integer.end(), zero) &&
           std::all_of(fraction.begin(), fraction.end(), zero);
  }

  // An integer that fits one of the two integer kinds.
  static bool integer_value(Value& out, std::string_view digits, bool negative) {
    if (digits.size() > 20) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
      const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      if (value > (UINT64_MAX - digit) / 10) return false;
      value = value * 10 + digit;
    }
    if (!negative || value == 0) {
      out = Value(value);
      return true;
    }
    if (value > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
    out = Value(static_cast<std::int64_t>(0 - value));
    return true;
  }

  // After the opening quote; leaves p_ after the closing one. The text is a
  // view into the document, or into `scratch` when it holds escapes.
  bool read_string(std::string_view& text, std::string& scratch) {
    const char* const start = p_;
    const char* run = p_;
    bool escaped = false;
    for (;;) {
      p_ = skip_plain(p_, end_);
      if (p_ == end_) {
        fault_at_last("EOF while parsing a string");
        return false;
      }
      const char c = *p_;
      if (c == '"') {
        if (escaped) {
          scratch.append(run, static_cast<std::size_t>(p_ - run));
          text = scratch;
        } else {
          text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        }
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escaped) scratch.clear();
        escaped = true;
        scratch.append(run, static_cast<std::size_t>(p_ - run));
        ++p_;
        if (!read_escape(scratch)) return false;
        run = p_;
        continue;
      }
      ++p_;
      fault_at_last("control character (\\u0000-\\u001F) found while parsing a string");
      return false;
    }
  }

  // The first byte at or after p that ends a run of string content: a quote,
  // a backslash or a control character; eight bytes at a time where it can.
  static const char* skip_plain(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t kOnes = 0x0101010101010101;
      constexpr std::uint64_t kHighs = 0x8080808080808080;
      while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        const std::uint64_t quote = x ^ (kOnes * '"');
        const std::uint64_t backslash = x ^ (kOnes * '\\');
        // A byte's high bit marks a zero byte (or a byte below 0x20); only
        // bytes above the first true mark can be marked falsely.
        const std::uint64_t marks =
            (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
             ((x - kOnes * 0x20) & ~x)) &
            kHighs;
        if (marks != 0) return p + (std::countr_zero(marks) >> 3);
        p += 8;
      }
    }
    while (p != end && !stops_string(static_cast<std::uint8_t>(*p))) ++p;
    return p;
  }

  static bool stops_string(std::uint8_t c) { return c < 0x20 || c == '"' || c == '\\'; }

  bool read_escape(std::string& out) {
    if (p_ == end_) {
      fault_at_last("EOF while parsing a string");
      return false;
    }
    const char c = *p_++;
    switch (c) {
      case '"':
        out.push_back('"');
        return true;
      case '\\':
        out.push_back('\\');
        return true;
      case '/':
        out.push_back('/');
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        return read_unicode_escape(out);
      default:
        fault_at_last("invalid escape");
        return false;
    }
  }

  bool read_hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) {
      p_ = end_;
      fault_at_last("EOF while parsing a string");
      return false;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_digit(*p_++);
      if (digit < 0) {
        fault_at_last("invalid escape");
        return false;
      }
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    out = value;
    return true;
  }

  // After "\u".
  bool read_unicode_escape(std::string& out) {
    std::uint32_t unit = 0;
    if (!read_hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      fault_at_last("lone leading surrogate in hex escape");
      return false;
    }
    if (unit < 0xD800 || unit > 0xDBFF) {
      append_scalar(out, unit);
      return true;
    }
    // A leading surrogate must be followed at once by "\u" and a trailing one.
    for (char expected : {'\\', 'u'}) {
      if (p_ == end_) {
        fault_at_last("EOF while parsing a string");
        return false;
      }
      if (*p_++ != expected) {
        fault_at_last("unexpected end of hex escape");
        return false;
      }
    }
    std::uint32_t trail = 0;
    if (!read_hex4(trail)) return false;
    if (trail < 0xDC00 || trail > 0xDFFF) {
      fault_at_last("lone leading surrogate in hex escape");
      return false;
    }
    append_scalar(out, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
    return true;
  }

  static void append_scalar(std::string& out, std::uint32_t c) {
    text::append_utf8(out, static_cast<char32_t>(c));
  }

  // At the opening bracket.
  bool enter(int depth) {
    if (depth > kMaxDepth) {
      fault_at_next("recursion limit exceeded");
      return false;
    }
    ++p_;
    return true;
  }

  bool read_array(Value& out, int depth) {
    if (!enter(depth)) return false;
    Array items;
    for (bool first = true;; first = false) {
      skip_space();
      if (p_ == end_) {
        fault_at_next("EOF while parsing a list");
        return false;
      }
      if (*p_ == ']') {
        ++p_;
        out = Value(std::move(items));
        return true;
      }
      if (!first) {
        if (*p_ != ',') {
          fault_at_next("expected `,` or `]`");
          return false;
        }
        ++p_;
        skip_space();
        if (p_ != end_ && *p_ == ']') {
          fault_at_next("trailing comma");
          return false;
        }
      }
      items.emplace_back();
      if (!read_value(items.back(), depth)) return false;
    }
  }

  bool read_object(Value& out, int depth) {
    if (!enter(depth)) return false;
    // Members of all open objects share one stack, so that each object
    // allocates its member list once, at its final size.
    const std::size_t base = members_.size();
    if (!reserved_) {
      // Room for as many members as the text could plausibly hold, so that a
      // large dictionary is not moved again and again while its members
      // stack up; pages never reached are never touched. Once per document:
      // only the document itself may take this storage along.
      members_.reserve(text_.size() / kLeastBytesPerMember + 1);
      reserved_ = true;
    }
    // Whether the keys so far came in strictly ascending order, as they do
    // in documents written by programs; then nothing needs sorting.
    bool ascending = true;
    std::uint64_t last_prefix = 0;
    auto stack = [&](std::string_view key, Value&& value) {
      if (ascending) {
        const std::uint64_t prefix = key_prefix(key);
        ascending =
            members_.size() == base || key_before(last_prefix, members_.back().first, prefix, key);
        last_prefix = prefix;
      }
      members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                            std::forward_as_tuple(std::move(value)));
    };
    if (!read_members(depth, stack)) return false;
    if (ascending) {
      Object object;
      object.members_ = take_members(base, depth);
      out = Value(std::move(object));
    } else {
      out = Value(Object::from_unsorted(take_members(base, depth)));
    }
    return true;
  }

 public:
  // A document that is one object, its members handed over in text order
  // instead of being collected.
  Status document_members(const MemberSink& on_member) {
    skip_space();
    if (p_ == end_ || *p_ != '{') {
      Result<Value> whole = document();
      if (!whole) return whole.failure();
      return fail("expected an object");
    }
    if (!enter(1)) return failure();
    auto hand_over = [&](std::string_view key, Value&& value) { on_member(key, std::move(value)); };
    if (!read_members(1, hand_over)) return failure();
    skip_space();
    if (p_ != end_) {
      fault_at_next("trailing characters");
      return failure();
    }
    return ok_status();
  }

 private:
  // After the opening brace, up to and including the closing one.
  template <class OnMember>
  bool read_members(int depth, OnMember& on_member) {
    for (bool first = true;; first = false) {
      skip_space();
      if (p_ == end_) {
        fault_at_next("EOF while parsing an object");
        return false;
      }
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (!first) {
        if (*p_ != ',') {
          fault_at_next("expected `,` or `}`");
          return false;
        }
        ++p_;
        skip_space();
        if (p_ == end_) {
          fault_at_next("EOF while parsing a value");
          return false;
        }
      }
      if (*p_ != '"') {
        fault_at_next(*p_ == '}' ? "trailing comma" : "key must be a string");
        return false;
      }
      ++p_;
      std::string_view key;
      if (!read_string(key, key_scratch_)) return false;
      skip_space();
      if (p_ == end_) {
        fault_at_next("EOF while parsing an object");
        return false;
      }
      if (*p_ != ':') {
        fault_at_next("expected `:`");
        return false;
      }
      ++p_;
      skip_space();
      if (p_ != end_ && *p_ == '"') {
        // The common member: a string value.
        ++p_;
        std::string_view text;
        if (!read_string(text, value_scratch_)) return false;
        on_member(key, Value(text));
        continue;
      }
      // Reading a nested value reuses the key's scratch space.
      std::string key_copy(key);
      Value value;
      if (!read_value(value, depth)) return false;
      on_member(key_copy, std::move(value));
    }
  }

  // The document itself takes the whole stack with it; any other object
  // gets a list of its own size, so that many small objects never each hold
  // room for the whole document.
  std::vector<Object::Member> take_members(std::size_t base, int depth) {
    if (base == 0 && depth == 1) {
      std::vector<Object::Member> all = std::move(members_);
      members_ = {};
      return all;
    }
    std::vector<Object::Member> mine;
    mine.reserve(members_.size() - base);
    for (std::size_t i = base; i < members_.size(); ++i) mine.push_back(std::move(members_[i]));
    members_.resize(base);
    return mine;
  }

  std::string_view text_;
  const char* p_;
  const char* end_;
  std::vector<Object::Member> members_;
  bool reserved_ = false;
  std::string key_scratch_;
  std::string value_scratch_;
  const char* what_ = "";
  std::size_t consumed_ = 0;
};

}  // namespace detail

Result<Value> parse(std::string_view text) { return detail::Reader(text).document(); }

Status read_object_members(std::string_view text, const MemberSink& on_member) {
  return detail::Reader(text).document_members(on_member);
}

}  // namespace corvane::json
