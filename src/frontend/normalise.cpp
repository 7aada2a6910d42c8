#include "frontend/normalise.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "frontend/number_words.h"
#include "frontend/tables.h"
#include "numbers/numbers.h"
#include "platform/text.h"

namespace corvane::frontend {
namespace {

struct SymbolWord {
  std::string_view symbol;
  std::string_view alone;   // said when the core is the symbol by itself
  std::string_view inside;  // replaces the symbol inside a longer core
};

// In the order in which a core holding several of them is cut.
constexpr std::array<SymbolWord, 7> SYMBOL_WORDS = {{{"&", "and", " and "},
                                                     {"+", "plus", " plus "},
                                                     {"@", "at", " at "},
                                                     {"=", "equals", " equals "},
                                                     {"/", "", " slash "},
                                                     {"#", "number", " number "},
                                                     {"%", "percent", " percent "}}};

struct Suffix {
  std::string_view suffix;
  std::string_view word;
};

// "bn" before "m": the first suffix whose prefix is a number wins.
constexpr std::array<Suffix, 5> MONEY_SCALES = {{{"bn", "billion"},
                                                 {"billion", "billion"},
                                                 {"m", "million"},
                                                 {"million", "million"},
                                                 {"k", "thousand"}}};

constexpr std::array<Suffix, 4> CLOCK_SUFFIXES = {
    {{"am", "AM"}, {"a.m", "AM"}, {"pm", "PM"}, {"p.m", "PM"}}};

constexpr std::array<std::string_view, 4> ORDINAL_SUFFIXES = {"st", "nd", "rd", "th"};

struct Phrase {
  std::string_view written;
  std::string_view said;
};

constexpr std::array<Phrase, 3> FIXED_PHRASES = {
    {{"e.g", "for example"}, {"i.e", "that is"}, {"and/or", "and or"}}};

// The characters that cut a plain word into parts: hyphen, underscore, en
// dash and em dash.
constexpr std::array<std::string_view, 4> WORD_SEPARATORS = {"-", "_", "\u2013", "\u2014"};

// The minus sign of typeset text, U+2212.
constexpr std::string_view MINUS_SIGN = "\u2212";

// State shared by the steps of one call.
struct Token {
  std::string_view core;
  std::string lower;
  std::optional<std::string_view> next;
  bool emphasis;
  std::vector<Piece>& out;

  void say(std::string_view words) const { push_words(emphasis, words, out); }
  void spell(std::string_view word) const {
    out.push_back(Piece{Piece::Word{std::string(word), std::nullopt, emphasis, true}});
  }
  // The hidden number that lets a following unit word read the value.
  void hide_number(std::string_view digits) const {
    out.push_back(Piece{Piece::Punct{NUMBER_OPEN}});
    out.push_back(word_piece(digits, false));
    out.push_back(Piece{Piece::Punct{NUMBER_CLOSE}});
  }
};

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) { return !s.empty() && !has_non_digit(s); }

std::string without_commas(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != ',') out += c;
  }
  return out;
}

// Decimal digits only; empty text, any other character, or a value beyond
// 64 bits gives 0, never a wrapped-around value.
std::uint64_t read_unsigned(std::string_view s) {
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t v = 0;
  for (char c : s) {
    if (!is_digit_byte(c)) return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (MAX - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  return v;
}

std::string_view first_char(std::string_view s) {
  std::size_t pos = 0;
  text::next_char(s, pos);
  return s.substr(0, pos);
}

std::string join(std::string_view a, std::string_view b) {
  std::string out(a);
  out += ' ';
  out += b;
  return out;
}

std::string join(std::string_view a, std::string_view b, std::string_view c) {
  return join(join(a, b), c);
}

std::string replace_all(std::string_view s, std::string_view what, std::string_view with) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t hit = s.find(what); hit != std::string_view::npos; hit = s.find(what, start)) {
    out += s.substr(start, hit - start);
    out += with;
    start = hit + what.size();
  }
  out += s.substr(start);
  return out;
}

std::optional<std::string_view> url_symbol_word(char c) {
  for (const UrlSymbolWord& row : URL_SYMBOL_WORDS) {
    if (row.symbol == static_cast<unsigned char>(c)) return row.word;
  }
  return std::nullopt;
}

bool is_address(const Token& t) {
  return t.lower.find("://") != std::string::npos || t.lower.starts_with("www.") ||
         (t.core.find('@') != std::string_view::npos && t.core.find('.') != std::string_view::npos);
}

void say_address_part(const Token& t, std::string_view part) {
  if (part.empty()) return;
  if (part == "www") {
    t.spell("WWW");
  } else if (all_digits(part)) {
    t.say(number_words(part, false));
  } else {
    t.say(part);
  }
}

void say_address(const Token& t) {
  std::string_view s = t.lower;
  if (const std::size_t scheme = s.find("://"); scheme != std::string_view::npos) {
    s.remove_prefix(scheme + 3);
  }
  while (s.ends_with('/')) s.remove_suffix(1);
  // The symbols are ASCII, so no byte of a longer character matches one.
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::optional<std::string_view> word = url_symbol_word(s[i]);
    if (!word) continue;
    say_address_part(t, s.substr(start, i - start));
    t.say(*word);
    start = i + 1;
  }
  say_address_part(t, s.substr(start));
}

const Currency* currency_of(std::string_view core) {
  std::size_t pos = 0;
  const char32_t c = text::next_char(core, pos);
  for (const Currency& row : CURRENCIES) {
    if (row.symbol == c) return &row;
  }
  return nullptr;
}

std::string money_amount(const Currency& currency, std::string_view rest) {
  const std::string plain = without_commas(rest);
  const std::size_t point = plain.find('.');
  const std::string_view whole_text = std::string_view(plain).substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
  const std::uint64_t whole = read_unsigned(whole_text);
  std::uint64_t cents = 0;
  if (!fraction.empty()) {
    // Only the first two places count: further digits are cut off.
    fraction.resize(std::max<std::size_t>(fraction.size(), 2), '0');
    cents = read_unsigned(std::string_view(fraction).substr(0, 2));
  }
  const std::string_view major = whole == 1 ? currency.singular : currency.plural;
  if (whole > 0 && cents > 0)
    return join(numbers::cardinal(whole), major, numbers::cardinal(cents));
  if (whole > 0) return join(numbers::cardinal(whole), major);
  if (cents > 0) {
    return join(numbers::cardinal(cents),
                cents == 1 ? currency.minor_singular : currency.minor_plural);
  }
  return join("zero", currency.plural);
}

bool try_money(const Token& t) {
  const Currency* currency = currency_of(t.core);
  if (currency == nullptr) return false;
  const std::string_view rest = t.core.substr(first_char(t.core).size());
  const std::string lr = text::to_lower(rest);
  for (const Suffix& scale : MONEY_SCALES) {
    if (!lr.ends_with(scale.suffix)) continue;
    const std::string_view prefix = std::string_view(lr).substr(0, lr.size() - scale.suffix.size());
    if (!is_number(prefix)) continue;
    t.say(join(number_words(prefix, false), scale.word, currency->plural));
    return true;
  }
  if (!is_number(rest)) return false;
  t.say(money_amount(*currency, rest));
  return true;
}

bool try_percent(const Token& t) {
  if (!t.core.ends_with('%')) return false;
  const std::string_view amount = t.core.substr(0, t.core.size() - 1);
  if (!is_number(amount)) return false;
  t.say(join(number_words(amount, false), "percent"));
  return true;
}

bool try_clock(const Token& t) {
  std::string_view time = t.lower;
  std::optional<std::string_view> suffix_word;
  for (const Suffix& suffix : CLOCK_SUFFIXES) {
    if (time.ends_with(suffix.suffix)) {
      time.remove_suffix(suffix.suffix.size());
      suffix_word = suffix.word;
      break;
    }
  }
  const std::size_t colon = time.find(':');
  // Hour and minutes must be digits, so counting bytes here counts
  // characters.
  if (colon == std::string_view::npos || colon < 1 || colon > 2 || time.size() != colon + 3) {
    return false;
  }
  const std::string_view hour = time.substr(0, colon);
  const std::string_view minutes = time.substr(colon + 1);
  if (clock_has_non_digit(hour, minutes)) return false;
  const std::uint64_t h = read_unsigned(hour);
  const std::uint64_t m = read_unsigned(minutes);
  std::string minute_words;
  if (m == 0) {
    if (!suffix_word) minute_words = "o'clock";
  } else if (m <= 9) {
    minute_words = join("oh", numbers::cardinal(m));
  } else {
    minute_words = numbers::cardinal(m);
  }
  t.say(join(numbers::cardinal(h), minute_words));
  if (suffix_word) {
    t.spell(*suffix_word);
  } else {
    // Value 0, so a following unit word is said in the plural (5:30 hours).
    t.hide_number("0");
  }
  return true;
}

bool try_ordinal(const Token& t) {
  if (text::char_count(t.lower) < 3) return false;
  for (std::string_view suffix : ORDINAL_SUFFIXES) {
    if (!t.lower.ends_with(suffix)) continue;
    const std::string_view count = std::string_view(t.lower).substr(0, t.lower.size() - 2);
    for (char c : count) {
      if (!is_digit_byte(c) && c != ',') return false;
    }
    t.say(numbers::ordinal(read_unsigned(without_commas(count))));
    return true;
  }
  return false;
}

bool try_decade(const Token& t) {
  if (!t.lower.ends_with('s')) return false;
  std::string_view d = std::string_view(t.lower).substr(0, t.lower.size() - 1);
  while (d.starts_with('\'')) d.remove_prefix(1);
  if ((d.size() != 2 && d.size() != 4) || has_non_digit(d) || !d.ends_with('0')) return false;
  const std::uint64_t value = read_unsigned(d);
  std::string words = d.size() == 4 ? numbers::year(value) : numbers::cardinal(value);
  if (words.ends_with('y')) {
    words.back() = 'i';
    words += "es";
  } else {
    words += 's';
  }
  t.say(words);
  return true;
}

bool try_plain_number(const Token& t) {
  if (!is_number(t.core)) return false;
  // 1984 kg is a weight, not a year.
  const bool allow_year = !t.next || !is_unit_word(*t.next);
  t.say(number_words(t.core, allow_year));
  if (!t.out.empty() && t.out.back().word() != nullptr) t.hide_number(without_commas(t.core));
  return true;
}

bool try_number_with_unit(const Token& t) {
  if (!starts_with_digit(t.core)) return false;
  const std::size_t split = numeric_prefix_len(t.core).value_or(t.core.size());
  const std::optional<Unit> unit = find_unit(t.core.substr(split));
  if (!unit) return false;
  const std::string_view prefix = t.core.substr(0, split);
  const std::optional<double> value = is_number(prefix);
  const std::string_view unit_words = value && *value == 1.0 ? unit->singular : unit->plural;
  t.say(join(number_words(prefix, false), unit_words));
  return true;
}

bool try_abbreviation(const Token& t) {
  const std::optional<Abbreviation> row = find_abbreviation(t.lower);
  if (!row) return false;
  if (row->abbreviation == "st") {
    t.say(t.next && starts_uppercase(*t.next) ? "saint" : "street");
  } else {
    t.say(row->expansion);
  }
  return true;
}

bool try_lone_symbol(const Token& t) {
  for (const SymbolWord& symbol : SYMBOL_WORDS) {
    if (t.lower == symbol.symbol) {
      t.say(symbol.alone);
      return true;
    }
  }
  return false;
}

bool try_number_abbreviation(const Token& t) {
  if (t.lower != "no" || !t.core.starts_with('N') || !t.next || !starts_with_digit(*t.next)) {
    return false;
  }
  t.say("number");
  return true;
}

bool try_fixed_phrase(const Token& t) {
  for (const Phrase& phrase : FIXED_PHRASES) {
    if (t.lower == phrase.written) {
      t.say(phrase.said);
      return true;
    }
  }
  return false;
}

bool try_initials(const Token& t) {
  if (t.core.find('.') == std::string_view::npos || !is_dotted_initials(t.core)) return false;
  std::string letters;
  for (char c : t.core) {
    if (c != '.') letters += c;
  }
  t.spell(letters);
  return true;
}

// The parts of the core between whitespace, each normalised on its own.
void normalise_parts(const Token& t, std::string_view s) {
  std::size_t pos = 0;
  std::size_t start = 0;
  while (pos < s.size()) {
    const std::size_t here = pos;
    if (text::is_white_space(text::next_char(s, pos))) {
      if (here > start)
        normalise_token(s.substr(start, here - start), std::nullopt, t.emphasis, t.out);
      start = pos;
    }
  }
  if (s.size() > start) normalise_token(s.substr(start), std::nullopt, t.emphasis, t.out);
}

bool try_symbol_inside(const Token& t) {
  for (const SymbolWord& symbol : SYMBOL_WORDS) {
    if (t.core.find(symbol.symbol) == std::string_view::npos) continue;
    // The pieces lack this symbol, so the recursion ends after the last one.
    normalise_parts(t, replace_all(t.core, symbol.symbol, symbol.inside));
    return true;
  }
  return false;
}

// Cuts `s` into runs of digits and runs of other alphanumeric characters and
// says each; any other character is dropped, though it ends a digit run.
void say_runs(const Token& t, std::string_view s, bool allow_year) {
  bool digit_run = starts_with_digit(s);
  std::string run;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_char(s, pos);
    const bool is_digit = text::is_digit(c);
    if (is_digit != digit_run) {
      flush_run(t.emphasis, run, digit_run, allow_year, t.out);
      digit_run = is_digit;
    }
    if (text::is_alphanumeric(c)) run += s.substr(start, pos - start);
  }
  flush_run(t.emphasis, run, digit_run, allow_year, t.out);
}

bool try_letters_with_digits(const Token& t) {
  if (!has_digit(t.core) || !has_alphabetic(t.core)) return false;
  say_runs(t, t.core, false);
  return true;
}

// Byte length of the word separator at `pos`, or 0.
std::size_t separator_at(std::string_view s, std::size_t pos) {
  for (std::string_view separator : WORD_SEPARATORS) {
    if (s.substr(pos).starts_with(separator)) return separator.size();
  }
  return 0;
}

// Digits have no letter-to-sound reading and would be lost from speech, so a
// part holding one is said in words: as a number when it is one ("9-11"),
// else run by run ("1.2.3", "12:30:45").
void say_word_part(const Token& t, std::string_view part) {
  const std::string_view trimmed = trim_non_alphanumeric(part);
  if (trimmed.empty()) return;
  if (!has_digit(trimmed)) {
    t.out.push_back(word_piece(trimmed, t.emphasis));
  } else if (is_number(trimmed)) {
    t.say(number_words(trimmed, true));
  } else {
    say_runs(t, trimmed, true);
  }
}

void say_plain_word(const Token& t) {
  std::string_view s = t.core;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t length = separator_at(s, i);
    if (length == 0) {
      ++i;
      continue;
    }
    say_word_part(t, s.substr(start, i - start));
    i += length;
    start = i;
  }
  say_word_part(t, s.substr(start));
}

// A typographic minus sign before a number is said as the hyphen-minus is.
std::optional<std::string> with_hyphen_minus(std::string_view core) {
  if (!core.starts_with(MINUS_SIGN)) return std::nullopt;
  const std::string_view rest = core.substr(MINUS_SIGN.size());
  if (!starts_with_digit(rest) && !(rest.starts_with('.') && starts_with_digit(rest.substr(1)))) {
    return std::nullopt;
  }
  return std::string("-").append(rest);
}

}  // namespace

void normalise_token(std::string_view core, std::optional<std::string_view> next, bool emphasis,
                     std::vector<Piece>& out) {
  if (core.empty()) return;
  if (const std::optional<std::string> hyphenated = with_hyphen_minus(core)) {
    normalise_token(*hyphenated, next, emphasis, out);
    return;
  }
  const Token t{core, text::to_lower(core), next, emphasis, out};
  if (is_address(t)) {
    say_address(t);
    return;
  }
  if (try_money(t) || try_percent(t) || try_clock(t) || try_ordinal(t) || try_decade(t) ||
      try_plain_number(t) || try_number_with_unit(t) || try_abbreviation(t) || try_lone_symbol(t) ||
      try_number_abbreviation(t) || try_fixed_phrase(t) || try_initials(t) ||
      try_symbol_inside(t) || try_letters_with_digits(t)) {
    return;
  }
  say_plain_word(t);
}

}  // namespace corvane::frontend
