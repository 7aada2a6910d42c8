#include "frontend/number_words.h"

#include <array>
#include <cstdint>

#include "numbers/numbers.h"
#include "platform/text.h"

namespace corvane::frontend {
namespace {

// A table of its own, though equal to the first ten number words.
constexpr std::array<std::string_view, 10> DIGIT_NAMES = {"zero", "one", "two",   "three", "four",
                                                          "five", "six", "seven", "eight", "nine"};

// From this many characters on, an integer part is read digit by digit: such
// strings are codes or identifiers rather than amounts, and they may not fit
// in 64 bits.
constexpr std::size_t DIGIT_BY_DIGIT_LENGTH = 16;

void append_word(std::string& out, std::string_view word) {
  if (word.empty()) return;
  if (!out.empty()) out += ' ';
  out += word;
}

std::string join(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::string_view word : words) append_word(out, word);
  return out;
}

// An optional "+" then digits only; anything else reads as 0. The caller
// keeps the text short enough to fit.
std::uint64_t read_short_integer(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

std::string integer_words(std::string_view integer, bool year_allowed) {
  if (integer.empty()) return "zero";
  const std::size_t length = text::char_count(integer);
  if (length >= DIGIT_BY_DIGIT_LENGTH) return join(digit_name(integer));
  const std::uint64_t v = read_short_integer(integer);
  if (year_allowed && length == 4 && v >= 1100 && v <= 2099) return numbers::year(v);
  if (length == 1) return numbers::cardinal(v);
  if (integer.starts_with('0')) {
    std::string out;
    std::size_t pos = 0;
    while (pos < integer.size()) append_word(out, digit_name_oh(text::next_char(integer, pos)));
    return out;
  }
  return numbers::cardinal(v);
}

}  // namespace

std::vector<std::string_view> digit_name(std::string_view text) {
  std::vector<std::string_view> names;
  for (char c : text) {
    if (c >= '0' && c <= '9') names.push_back(DIGIT_NAMES[static_cast<std::size_t>(c - '0')]);
  }
  return names;
}

std::string_view digit_name_oh(char32_t c) {
  if (c == U'0') return "oh";
  if (c >= U'1' && c <= U'9') return DIGIT_NAMES[c - U'0'];
  return {};
}

std::string number_words(std::string_view text, bool allow_year) {
  std::string t;
  t.reserve(text.size());
  for (char c : text) {
    if (c != ',') t += c;
  }
  const bool had_comma = t.size() != text.size();
  std::string_view rest = t;
  const bool negative = rest.starts_with('-');
  if (negative) rest.remove_prefix(1);

  const std::size_t point = rest.find('.');
  const bool has_point = point != std::string_view::npos;
  const std::string_view integer = has_point ? rest.substr(0, point) : rest;
  const std::string_view fraction = has_point ? rest.substr(point + 1) : std::string_view{};

  std::string words = integer_words(integer, allow_year && !has_point && !had_comma);
  if (!fraction.empty()) {
    words += " point";
    for (std::string_view name : digit_name(fraction)) append_word(words, name);
  }
  if (negative) words.insert(0, "minus ");
  return words;
}

}  // namespace corvane::frontend
