/*
 * Spells integers as English words by splitting off the largest scale first and working down to
 * the part below one hundred. Ordinals and years are built on the cardinals: an ordinal rewrites
 * only the last word, and a year is read as two pairs of digits unless it falls under an
 * exception. The functions keep no state, and the word tables are constants.
 */
#include "numbers/numbers.h"

#include <array>
#include <string_view>

namespace corvane::numbers {
namespace {

// The position is the value, so the order must not change.
constexpr std::array<std::string_view, 20> ONES = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

// Indexed by the tens digit; the places for 0 and 1 are never read.
constexpr std::array<std::string_view, 10> TENS = {"",      "",      "twenty",  "thirty", "forty",
                                                   "fifty", "sixty", "seventy", "eighty", "ninety"};

struct Scale {
  std::uint64_t value;
  std::string_view word;
};

// From the largest; the trillion count itself is not capped.
constexpr std::array<Scale, 4> SCALES = {{{1'000'000'000'000ULL, "trillion"},
                                          {1'000'000'000ULL, "billion"},
                                          {1'000'000ULL, "million"},
                                          {1'000ULL, "thousand"}}};

struct IrregularOrdinal {
  std::string_view cardinal;
  std::string_view ordinal;
};

// Applied to the last word only.
constexpr std::array<IrregularOrdinal, 7> IRREGULAR_ORDINALS = {{{"one", "first"},
                                                                 {"two", "second"},
                                                                 {"three", "third"},
                                                                 {"five", "fifth"},
                                                                 {"eight", "eighth"},
                                                                 {"nine", "ninth"},
                                                                 {"twelve", "twelfth"}}};

void append_part(std::string& out, std::string_view part) {
  if (!out.empty()) out += ' ';
  out += part;
}

// The irregular words are checked first, since a plain suffix would turn "eight" into "eightth".
// After them a final y becomes "ieth", so "twenty" gives "twentieth", and other words take "th".
std::string ordinal_word(std::string_view word) {
  for (const IrregularOrdinal& row : IRREGULAR_ORDINALS) {
    if (row.cardinal == word) return std::string(row.ordinal);
  }
  if (word.ends_with('y')) {
    std::string out(word.substr(0, word.size() - 1));
    out += "ieth";
    return out;
  }
  std::string out(word);
  out += "th";
  return out;
}

}  // namespace

std::string under_100(unsigned n) {
  if (n < 20) return std::string(ONES[n]);
  // Reaches the tens table only from 20 up; an n of 100 or more would index past its end.
  std::string out(TENS[n / 10]);
  if (n % 10 != 0) {
    out += '-';
    out += ONES[n % 10];
  }
  return out;
}

std::string cardinal(std::uint64_t n) {
  // Zero needs its own answer: the steps below add nothing for it and would return an empty text.
  if (n == 0) return "zero";
  std::string out;
  for (const Scale& scale : SCALES) {
    if (n >= scale.value) {
      // The count is spelled by the same function, and the recursion ends because it is at least a
      // thousand times smaller than n. For 1,234,567 this yields "one million", then "two hundred
      // thirty-four thousand", leaving 567.
      std::string part = cardinal(n / scale.value);
      part += ' ';
      part += scale.word;
      append_part(out, part);
      n %= scale.value;
    }
  }
  // Below 1000 by now, since the thousand step kept only its remainder, so the hundreds digit is
  // at most 9.
  const auto r = static_cast<unsigned>(n);
  if (r >= 100) {
    std::string hundreds(ONES[r / 100]);
    hundreds += " hundred";
    if (r % 100 != 0) {
      hundreds += ' ';
      hundreds += under_100(r % 100);
    }
    append_part(out, hundreds);
  } else if (r >= 1) {
    append_part(out, under_100(r));
  }
  return out;
}

std::string ordinal(std::uint64_t n) {
  const std::string words = cardinal(n);
  // Cutting at a hyphen as well as a space leaves "twenty-" untouched in 21 and changes only
  // "one".
  const std::size_t cut = words.find_last_of(" -");
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  return words.substr(0, start) + ordinal_word(std::string_view(words).substr(start));
}

std::string year(std::uint64_t n) {
  // Pairs would read 1000 as "ten hundred" and 2005 as "twenty oh five", so these go to the
  // cardinal.
  if (n < 1000 || n > 9999 || (n >= 2000 && n <= 2009) || n % 1000 == 0) return cardinal(n);
  const auto hi = static_cast<unsigned>(n / 100);
  // 1984 splits into 19 and 84, 1905 into 19 and 5, which needs the "oh", and 1900 leaves 0 and
  // takes "hundred".
  const auto lo = static_cast<unsigned>(n % 100);
  if (lo == 0) return under_100(hi) + " hundred";
  if (lo <= 9) return under_100(hi) + " oh " + std::string(ONES[lo]);
  return under_100(hi) + " " + under_100(lo);
}

}  // namespace corvane::numbers
