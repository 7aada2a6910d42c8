/*
 * Holds the constant lookup tables behind text normalisation and the character tests and piece
 * builders that work beside them. Lookups are linear scans that give back a copy of the row, or
 * nothing on a miss. The tests keep no state and work on UTF-8 text: those concerned only with
 * ASCII digits compare bytes, while those concerned with letters decode whole characters. Output
 * goes through the builders, which append word pieces to the caller's list, so the order of calls
 * is the order of speech.
 */
#include "frontend/tables.h"

#include <array>

#include "frontend/number_words.h"
#include "platform/text.h"

namespace corvane::frontend {
namespace {

// Keys must be lowercase, since find_unit lowercases the word before comparing: "KM" finds "km",
// and "Mb" and "MB" both read as megabytes. A reading of several words is cut into one piece per
// word by push_words. The "x" row is found by find_unit, but the reading after a number skips it,
// so "5 x 3" keeps its letter.
constexpr Unit UNIT_ROWS[] = {
    {"km", "kilometer", "kilometers"},
    {"m", "meter", "meters"},
    {"cm", "centimeter", "centimeters"},
    {"mm", "millimeter", "millimeters"},
    {"kg", "kilogram", "kilograms"},
    {"g", "gram", "grams"},
    {"mg", "milligram", "milligrams"},
    {"lb", "pound", "pounds"},
    {"lbs", "pound", "pounds"},
    {"oz", "ounce", "ounces"},
    {"ft", "foot", "feet"},
    {"mi", "mile", "miles"},
    {"yd", "yard", "yards"},
    {"mph", "mile per hour", "miles per hour"},
    {"kph", "kilometer per hour", "kilometers per hour"},
    {"km/h", "kilometer per hour", "kilometers per hour"},
    {"ms", "millisecond", "milliseconds"},
    {"s", "second", "seconds"},
    {"sec", "second", "seconds"},
    {"min", "minute", "minutes"},
    {"h", "hour", "hours"},
    {"hr", "hour", "hours"},
    {"hrs", "hour", "hours"},
    {"hz", "hertz", "hertz"},
    {"khz", "kilohertz", "kilohertz"},
    {"mhz", "megahertz", "megahertz"},
    {"ghz", "gigahertz", "gigahertz"},
    {"kb", "kilobyte", "kilobytes"},
    {"mb", "megabyte", "megabytes"},
    {"gb", "gigabyte", "gigabytes"},
    {"tb", "terabyte", "terabytes"},
    {"fps", "frame per second", "frames per second"},
    {"hp", "hit point", "hit points"},
    {"xp", "experience point", "experience points"},
    {"\u00b0c", "degree Celsius", "degrees Celsius"},
    {"\u00b0f", "degree Fahrenheit", "degrees Fahrenheit"},
    {"\u00b0", "degree", "degrees"},
    {"l", "liter", "liters"},
    {"ml", "milliliter", "milliliters"},
    {"x", "times", "times"},
    {"k", "thousand", "thousand"},
};

// "ms" is also a unit. The splitter tries find_unit first when a number has just ended, so "5 ms"
// gives milliseconds and this row serves the other places.
constexpr Abbreviation ABBREVIATION_ROWS[] = {
    {"mr", "mister"},
    {"mrs", "missus"},
    {"ms", "miz"},
    {"dr", "doctor"},
    {"prof", "professor"},
    // Said "street" unless the next word starts uppercase; normalisation
    // makes that choice.
    {"st", "saint"},
    {"jr", "junior"},
    {"sr", "senior"},
    {"vs", "versus"},
    {"etc", "et cetera"},
    {"approx", "approximately"},
    {"dept", "department"},
    {"mt", "mount"},
    {"capt", "captain"},
    {"lt", "lieutenant"},
    {"sgt", "sergeant"},
    {"gen", "general"},
    {"col", "colonel"},
    {"ave", "avenue"},
    {"rd", "road"},
    {"blvd", "boulevard"},
};

// Both number forms are filled in even where they are the same word, as for yen, so a reader can
// pick by amount without a special case.
constexpr Currency CURRENCY_ROWS[] = {
    {U'$', "dollar", "dollars", "cent", "cents"},
    {U'\u00a3', "pound", "pounds", "penny", "pence"},
    {U'\u20ac', "euro", "euros", "cent", "cents"},
    {U'\u00a5', "yen", "yen", "sen", "sen"},
};

constexpr UrlSymbolWord URL_SYMBOL_ROWS[] = {
    {U'-', "dash"},   {U'.', "dot"},           {U'/', "slash"}, {U':', "colon"},
    {U'=', "equals"}, {U'?', "question mark"}, {U'@', "at"},    {U'_', "underscore"},
};

// Words that count as units after a number besides the UNITS abbreviations.
constexpr std::array<std::string_view, 5> EXTRA_UNIT_WORDS = {"times", "people", "points",
                                                              "percent", "dollars"};

// Stripped from the end of a word before the unit test.
constexpr std::string_view TRAILING_UNIT_PUNCTUATION = ".,!?;:";

// Bytes of a multi-byte UTF-8 character are all above the ASCII range, so testing byte by byte
// can't mistake part of one for a digit.
bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

// Straight and curly forms count alike, so "don't" is treated the same however it was typed.
bool is_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

bool keeps_in_trim(char32_t c) { return text::is_alphanumeric(c) || is_apostrophe(c); }

}  // namespace

// constinit has these views set at compile time, so static initialisers elsewhere can read the
// tables whatever order they run in.
constinit const std::span<const Unit> UNITS{UNIT_ROWS};
constinit const std::span<const Abbreviation> ABBREVIATIONS{ABBREVIATION_ROWS};
constinit const std::span<const Currency> CURRENCIES{CURRENCY_ROWS};
constinit const std::span<const UrlSymbolWord> URL_SYMBOL_WORDS{URL_SYMBOL_ROWS};

// For example, "-1,250.5" becomes "-1250.5" and gives -1250.5, while "1.2.3" stops at its second
// point and gives nothing.
std::optional<double> is_number(std::string_view text) {
  std::string t;
  t.reserve(text.size());
  for (char c : text) {
    if (c != ',') t += c;
  }
  // Checked here rather than left to the parser, which also takes "+",
  // exponents and the words inf and nan.
  std::size_t pos = t.starts_with('-') ? 1 : 0;
  bool seen_digit = false;
  bool seen_point = false;
  for (; pos < t.size(); ++pos) {
    if (is_digit_byte(t[pos])) {
      seen_digit = true;
    } else if (t[pos] == '.' && !seen_point) {
      seen_point = true;
    } else {
      return std::nullopt;
    }
  }
  // Turns away what passes the loop without a digit: empty text, "-", "." and "-.".
  if (!seen_digit) return std::nullopt;
  return text::parse_double(t);
}

bool is_unit_word(std::string_view word) {
  // "km," is looked up as "km"; a word made only of these marks becomes empty, matches no row and
  // gives false.
  const std::size_t end = word.find_last_not_of(TRAILING_UNIT_PUNCTUATION);
  word = end == std::string_view::npos ? std::string_view{} : word.substr(0, end + 1);
  if (find_unit(word)) return true;
  const std::string lower = text::to_lower(word);
  for (std::string_view extra : EXTRA_UNIT_WORDS) {
    if (lower == extra) return true;
  }
  return false;
}

// The returned row stays valid after the lowercased copy is gone, because its views point at the
// table's string literals.
std::optional<Unit> find_unit(std::string_view word) {
  const std::string lower = text::to_lower(word);
  for (const Unit& unit : UNITS) {
    if (unit.abbreviation == lower) return unit;
  }
  return std::nullopt;
}

std::optional<Abbreviation> find_abbreviation(std::string_view word) {
  for (const Abbreviation& row : ABBREVIATIONS) {
    if (row.abbreviation == word) return row;
  }
  return std::nullopt;
}

// "U.S." has the parts "U", "S" and an empty one, and passes; "Ph.D" fails on "Ph". Since empty
// parts are skipped, an empty word or one of dots alone passes too.
bool is_dotted_initials(std::string_view word) {
  std::size_t start = 0;
  while (start <= word.size()) {
    std::size_t dot = word.find('.', start);
    if (dot == std::string_view::npos) dot = word.size();
    const std::string_view part = word.substr(start, dot - start);
    if (!part.empty()) {
      std::size_t pos = 0;
      const char32_t c = text::next_char(part, pos);
      // Decoding one character must use up the whole part, so an accented letter of two bytes
      // still counts as one.
      if (pos != part.size() || !text::is_alphabetic(c)) return false;
    }
    start = dot + 1;
  }
  return true;
}

bool has_digit(std::string_view word) {
  for (char c : word) {
    if (is_digit_byte(c)) return true;
  }
  return false;
}

// Any byte of a multi-byte character counts as a non-digit; an empty word gives false.
bool has_non_digit(std::string_view word) {
  for (char c : word) {
    if (!is_digit_byte(c)) return true;
  }
  return false;
}

bool has_alphabetic(std::string_view word) {
  std::size_t pos = 0;
  while (pos < word.size()) {
    if (text::is_alphabetic(text::next_char(word, pos))) return true;
  }
  return false;
}

bool starts_uppercase(std::string_view word) {
  if (word.empty()) return false;
  std::size_t pos = 0;
  return text::is_uppercase(text::next_char(word, pos));
}

bool starts_with_digit(std::string_view word) { return !word.empty() && is_digit_byte(word[0]); }

bool clock_has_non_digit(std::string_view hour, std::string_view minutes) {
  return has_non_digit(hour) || has_non_digit(minutes);
}

// "3.5kg" gives 3, "km" gives 0 and "1,000" gives nothing, so zero and nothing must be told apart
// by the caller.
std::optional<std::size_t> numeric_prefix_len(std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    // A byte outside these is a character's first byte: they are all ASCII.
    if (!is_digit_byte(word[i]) && word[i] != ',' && word[i] != '.') return i;
  }
  return std::nullopt;
}

// "(don't)" becomes "don't". Inner characters are never examined once each end has met one to
// keep, and a part with none to keep comes back empty.
std::string_view trim_non_alphanumeric(std::string_view part) {
  std::size_t begin = 0;
  while (begin < part.size()) {
    std::size_t next = begin;
    if (keeps_in_trim(text::next_char(part, next))) break;
    begin = next;
  }
  std::size_t end = part.size();
  // Stopping at `begin` keeps the length below from going negative when everything was trimmed.
  while (end > begin) {
    const std::size_t start = text::previous_char_start(part, end);
    std::size_t pos = start;
    if (keeps_in_trim(text::next_char(part, pos))) break;
    end = start;
  }
  return part.substr(begin, end - begin);
}

Piece word_piece(std::string_view text, bool emphasis) {
  return Piece{Piece::Word{std::string(text), std::nullopt, emphasis, false}};
}

// "miles per hour" gives three pieces and "twenty-one" two; neighbouring separators leave an empty
// part, which adds nothing.
void push_words(bool emphasis, std::string_view text, std::vector<Piece>& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t cut = text.find_first_of(" -", start);
    if (cut == std::string_view::npos) cut = text.size();
    if (cut > start) out.push_back(word_piece(text.substr(start, cut - start), emphasis));
    start = cut + 1;
  }
}

void flush_run(bool emphasis, std::string& run, bool digit_run, bool allow_year,
               std::vector<Piece>& out) {
  // Lets a caller flush at each boundary without first checking that anything was gathered.
  if (run.empty()) return;
  if (digit_run) {
    push_words(emphasis, number_words(run, allow_year), out);
  } else {
    // Runs this short are letters to be spelled (MP3, 3D), not words.
    const bool spell = text::char_count(run) <= 2;
    out.push_back(Piece{Piece::Word{run, std::nullopt, emphasis, spell}});
  }
  run.clear();
}

}  // namespace corvane::frontend
