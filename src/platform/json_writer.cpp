/*
 * Turns a Value tree into JSON text, either compact or indented by two spaces a level, by
 * appending to one string passed down the recursion. Both writers walk arrays and objects
 * themselves and share one function for everything else, so numbers and strings look the same in
 * either form. Object keys take the same escaping path as string values, and members come out in
 * the order the object holds them.
 */
#include <double-conversion/double-to-string.h>

#include <array>
#include <cmath>

#include "platform/json.h"

namespace corvane::json {

namespace {

// Digits come out lowest first, so they are buffered and then emptied backwards. The loop body
// runs once even for 0, which gives "0"; 20 bytes just hold the largest value,
// 18446744073709551615.
void append_uint(std::string& out, std::uint64_t v) {
  char buffer[20];
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out.push_back(buffer[--n]);
}

// Expects a finite d. Each form contains a '.' or an 'e', so the reader takes the text back as a
// double and not as an integer.
void append_number(std::string& out, double d) {
  // Since -0.0 == 0.0, only signbit can tell them apart and keep the sign.
  if (d == 0.0) {
    out += std::signbit(d) ? "-0.0" : "0.0";
    return;
  }
  char digits[double_conversion::DoubleToStringConverter::kBase10MaximalLength + 1];
  bool sign = false;
  int length = 0;
  int point = 0;
  double_conversion::DoubleToStringConverter::DoubleToAscii(
      d, double_conversion::DoubleToStringConverter::SHORTEST, 0, digits, sizeof digits, &sign,
      &length, &point);
  if (sign) out.push_back('-');
  const int n = length;
  // The digits stand for 0.DIGITS times ten to the power of point, so e is the exponent of the
  // first digit: 1500 gives "15", point 4, e 3.
  const int e = point - 1;
  if (e >= -5 && e <= 15) {
    // No digits fall after the point: 1500 is "15", then e - n + 1 = 2 zeros, then ".0".
    if (e >= n - 1) {
      out.append(digits, static_cast<std::size_t>(n));
      out.append(static_cast<std::size_t>(e - n + 1), '0');
      out += ".0";
    } else if (e >= 0) {
      out.append(digits, static_cast<std::size_t>(e + 1));
      out.push_back('.');
      out.append(digits + e + 1, static_cast<std::size_t>(n - e - 1));
    } else {
      // 0.00012 has digits "12" and e -4, so three zeros go between the point and the digits.
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out.append(digits, static_cast<std::size_t>(n));
    }
    return;
  }
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  out.push_back('e');
  // e is never 0 here, as that falls in the plain range above: 1e16 gives "1e+16", 1e-6 gives
  // "1e-6".
  out.push_back(e > 0 ? '+' : '-');
  append_uint(out, static_cast<std::uint64_t>(e > 0 ? e : -e));
}

// Bytes written as they are: 0, or the escape letter, or 'u' for \u00XX.
constexpr std::array<char, 256> make_escapes() {
  std::array<char, 256> t{};
  // Must come before the short escapes, which overwrite some of these entries. Bytes from 0x80 up
  // stay 0, so UTF-8 passes through unchanged.
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}
constexpr std::array<char, 256> kEscape = make_escapes();

void append_scalar_value(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      out += "null";
      break;
    case Kind::Bool:
      out += value.as_bool() ? "true" : "false";
      break;
    case Kind::UInt:
      append_uint(out, value.as_uint());
      break;
    case Kind::Int: {
      const std::int64_t i = value.as_int();
      if (i < 0) out.push_back('-');
      // Negated as unsigned, because the magnitude of INT64_MIN does not fit in int64_t.
      append_uint(out, i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i));
      break;
    }
    case Kind::Double:
      append_number(out, value.as_double());
      break;
    case Kind::String:
      append_string_literal(out, value.as_string());
      break;
    default:
      break;
  }
}

void append_indent(std::string& out, int level) {
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// The opening bracket lands where the caller has already indented, so only the children and the
// closing bracket get their own indent, at level + 1 and level.
void append_indented(std::string& out, const Value& value, int level) {
  if (value.is_array()) {
    const Array& items = value.as_array();
    if (items.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out += ",\n";
      append_indent(out, level + 1);
      append_indented(out, items[i], level + 1);
    }
    out.push_back('\n');
    append_indent(out, level);
    out.push_back(']');
  } else if (value.is_object()) {
    const Object& object = value.as_object();
    if (object.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& [key, member] : object) {
      if (!first) out += ",\n";
      first = false;
      append_indent(out, level + 1);
      append_string_literal(out, key);
      out += ": ";
      append_indented(out, member, level + 1);
    }
    out.push_back('\n');
    append_indent(out, level);
    out.push_back('}');
  } else {
    append_scalar_value(out, value);
  }
}

}  // namespace

std::string number_text(double d) {
  std::string out;
  append_number(out, d);
  return out;
}

void append_string_literal(std::string& out, std::string_view s) {
  out.push_back('"');
  // Start of the bytes not yet copied; plain stretches are appended whole when an escape or the
  // end is reached.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Without the cast, a byte from 0x80 up could become a negative index where char is signed.
    const char escape = kEscape[static_cast<std::uint8_t>(s[i])];
    if (escape == 0) continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    out.push_back('\\');
    out.push_back(escape);
    if (escape == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto c = static_cast<std::uint8_t>(s[i]);
      out += "00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void append_compact(std::string& out, const Value& value) {
  if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const Value& item : value.as_array()) {
      if (!first) out.push_back(',');
      first = false;
      append_compact(out, item);
    }
    out.push_back(']');
  } else if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : value.as_object()) {
      if (!first) out.push_back(',');
      first = false;
      append_string_literal(out, key);
      out.push_back(':');
      append_compact(out, member);
    }
    out.push_back('}');
  } else {
    append_scalar_value(out, value);
  }
}

std::string write_compact(const Value& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

std::string write_indented(const Value& value) {
  std::string out;
  append_indented(out, value, 0);
  return out;
}

}  // namespace corvane::json
