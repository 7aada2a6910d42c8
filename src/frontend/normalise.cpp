#include "frontend/normalise.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "frontend/number_words.h"
#include "frontend/split.h"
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

// "bn" before "m": the first suffix whose prefix is a number wins. The rows
// whose suffix is their word are the scale words that may also follow an
// amount as a word of their own ($2.5 million).
constexpr std::array<Suffix, 9> MONEY_SCALES = {{{"bn", "billion"},
                                                 {"billion", "billion"},
                                                 {"m", "million"},
                                                 {"million", "million"},
                                                 {"k", "thousand"},
                                                 {"trillion", "trillion"},
                                                 {"tn", "trillion"},
                                                 {"b", "billion"},
                                                 {"thousand", "thousand"}}};

// Compared with lowercased text. The dotted forms carry no final dot, so "5:30a.m" matches as it
// stands.
constexpr std::array<Suffix, 4> CLOCK_SUFFIXES = {
    {{"am", "AM"}, {"a.m", "AM"}, {"pm", "PM"}, {"p.m", "PM"}}};

// Each is two bytes long; try_ordinal relies on that when it cuts the suffix off.
constexpr std::array<std::string_view, 4> ORDINAL_SUFFIXES = {"st", "nd", "rd", "th"};

struct Phrase {
  std::string_view written;
  std::string_view said;
};

// These must be tried before the initials and symbol steps, or "and/or" would be said with "slash"
// in the middle.
constexpr std::array<Phrase, 3> FIXED_PHRASES = {
    {{"e.g", "for example"}, {"i.e", "that is"}, {"and/or", "and or"}}};

// The characters that cut a plain word into parts: hyphen, underscore, en
// dash and em dash.
constexpr std::array<std::string_view, 4> WORD_SEPARATORS = {"-", "_", "\u2013", "\u2014"};

// The minus sign of typeset text, U+2212.
constexpr std::string_view MINUS_SIGN = "\u2212";

// The typographic apostrophe, U+2019.
constexpr std::string_view RIGHT_APOSTROPHE = "\u2019";

// State shared by the steps of one call.
struct Token {
  // The core and the next word are views into the caller's text, which must outlive the token;
  // only the lowercased copy is owned.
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
    // The three pieces belong together and in this order: opening mark, digits, closing mark. The
    // digits never carry emphasis, whatever the token says.
    out.push_back(Piece{Piece::Punct{NUMBER_OPEN}});
    out.push_back(word_piece(digits, false));
    out.push_back(Piece{Piece::Punct{NUMBER_CLOSE}});
  }
};

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

// Empty text is refused explicitly, because it has no non-digit to find.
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
    // Tested before multiplying, so the product cannot wrap. With v at 1844674407370955161 a final
    // digit 5 still fits, giving the 64-bit maximum, while a 6 lowers the bound to
    // 1844674407370955160 and returns 0.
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

// The space goes in even when one side is empty, as for "5:00pm", whose minutes have no words.
std::string join(std::string_view a, std::string_view b) {
  std::string out(a);
  out += ' ';
  out += b;
  return out;
}

std::string join(std::string_view a, std::string_view b, std::string_view c) {
  return join(join(a, b), c);
}

// The search resumes in the source after each hit, so inserted text is never searched again. The
// text to replace must not be empty, or the loop would stop advancing.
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

// A leading hyphen-minus or minus sign, as a byte length: 0 without one.
std::size_t sign_length(std::string_view s) {
  if (s.starts_with('-')) return 1;
  if (s.starts_with(MINUS_SIGN)) return MINUS_SIGN.size();
  return 0;
}

// Whether `s` starts with a digit, or with "." and a digit (.5).
bool starts_number(std::string_view s) {
  return starts_with_digit(s) || (s.starts_with('.') && starts_with_digit(s.substr(1)));
}

bool is_stretch_byte(char c) { return is_digit_byte(c) || c == '.' || c == ','; }

// Whether a stretch of digits, "." and "," is one number: at most one point,
// and exactly three digits after each comma (0.5, 5,000, 1,234.5).
bool is_one_number(std::string_view stretch) {
  bool point = false;
  for (std::size_t i = 0; i < stretch.size(); ++i) {
    if (stretch[i] == '.') {
      if (point) return false;
      point = true;
    } else if (stretch[i] == ',') {
      std::size_t digits = 0;
      while (i + 1 + digits < stretch.size() && is_digit_byte(stretch[i + 1 + digits])) ++digits;
      if (digits != 3) return false;
    }
  }
  return true;
}

// Byte length of an exponent's sign at `pos`, or 0: a "-" or minus sign after
// a digit and "e", before a digit (1e-5).
std::size_t exponent_sign_at(std::string_view s, std::size_t pos) {
  if (pos < 2 || (s[pos - 1] != 'e' && s[pos - 1] != 'E') || !is_digit_byte(s[pos - 2])) return 0;
  const std::size_t length = sign_length(s.substr(pos));
  if (length == 0 || !starts_with_digit(s.substr(pos + length))) return 0;
  return length;
}

// Where runs are cut. In a part of a plain word (12:30:45), every digit run
// may be a year. Among letters and in an address, none may, and a stretch of
// digits with one point or with thousands commas is one run (0.5V,
// 5,000mAh), as is one that starts the text with a point, and an exponent's
// sign is said (1e-5); a stretch that is not one number is cut as in a
// plain word.
enum class Runs { InPlainWord, AmongLetters };

// Cuts `s` into runs of digits and runs of other alphanumeric characters and
// says each; any other character is dropped, though it ends a digit run.
void say_runs(const Token& t, std::string_view s, Runs where) {
  const bool allow_year = where == Runs::InPlainWord;
  const bool whole_numbers = where == Runs::AmongLetters;
  bool digit_run = starts_with_digit(s);
  std::string run;
  std::size_t pos = 0;
  std::size_t cut_until = 0;  // the end of a stretch that is not one number
  while (pos < s.size()) {
    if (whole_numbers && pos >= cut_until &&
        (is_digit_byte(s[pos]) || (pos == 0 && starts_number(s)))) {
      std::size_t end = pos;
      while (end < s.size() && is_stretch_byte(s[end])) ++end;
      std::string_view stretch = s.substr(pos, end - pos);
      while (stretch.ends_with('.') || stretch.ends_with(',')) stretch.remove_suffix(1);
      if (is_one_number(stretch)) {
        flush_run(t.emphasis, run, digit_run, allow_year, t.out);
        t.say(number_words(stretch, allow_year));
        digit_run = true;  // with the run empty: what follows starts a run of its own
        pos += stretch.size();
        continue;
      }
      cut_until = end;
    }
    if (const std::size_t sign = whole_numbers ? exponent_sign_at(s, pos) : 0; sign > 0) {
      flush_run(t.emphasis, run, digit_run, allow_year, t.out);
      digit_run = false;
      t.say("minus");
      pos += sign;
      continue;
    }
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

std::optional<std::string_view> url_symbol_word(char c) {
  for (const UrlSymbolWord& row : URL_SYMBOL_WORDS) {
    // Without the cast, a byte above 127 could be negative where char is signed and would not
    // compare as its byte value.
    if (row.symbol == static_cast<unsigned char>(c)) return row.word;
  }
  return std::nullopt;
}

// An "@" counts only together with a dot somewhere in the core; without one, the core is left to
// the symbol steps.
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
  } else if (has_digit(part)) {
    // The letter-to-sound rules have no reading for digits: asdf123.
    say_runs(t, part, Runs::AmongLetters);
  } else {
    t.say(part);
  }
}

// Works on the lowercased text, which is why comparing a part with "www" is enough. The scheme and
// closing slashes are dropped first and so are not spoken.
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
    // Keeps start just past the last symbol said, so the text after the final symbol is still
    // there for the call below the loop.
    start = i + 1;
  }
  say_address_part(t, s.substr(start));
}

const Currency* currency_of(std::string_view core) {
  if (core.empty()) return nullptr;
  std::size_t pos = 0;
  const char32_t c = text::next_char(core, pos);
  for (const Currency& row : CURRENCIES) {
    if (row.symbol == c) return &row;
  }
  return nullptr;
}

// An unsigned amount of the currency, as dollars and cents; with places past
// the cents that are not all zeros, as the number itself, since cutting
// them off would say a smaller amount ($0.002 is not zero dollars).
std::string money_amount(const Currency& currency, std::string_view rest) {
  const std::string plain = without_commas(rest);
  const std::size_t point = plain.find('.');
  const std::string_view whole_text = std::string_view(plain).substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
  if (fraction.size() > 2 && fraction.find_first_not_of('0', 2) != std::string::npos) {
    return join(number_words(rest, false), currency.plural);
  }
  const std::uint64_t whole = read_unsigned(whole_text);
  std::uint64_t cents = 0;
  if (!fraction.empty()) {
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

// A currency symbol, then an amount with a scale suffix ($2.5m) or a plain
// amount, either of them signed ($-5); nothing for any other core.
std::optional<std::string> currency_first_words(std::string_view core) {
  const Currency* currency = currency_of(core);
  if (currency == nullptr) return std::nullopt;
  const std::string_view rest = core.substr(first_char(core).size());
  const std::string lr = text::to_lower(rest);
  for (const Suffix& scale : MONEY_SCALES) {
    if (!lr.ends_with(scale.suffix)) continue;
    std::string prefix = lr.substr(0, lr.size() - scale.suffix.size());
    if (prefix.starts_with(MINUS_SIGN)) prefix.replace(0, MINUS_SIGN.size(), "-");
    if (!is_number(prefix)) continue;
    return join(number_words(prefix, false), scale.word, currency->plural);
  }
  // The amount is read from its digits alone, so its sign is said here.
  if (const std::size_t sign = sign_length(rest); sign > 0) {
    const std::string_view amount = rest.substr(sign);
    if (!amount.starts_with('-') && is_number(amount)) {
      return join("minus", money_amount(*currency, amount));
    }
  }
  if (!is_number(rest)) return std::nullopt;
  return money_amount(*currency, rest);
}

// Money, also with a sign before its symbol (-$5).
std::optional<std::string> money_words(std::string_view core) {
  const std::size_t sign = sign_length(core);
  if (sign == 0) return currency_first_words(core);
  std::optional<std::string> words = currency_first_words(core.substr(sign));
  if (!words) return std::nullopt;
  return join("minus", *words);
}

// Runs before the symbol step, which would hand the number back as a separate token that may be
// read as a year. Here "1984%" stays a quantity.
bool try_percent(const Token& t) {
  if (!t.core.ends_with('%')) return false;
  const std::string_view amount = t.core.substr(0, t.core.size() - 1);
  if (!is_number(amount)) return false;
  t.say(join(number_words(amount, false), "percent"));
  return true;
}

struct Clock {
  std::uint64_t hour;
  std::uint64_t minutes;
  std::optional<std::string_view> suffix;  // "AM" or "PM"
  bool dotted;                             // 5.30 rather than 5:30
};

// One or two digits, `mark` and two digits, read as hour and minutes; any
// values are accepted.
std::optional<Clock> hour_and_minutes(std::string_view time, char mark) {
  const std::size_t at = time.find(mark);
  // Hour and minutes must be digits, so counting bytes here counts
  // characters.
  if (at == std::string_view::npos || at < 1 || at > 2 || time.size() != at + 3) {
    return std::nullopt;
  }
  const std::string_view hour = time.substr(0, at);
  const std::string_view minutes = time.substr(at + 1);
  if (clock_has_non_digit(hour, minutes)) return std::nullopt;
  return Clock{read_unsigned(hour), read_unsigned(minutes), std::nullopt, mark == '.'};
}

// Whether a word, as written, is a clock suffix once split (pm, p.m., PM’).
bool is_clock_suffix(std::string_view word) {
  const std::string lower = text::to_lower(word_core(word));
  for (const Suffix& suffix : CLOCK_SUFFIXES) {
    if (lower == suffix.suffix) return true;
  }
  return false;
}

// Hour and minutes either side of a colon or a dot, with the clock suffix
// that the lowercased core ends with, if any.
std::optional<Clock> clock_of(std::string_view lower) {
  std::string_view time = lower;
  std::optional<std::string_view> suffix_word;
  for (const Suffix& suffix : CLOCK_SUFFIXES) {
    if (time.ends_with(suffix.suffix)) {
      time.remove_suffix(suffix.suffix.size());
      suffix_word = suffix.word;
      break;
    }
  }
  std::optional<Clock> clock = hour_and_minutes(time, ':');
  if (!clock) clock = hour_and_minutes(time, '.');
  if (clock) clock->suffix = suffix_word;
  return clock;
}

// British text writes 5.30pm and 1.59 p.m.: a dot reads as a colon only where
// a clock suffix on the core or as the next word tells a time from a number,
// and the hour and minutes fit a twelve-hour clock.
bool is_dotted_time(const Clock& clock, std::optional<std::string_view> next) {
  if (clock.hour < 1 || clock.hour > 12 || clock.minutes > 59) return false;
  return clock.suffix || (next && is_clock_suffix(*next));
}

// `hide` leaves a time without a suffix a hidden number of value 0, so that
// a following unit word is said in the plural (5:30 hours).
void say_clock(const Token& t, const Clock& clock, bool hide) {
  const std::uint64_t m = clock.minutes;
  std::string minute_words;
  if (m == 0) {
    if (!clock.suffix) minute_words = "o'clock";
  } else if (m <= 9) {
    minute_words = join("oh", numbers::cardinal(m));
  } else {
    minute_words = numbers::cardinal(m);
  }
  t.say(join(numbers::cardinal(clock.hour), minute_words));
  if (clock.suffix) {
    t.spell(*clock.suffix);
  } else if (hide) {
    t.hide_number("0");
  }
}

bool try_clock(const Token& t) {
  const std::optional<Clock> clock = clock_of(t.lower);
  if (!clock || (clock->dotted && !is_dotted_time(*clock, t.next))) return false;
  say_clock(t, *clock, /*hide=*/true);
  return true;
}

std::optional<std::string> ordinal_words(std::string_view lower) {
  if (text::char_count(lower) < 3) return std::nullopt;
  for (std::string_view suffix : ORDINAL_SUFFIXES) {
    if (!lower.ends_with(suffix)) continue;
    const std::string_view count = lower.substr(0, lower.size() - 2);
    for (char c : count) {
      if (!is_digit_byte(c) && c != ',') return std::nullopt;
    }
    return numbers::ordinal(read_unsigned(without_commas(count)));
  }
  return std::nullopt;
}

std::string_view without_apostrophe_at_end(std::string_view s) {
  if (s.ends_with('\'')) return s.substr(0, s.size() - 1);
  if (s.ends_with(RIGHT_APOSTROPHE)) return s.substr(0, s.size() - RIGHT_APOSTROPHE.size());
  return s;
}

// 1980s, '80s, and with an apostrophe before the s as well: 1980's, ’80’s.
std::optional<std::string> decade_words(std::string_view lower) {
  if (!lower.ends_with('s')) return std::nullopt;
  std::string_view d = without_apostrophe_at_end(lower.substr(0, lower.size() - 1));
  while (d.starts_with('\'') || d.starts_with(RIGHT_APOSTROPHE)) {
    d.remove_prefix(d[0] == '\'' ? 1 : RIGHT_APOSTROPHE.size());
  }
  if ((d.size() != 2 && d.size() != 4) || has_non_digit(d) || !d.ends_with('0')) {
    return std::nullopt;
  }
  const std::uint64_t value = read_unsigned(d);
  std::string words = d.size() == 4 ? numbers::year(value) : numbers::cardinal(value);
  if (words.ends_with('y')) {
    words.back() = 'i';
    words += "es";
  } else {
    words += 's';
  }
  return words;
}

// Appends `words` when a reading gave them.
bool said(const Token& t, const std::optional<std::string>& words) {
  if (!words) return false;
  t.say(*words);
  return true;
}

bool try_plain_number(const Token& t) {
  if (!is_number(t.core)) return false;
  // 1984 kg is a weight, not a year.
  const bool allow_year = !t.next || !is_unit_word(*t.next);
  t.say(number_words(t.core, allow_year));
  // The value is hidden without its commas, so "1,200" is passed on as 1200. The marks are added
  // only if the last piece is a word.
  if (!t.out.empty() && t.out.back().word() != nullptr) t.hide_number(without_commas(t.core));
  return true;
}

// The number keeps its sign and its point: -40°C, .5kg.
bool try_number_with_unit(const Token& t) {
  const std::size_t sign = t.core.starts_with('-') ? 1 : 0;
  const std::string_view unsigned_core = t.core.substr(sign);
  if (!starts_number(unsigned_core)) return false;
  const std::size_t split = sign + numeric_prefix_len(unsigned_core).value_or(unsigned_core.size());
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
  // The one abbreviation whose reading depends on its neighbour: "St" before a capitalised word is
  // "saint", and before anything else or at the end it is "street".
  if (row->abbreviation == "st") {
    t.say(t.next && starts_uppercase(*t.next) ? "saint" : "street");
  } else {
    t.say(row->expansion);
  }
  return true;
}

bool try_lone_symbol(const Token& t) {
  for (const SymbolWord& symbol : SYMBOL_WORDS) {
    // The lone "/" has no words, yet it still counts as handled; otherwise the symbol step would
    // say "slash".
    if (t.lower == symbol.symbol) {
      t.say(symbol.alone);
      return true;
    }
  }
  return false;
}

bool try_number_abbreviation(const Token& t) {
  // The capital N and a following digit separate "No 5" from the ordinary word "no", which is
  // passed on.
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
  // The dot is required so that a core without one is left to later steps. The dots are then
  // removed, and "U.S.A" is spelled from "USA".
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
  // Parts are given no following word, so a reading that depends on one takes its last-word form:
  // "st" becomes "street" here.
  std::size_t pos = 0;
  std::size_t start = 0;
  while (pos < s.size()) {
    const std::size_t here = pos;
    if (text::is_white_space(text::next_char(s, pos))) {
      // Skips the empty stretches between neighbouring spaces, which arise when a symbol's padded
      // word meets another space.
      if (here > start)
        normalise_token(s.substr(start, here - start), std::nullopt, t.emphasis, t.out);
      start = pos;
    }
  }
  if (s.size() > start) normalise_token(s.substr(start), std::nullopt, t.emphasis, t.out);
}

bool try_symbol_inside(const Token& t) {
  for (const SymbolWord& symbol : SYMBOL_WORDS) {
    // Table order, not position, picks the symbol. "a+b&c" is first cut at "&" into "a+b", "and"
    // and "c"; the "+" is cut when "a+b" comes back through normalise_token.
    if (t.core.find(symbol.symbol) == std::string_view::npos) continue;
    // The pieces lack this symbol, so the recursion ends after the last one.
    normalise_parts(t, replace_all(t.core, symbol.symbol, symbol.inside));
    return true;
  }
  return false;
}

// Byte length of the word separator at `pos`, or 0. An exponent's sign is
// none: 1e-5 is one number.
std::size_t separator_at(std::string_view s, std::size_t pos) {
  for (std::string_view separator : WORD_SEPARATORS) {
    if (s.substr(pos).starts_with(separator)) {
      return exponent_sign_at(s, pos) > 0 ? 0 : separator.size();
    }
  }
  return 0;
}

// Calls `each` with every part of `s` between word separators, empty ones
// included.
template <typename Each>
void for_each_part(std::string_view s, Each each) {
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t length = separator_at(s, i);
    if (length == 0) {
      ++i;
      continue;
    }
    each(s.substr(start, i - start));
    i += length;
    start = i;
  }
  each(s.substr(start));
}

// One part of a word mixing letters and digits: an ordinal, a decade or a
// time with its suffix keeps its own reading (21st-century, mid-1980s),
// anything else is cut into runs.
void say_mixed_part(const Token& t, std::string_view part) {
  if (part.empty()) return;
  const std::string lower = text::to_lower(part);
  if (said(t, ordinal_words(lower)) || said(t, decade_words(lower))) return;
  const std::optional<Clock> clock = clock_of(lower);
  if (clock && clock->dotted && is_dotted_time(*clock, std::nullopt)) {
    say_clock(t, *clock, /*hide=*/false);
    return;
  }
  say_runs(t, part, Runs::AmongLetters);
}

// A sign before the number is said (-3dB), and a hyphen no longer joins the
// words around it (10-year-old).
bool try_letters_with_digits(const Token& t) {
  if (!has_digit(t.core) || !has_alphabetic(t.core)) return false;
  std::string_view s = t.core;
  if (s.starts_with('-') && starts_number(s.substr(1))) {
    t.say("minus");
    s.remove_prefix(1);
  }
  for_each_part(s, [&t](std::string_view part) { say_mixed_part(t, part); });
  return true;
}

// Digits have no letter-to-sound reading and would be lost from speech, so a
// part holding one is said in words: as money or a time of day when it is
// one ($250-$300, 4:00-5:00), as a number when it is one ("9-11"), else run
// by run ("1.2.3", "12:30:45").
void say_word_part(const Token& t, std::string_view part) {
  const std::string_view trimmed = trim_non_alphanumeric(part);
  if (trimmed.empty()) return;
  if (!has_digit(trimmed)) {
    t.out.push_back(word_piece(trimmed, t.emphasis));
    return;
  }
  if (said(t, money_words(part))) return;
  // A core with digits that got this far holds no letters, so the part is
  // its own lowercase form and has no clock suffix.
  if (const std::optional<Clock> clock = clock_of(part); clock && !clock->dotted) {
    say_clock(t, *clock, /*hide=*/false);
  } else if (is_number(trimmed)) {
    t.say(number_words(trimmed, true));
  } else {
    say_runs(t, trimmed, Runs::InPlainWord);
  }
}

void say_plain_word(const Token& t) {
  for_each_part(t.core, [&t](std::string_view part) { say_word_part(t, part); });
}

// A typographic minus sign before a number is said as the hyphen-minus is.
std::optional<std::string> with_hyphen_minus(std::string_view core) {
  if (!core.starts_with(MINUS_SIGN)) return std::nullopt;
  const std::string_view rest = core.substr(MINUS_SIGN.size());
  if (!starts_number(rest)) return std::nullopt;
  return std::string("-").append(rest);
}

}  // namespace

bool is_scale_word(std::string_view word) {
  const std::string lower = text::to_lower(word);
  for (const Suffix& scale : MONEY_SCALES) {
    if (scale.suffix == scale.word && lower == scale.word) return true;
  }
  return false;
}

bool is_money_amount(std::string_view core) {
  core.remove_prefix(sign_length(core));
  if (currency_of(core) == nullptr) return false;
  core.remove_prefix(first_char(core).size());
  core.remove_prefix(sign_length(core));
  return !core.starts_with('-') && is_number(core).has_value();
}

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
  if (said(t, money_words(t.core)) || try_percent(t) || try_clock(t) ||
      said(t, ordinal_words(t.lower)) || said(t, decade_words(t.lower)) || try_plain_number(t) ||
      try_number_with_unit(t) || try_abbreviation(t) || try_lone_symbol(t) ||
      try_number_abbreviation(t) || try_fixed_phrase(t) || try_initials(t) ||
      try_symbol_inside(t) || try_letters_with_digits(t)) {
    return;
  }
  say_plain_word(t);
}

}  // namespace corvane::frontend
