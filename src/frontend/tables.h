// The fixed tables of text normalisation (units, abbreviations, currencies,
// address symbols), the small word tests that tell numbers, units, initials,
// digits and letters apart, and the functions that append word pieces.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/records.h"

namespace corvane::frontend {

// A unit of measure: the lowercase form looked up, the word said after a
// value of exactly 1, and the word said after any other value. The words may
// hold spaces ("miles per hour").
struct Unit {
  std::string_view abbreviation;
  std::string_view singular;
  std::string_view plural;
};

// A word abbreviation, lowercase and without its dot.
struct Abbreviation {
  std::string_view abbreviation;
  std::string_view expansion;
};

// A currency symbol with its major and minor unit words.
struct Currency {
  char32_t symbol;
  std::string_view singular;
  std::string_view plural;
  std::string_view minor_singular;
  std::string_view minor_plural;
};

// A symbol that cuts a web or e-mail address into parts, and what is said for
// it.
struct UrlSymbolWord {
  char32_t symbol;
  std::string_view word;
};

// Searched in table order; all abbreviations differ.
extern const std::span<const Unit> UNITS;
extern const std::span<const Abbreviation> ABBREVIATIONS;
extern const std::span<const Currency> CURRENCIES;
extern const std::span<const UrlSymbolWord> URL_SYMBOL_WORDS;

// Whether `text` (commas ignored wherever they stand) is a plain decimal
// number: optional leading "-", digits with at most one ".". Gives the nearest
// double (infinity beyond the range of doubles); nothing when not a number.
std::optional<double> is_number(std::string_view text);

// A unit abbreviation, or "times", "people", "points", "percent", "dollars",
// in any case, after trailing . , ! ? ; : are removed.
bool is_unit_word(std::string_view word);

// The UNITS row whose abbreviation equals the lowercased word; nothing is
// trimmed.
std::optional<Unit> find_unit(std::string_view word);

// The ABBREVIATIONS row whose abbreviation equals `word` byte for byte; the
// caller passes it lowercased.
std::optional<Abbreviation> find_abbreviation(std::string_view word);

// Every non-empty part between dots is a single alphabetic character. The
// caller separately requires that the word holds a ".".
bool is_dotted_initials(std::string_view word);

bool has_digit(std::string_view word);
bool has_non_digit(std::string_view word);
bool has_alphabetic(std::string_view word);
bool starts_uppercase(std::string_view word);
bool starts_with_digit(std::string_view word);

// Whether the hour or the minutes text holds a character that is not a digit.
bool clock_has_non_digit(std::string_view hour, std::string_view minutes);

// Byte offset of the first character that is neither a digit nor "," nor
// "."; nothing when there is none.
std::optional<std::size_t> numeric_prefix_len(std::string_view word);

// `part` without the characters at either end that are neither alphanumeric
// nor an apostrophe (' or U+2019); a view into `part`.
std::string_view trim_non_alphanumeric(std::string_view part);

// A word piece with no given phonemes, not spelled.
Piece word_piece(std::string_view text, bool emphasis);

// Appends one word piece for every non-empty part of `text` cut at spaces and
// hyphens.
void push_words(bool emphasis, std::string_view text, std::vector<Piece>& out);

// Appends a run cut from a word mixing letters and digits: a digit run as its
// number words (`allow_year` as for number_words), any other run as one word,
// spelled when it has at most two characters. Leaves `run` empty.
void flush_run(bool emphasis, std::string& run, bool digit_run, bool allow_year,
               std::vector<Piece>& out);

}  // namespace corvane::frontend
