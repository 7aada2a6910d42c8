/*
 * Checks, decodes, encodes and slices UTF-8, classifies characters, trims, maps case and reads
 * number text. ASCII is mostly handled by plain byte tests, while ICU decodes, classifies and
 * case-maps the rest. next_char is the shared decoding step: counting, slicing and trimming use it
 * to move between byte offsets and characters. An ill-formed sequence fails is_valid_utf8 but
 * decodes to U+FFFD elsewhere. The number readers split the text into digit runs and an exponent
 * and leave the rounding to the decimal module.
 */
#include "platform/text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/decimal.h"

namespace corvane::text {

namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// ---------------------------------------------------------------------------
// UTF-8

bool is_valid_utf8(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Whole words of ASCII at once, and the two-byte characters of phoneme
    // texts inline; everything else through ICU's decoder.
    if (n - i >= 8) {
      std::uint64_t word;
      // memcpy reads the eight bytes at whatever alignment i has. The mask tests the top bit of
      // each byte, so byte order does not matter.
      std::memcpy(&word, p + i, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(p[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes, which
    // UTF-8 forbids; they fall to U8_NEXT and fail there. The bytes C3 A9 (é) pass here.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n &&
        (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

// Needs pos < s.size(), since the macro reads the first byte without a bounds check. Ill-formed
// input also moves pos by at least one byte, so loops over it end.
char32_t next_char(std::string_view s, std::size_t& pos) {
  UChar32 c;
  U8_NEXT_OR_FFFD(s.data(), pos, s.size(), c);
  return static_cast<char32_t>(c);
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(next_char(s, pos));
  return out;
}

std::size_t previous_char_start(std::string_view s, std::size_t end) {
  std::size_t pos = end - 1;
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past the Unicode range have no UTF-8 form; replacing them keeps the
  // output valid.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The lead byte carries the high bits and the next byte the low six: ə (0x259) gives 0xC0 | 9
    // and 0x80 | 0x19, the bytes C9 99.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::string encode(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::size_t char_count(std::string_view s) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
    } else {
      next_char(s, pos);
    }
    ++count;
  }
  return count;
}

std::size_t byte_offset(std::string_view s, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index && pos < s.size(); ++i) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
    } else {
      next_char(s, pos);
    }
  }
  return pos;
}

std::string_view char_substr(std::string_view s, std::size_t from, std::size_t to) {
  // An empty or reversed range is answered first, as to - from would wrap round; the empty view
  // still points at character `from`.
  if (to <= from) return s.substr(byte_offset(s, from), 0);
  const std::size_t begin = byte_offset(s, from);
  // The second walk starts at begin, so the prefix is not read twice: for "aəb" and [1, 2), begin
  // is 1 and end is 1 + 2 = 3.
  const std::size_t end = begin + byte_offset(s.substr(begin), to - from);
  return s.substr(begin, end - begin);
}

// ---------------------------------------------------------------------------
// Character classes

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
  // Setting bit 0x20 folds A-Z onto a-z and brings in no other ASCII character: '@' becomes 0x60
  // and '[' becomes 0x7B, just outside either end.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return is_alphabetic(c) || is_digit(c);
  if (u_isUAlphabetic(static_cast<UChar32>(c))) return true;
  // Numeric: the general categories Nd, Nl and No.
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_isUUppercase(static_cast<UChar32>(c));
}

// ---------------------------------------------------------------------------
// Trimming

namespace {

// The start of the character that ends at `end`, stepping back over
// continuation bytes; the character must decode to exactly that span.
bool last_char(std::string_view s, std::size_t end, std::size_t& start, char32_t& c) {
  std::size_t from = end - 1;
  while (from > 0 && end - from < 4 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) {
    --from;
  }
  std::size_t pos = from;
  c = next_char(s, pos);
  // A mismatch means an ill-formed tail, such as a stray continuation byte after a letter: the
  // letter decodes but ends one byte early.
  if (pos != end) return false;
  start = from;
  return true;
}

}  // namespace

// The result is a view into s. When all of s is white space, begin reaches the end and the second
// loop does not run.
std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t pos = begin;
    if (!is_white_space(next_char(s, pos))) break;
    begin = pos;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = 0;
    char32_t c = 0;
    if (!last_char(s, end, start, c) || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

// ---------------------------------------------------------------------------
// Case mapping

namespace {

template <class Map>
std::string map_case(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale name selects ICU's root locale, so the user's language does not change the
  // result. If ICU fails, the caller gets the text back unchanged and no error.
  map("", 0, icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())), sink, nullptr,
      status);
  if (U_FAILURE(status)) return std::string(s);
  return out;
}

}  // namespace

std::string to_lower(std::string_view s) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
  }
  return map_case(s, [](auto&&... args) { icu::CaseMap::utf8ToLower(args...); });
}

std::string to_upper(std::string_view s) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    return out;
  }
  // The length may change: ß becomes SS.
  return map_case(s, [](auto&&... args) { icu::CaseMap::utf8ToUpper(args...); });
}

// ---------------------------------------------------------------------------
// Number text

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != lower[i]) return false;
  }
  return true;
}

std::size_t digit_run(std::string_view s, std::size_t pos) {
  std::size_t end = pos;
  while (end < s.size() && is_digit(static_cast<unsigned char>(s[end]))) ++end;
  return end;
}

// Splits the text into sign, integer digits, fraction digits and exponent: "-12.5e3" gives "12",
// "5" and 3, and the sign is put back on the result. The digits go to decimal::nearest for F
// itself, so a float is not first rounded to a double.
template <class F>
std::optional<F> parse_number_text(std::string_view s) {
  bool negative = false;
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  const std::string_view rest = s.substr(pos);
  auto with_sign = [negative](F v) { return negative ? -v : v; };
  if (equals_ignoring_ascii_case(rest, "inf") || equals_ignoring_ascii_case(rest, "infinity")) {
    return with_sign(std::numeric_limits<F>::infinity());
  }
  if (equals_ignoring_ascii_case(rest, "nan")) {
    return with_sign(std::numeric_limits<F>::quiet_NaN());
  }
  const std::size_t integer_end = digit_run(s, pos);
  const std::string_view integer = s.substr(pos, integer_end - pos);
  pos = integer_end;
  std::string_view fraction;
  if (pos < s.size() && s[pos] == '.') {
    const std::size_t fraction_end = digit_run(s, pos + 1);
    fraction = s.substr(pos + 1, fraction_end - pos - 1);
    pos = fraction_end;
  }
  // "5." and ".5" pass; a lone point, a lone sign and the empty text do not.
  if (integer.empty() && fraction.empty()) return std::nullopt;
  std::int64_t exponent = 0;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    bool negative_exponent = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative_exponent = s[pos++] == '-';
    const std::size_t exponent_end = digit_run(s, pos);
    if (exponent_end == pos) return std::nullopt;
    // Past this the value is an infinity or zero whatever the digits say.
    constexpr std::int64_t kCap = 1'000'000'000'000;
    for (; pos < exponent_end; ++pos) {
      // Capping after each digit keeps the intermediate value at or below 10^13 + 9, so a long
      // exponent cannot overflow the 64-bit integer.
      exponent = std::min(kCap, exponent * 10 + (s[pos] - '0'));
    }
    if (negative_exponent) exponent = -exponent;
  }
  // Anything left over, a trailing space included, refuses the whole text.
  if (pos != s.size()) return std::nullopt;
  return with_sign(decimal::nearest<F>(integer, fraction, exponent));
}

}  // namespace

std::optional<double> parse_double(std::string_view s) { return parse_number_text<double>(s); }
std::optional<float> parse_float(std::string_view s) { return parse_number_text<float>(s); }

}  // namespace corvane::text
