/*
 * Checks the word tables and the text helpers that turn numbers, units, abbreviations and letter
 * runs into spoken words. Most tests walk a list of inputs with their expected results and print
 * the input on failure, so a new edge case is usually one more row. The helpers that append to a
 * list of pieces are compared through one rendered string, which shows word text, spelling and
 * emphasis together. The tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "frontend/number_words.h"
#include "frontend/tables.h"

namespace corvane::frontend {
namespace {

// One piece per word: the text, "~" before a spelled word, "*" after an
// emphasised one.
std::string render(const std::vector<Piece>& pieces) {
  std::string out;
  for (const Piece& piece : pieces) {
    if (!out.empty()) out += ' ';
    const Piece::Word* word = piece.word();
    if (word == nullptr) {
      // A piece that is not a word, such as a pause, still takes a place in the string, so its
      // position among the words is checked too.
      out += '?';
      continue;
    }
    if (word->spell) out += '~';
    out += word->text;
    if (word->emphasis) out += '*';
    // Only the presence of phonemes is shown, so an unexpected pronunciation makes the comparison
    // fail.
    if (word->phonemes) out += "/phonemes";
  }
  return out;
}

// Adding or removing a row in one of these tables must come with a new count here.
TEST(FrontendTables, RowCounts) {
  EXPECT_EQ(UNITS.size(), 41u);
  EXPECT_EQ(ABBREVIATIONS.size(), 21u);
  EXPECT_EQ(CURRENCIES.size(), 4u);
  EXPECT_EQ(URL_SYMBOL_WORDS.size(), 8u);
}

// Lookups take the first match, so a duplicated row would hide its twin.
TEST(FrontendTables, KeysAreDistinct) {
  std::set<std::string_view> units;
  // insert gives false in second when the key is already there, so the check fails at the repeated
  // row.
  for (const Unit& unit : UNITS) EXPECT_TRUE(units.insert(unit.abbreviation).second);
  std::set<std::string_view> abbreviations;
  for (const Abbreviation& row : ABBREVIATIONS) {
    EXPECT_TRUE(abbreviations.insert(row.abbreviation).second);
  }
}

// Both settings of allow_year are covered. A year reading needs plain digits: 1984 becomes
// "nineteen eighty-four", but a comma or a decimal part brings back the full number, while a minus
// sign does not. 1099, 2000 and 2100 are read as ordinary numbers even when years are allowed.
TEST(FrontendTables, NumberWords) {
  struct Case {
    const char* text;
    bool allow_year;
    std::string words;
  };
  // Sixteen digits is where grouping stops in these cases: the fifteen-digit number below still
  // gets trillions and billions, the sixteen-digit one is named digit by digit. Commas do not
  // count as digits, and the sign and decimals are added around the names.
  const std::string sixteen_names =
      "one two three four five six seven eight nine zero one two three four five six";
  // Leading zeros are said "oh", yet a lone 0 is "zero", and so are zeros after the point. Odd
  // input still gives words: a missing whole part becomes "zero", a plus sign is dropped, and in
  // 1.2.3 only the first point is spoken.
  const Case cases[] = {
      {"1984", true, "nineteen eighty-four"},
      {"1984", false, "one thousand nine hundred eighty-four"},
      {"1,984", true, "one thousand nine hundred eighty-four"},
      {"1984.5", true, "one thousand nine hundred eighty-four point five"},
      {"-1984", true, "minus nineteen eighty-four"},
      {"2000", true, "two thousand"},
      {"2100", true, "two thousand one hundred"},
      {"1099", true, "one thousand ninety-nine"},
      {"1100", true, "eleven hundred"},
      {"0", true, "zero"},
      {"0", false, "zero"},
      {"00", true, "oh oh"},
      {"05", false, "oh five"},
      {"007", true, "oh oh seven"},
      {"007.5", false, "oh oh seven point five"},
      {"1,000", true, "one thousand"},
      {"3.14", false, "three point one four"},
      {"10.05", true, "ten point zero five"},
      {"0.5", false, "zero point five"},
      {".5", true, "zero point five"},
      {"-.5", false, "minus zero point five"},
      {"-7", true, "minus seven"},
      {"5.", true, "five"},
      {"1.2.3", false, "one point two three"},
      {"", true, "zero"},
      {"-", false, "minus zero"},
      {"+5", false, "five"},
      {"123456789012345", true,
       "one hundred twenty-three trillion four hundred fifty-six billion seven hundred "
       "eighty-nine million twelve thousand three hundred forty-five"},
      {"1234567890123456", true, sixteen_names},
      {"1,234,567,890,123,456", false, sixteen_names},
      {"-1234567890123456", false, "minus " + sixteen_names},
      {"1234567890123456.78", true, sixteen_names + " point seven eight"},
      // Too long for 64 bits: said digit by digit, never wrapped around.
      {"18446744073709551616", false,
       "one eight four four six seven four four zero seven three seven zero nine five five one "
       "six one six"},
  };
  for (const Case& c : cases) {
    // The flag is printed as well, because the same text appears with both settings.
    EXPECT_EQ(number_words(c.text, c.allow_year), c.words) << c.text << " " << c.allow_year;
  }
}

TEST(FrontendTables, DigitNames) {
  // Characters that are not digits are skipped, not reported: a, the hyphen and the point leave no
  // entry.
  const std::vector<std::string_view> names = digit_name("a1-0.9");
  EXPECT_EQ(names, (std::vector<std::string_view>{"one", "zero", "nine"}));
  EXPECT_TRUE(digit_name("").empty());
  EXPECT_EQ(digit_name_oh(U'0'), "oh");
  EXPECT_EQ(digit_name_oh(U'7'), "seven");
  EXPECT_EQ(digit_name_oh(U'x'), "");
  EXPECT_EQ(digit_name_oh(U'\u0663'), "");  // an Arabic-Indic digit is not a digit here
}

// This is stricter than number_words, which finds words for "+5", "1.2.3" and even an empty text;
// here they give no value. Commas are dropped wherever they stand, so "1,2" is 12, but at least
// one digit must remain.
TEST(FrontendTables, IsNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1,000", 1000.0},
      {"1,0,0,0", 1000.0},
      {"1,2", 12.0},
      {",5", 5.0},
      {"-3.5", -3.5},
      {"5.", 5.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1000.25", 1000.25},
      {"0.1", 0.1},
      {"", std::nullopt},
      {",", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"+5", std::nullopt},
      {"1e5", std::nullopt},
      {"1-2", std::nullopt},
      {"--5", std::nullopt},
      {"5-", std::nullopt},
      {"5.5.5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"9-11", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {" 5", std::nullopt},
      {"\u0665", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(is_number(c.text), c.value) << c.text;
}

TEST(FrontendTables, IsNumberBeyondDoubleRange) {
  // A 1 with 400 zeros is beyond the largest double, about 1.8e308. The result is infinity, not an
  // empty optional, so callers can get a value that is not finite.
  const std::optional<double> huge = is_number("1" + std::string(400, '0'));
  ASSERT_TRUE(huge);
  EXPECT_EQ(*huge, std::numeric_limits<double>::infinity());
  const std::optional<double> negative = is_number("-" + std::string(400, '9'));
  ASSERT_TRUE(negative);
  EXPECT_EQ(*negative, -std::numeric_limits<double>::infinity());
}

// The two lookups differ on purpose in these rows: is_unit_word ignores closing punctuation and
// knows plain words such as "people", while find_unit wants the bare abbreviation. So "kg." is a
// unit word but finds no row. Both ignore case, and neither skips an opening bracket.
TEST(FrontendTables, UnitWordsAndLookups) {
  struct Case {
    const char* word;
    bool unit_word;
    const char* found;  // the abbreviation find_unit gives, or null
  };
  const Case cases[] = {
      {"kg", true, "kg"},           {"kg.", true, nullptr},     {"KG", true, "kg"},
      {"Points!", true, nullptr},   {"x", true, "x"},           {"(kg", false, nullptr},
      {"dollar", false, nullptr},   {"dollars", true, nullptr}, {"KM/H", true, "km/h"},
      {"\u00b0C", true, "\u00b0c"}, {"\u00b0", true, "\u00b0"}, {"ms?!", true, nullptr},
      {"people", true, nullptr},    {"", false, nullptr},       {"...", false, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_unit_word(c.word), c.unit_word) << c.word;
    const std::optional<Unit> unit = find_unit(c.word);
    if (c.found == nullptr) {
      EXPECT_FALSE(unit) << c.word;
    } else {
      // ASSERT leaves the test here, since the next line would read an empty optional.
      ASSERT_TRUE(unit) << c.word;
      EXPECT_EQ(unit->abbreviation, c.found);
    }
  }
  const std::optional<Unit> celsius = find_unit("\u00b0c");
  ASSERT_TRUE(celsius);
  EXPECT_EQ(celsius->singular, "degree Celsius");
  EXPECT_EQ(celsius->plural, "degrees Celsius");
}

TEST(FrontendTables, FindAbbreviation) {
  ASSERT_TRUE(find_abbreviation("etc"));
  EXPECT_EQ(find_abbreviation("etc")->expansion, "et cetera");
  EXPECT_EQ(find_abbreviation("ms")->expansion, "miz");
  EXPECT_EQ(find_abbreviation("blvd")->expansion, "boulevard");
  EXPECT_FALSE(find_abbreviation("Dr"));  // byte for byte: the caller lowercases
  EXPECT_FALSE(find_abbreviation("dr."));
}

TEST(FrontendTables, DottedInitials) {
  struct Case {
    const char* word;
    bool initials;
  };
  const Case cases[] = {
      {"U.S", true}, {"U.S.", true},  {"a..b", true}, {"\u00e9.\u00fc", true},
      {".", true},   {"U.SA", false}, {"1.2", false}, {"U.-", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_dotted_initials(c.word), c.initials) << c.word;
}

TEST(FrontendTables, CharacterTests) {
  struct Case {
    const char* word;
    bool digit, non_digit, alphabetic, uppercase, leading_digit;
  };
  // has_non_digit is not the opposite of has_digit: "a1" has both and the empty word neither.
  // starts_uppercase looks at the very first character, so the apostrophe in "'Tis" makes it
  // false.
  const Case cases[] = {
      {"", false, false, false, false, false},
      {"123", true, false, false, false, true},
      {"a1", true, true, true, false, false},
      {"\u00c9mile", false, true, true, true, false},
      {"'Tis", false, true, true, false, false},
      {"\u201cHello", false, true, true, false, false},
      {"\u0663", false, true, false, false, false},  // a Unicode digit is not a digit
      {"1st", true, true, true, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_digit(c.word), c.digit) << c.word;
    EXPECT_EQ(has_non_digit(c.word), c.non_digit) << c.word;
    EXPECT_EQ(has_alphabetic(c.word), c.alphabetic) << c.word;
    EXPECT_EQ(starts_uppercase(c.word), c.uppercase) << c.word;
    EXPECT_EQ(starts_with_digit(c.word), c.leading_digit) << c.word;
  }
  // One bad part is enough, whichever side of the clock time it is on.
  EXPECT_FALSE(clock_has_non_digit("12", "30"));
  EXPECT_TRUE(clock_has_non_digit("1a", "30"));
  EXPECT_TRUE(clock_has_non_digit("12", "3x"));
}

// The prefix takes in digits, points and commas, and its length is where the unit starts: 4 splits
// "12.5kg" into "12.5" and "kg". Zero means the word does not start with a number; no value means
// nothing follows the prefix, as in "123" or an empty word. Callers must keep the two apart.
TEST(FrontendTables, NumericPrefixLen) {
  EXPECT_EQ(numeric_prefix_len("12.5kg"), 4u);
  EXPECT_EQ(numeric_prefix_len("1,000m"), 5u);
  EXPECT_EQ(numeric_prefix_len("5\u00b0C"), 1u);
  EXPECT_EQ(numeric_prefix_len("km"), 0u);
  EXPECT_EQ(numeric_prefix_len("123"), std::nullopt);
  EXPECT_EQ(numeric_prefix_len(""), std::nullopt);
}

// Only the ends are trimmed, so the point in "a.b" stays. A straight apostrophe survives even at
// the front, because "'tis" needs it.
TEST(FrontendTables, TrimNonAlphanumeric) {
  struct Case {
    const char* part;
    const char* trimmed;
  };
  const Case cases[] = {
      {"(hello)", "hello"},
      {"'tis", "'tis"},
      {"rock'n'roll!", "rock'n'roll"},
      {"...", ""},
      {"", ""},
      {"\u00ab\u00e9t\u00e9\u00bb", "\u00e9t\u00e9"},
      {"\u201cdon\u2019t\u201d", "don\u2019t"},
      {"(a.b)", "a.b"},
      {"\u00bd!", "\u00bd"},  // vulgar fractions are Numeric, so alphanumeric
  };
  for (const Case& c : cases) EXPECT_EQ(trim_non_alphanumeric(c.part), c.trimmed) << c.part;
}

// Runs of separators leave no empty words: "a  b--c -" gives three pieces, each carrying the
// emphasis.
TEST(FrontendTables, PushWords) {
  struct Case {
    const char* text;
    bool emphasis;
    const char* pieces;
  };
  const Case cases[] = {
      {"twenty-one thousand", false, "twenty one thousand"},
      {"a  b--c -", true, "a* b* c*"},
      {"", false, ""},
      {"tab\there", false, "tab\there"},  // only spaces and hyphens cut
  };
  for (const Case& c : cases) {
    std::vector<Piece> out;
    push_words(c.emphasis, c.text, out);
    EXPECT_EQ(render(out), c.pieces) << c.text;
  }
}

TEST(FrontendTables, PushWordsKeepsWhatOutHolds) {
  std::vector<Piece> out{Piece{Piece::Pause{0.5f}}};
  push_words(false, "one two", out);
  EXPECT_EQ(render(out), "? one two");
  // The rendered "?" only says that the first piece is not a word, so its type is checked here.
  ASSERT_NE(std::get_if<Piece::Pause>(&out[0].value), nullptr);
}

// Runs of one or two characters are spelled and the longer ones here stay words, whatever their
// case. A digit run goes through the number words with hyphens cut, hence "eighty four". An empty
// run adds nothing, even as digits, although number_words alone would say "zero".
TEST(FrontendTables, FlushRun) {
  struct Case {
    const char* run;
    bool digit_run;
    const char* pieces;
  };
  const Case cases[] = {
      {"", false, ""},
      {"", true, ""},
      {"MP", false, "~MP"},
      {"COVID", false, "COVID"},
      {"abc", false, "abc"},
      {"\u00e9\u00fc", false, "~\u00e9\u00fc"},                 // two characters, four bytes
      {"1984", true, "one thousand nine hundred eighty four"},  // never a year
      {"007", true, "oh oh seven"},
  };
  for (const Case& c : cases) {
    std::vector<Piece> out;
    // flush_run empties the string it is given, ready for the next run, so each case needs its own
    // copy.
    std::string run = c.run;
    flush_run(false, run, c.digit_run, false, out);
    EXPECT_EQ(render(out), c.pieces) << c.run;
    EXPECT_TRUE(run.empty());
  }
  std::vector<Piece> out;
  std::string run = "D";
  flush_run(true, run, false, false, out);
  EXPECT_EQ(render(out), "~D*");
}

TEST(FrontendTables, WordPiece) {
  const Piece piece = word_piece("hello", true);
  ASSERT_NE(piece.word(), nullptr);
  EXPECT_EQ(piece.word()->text, "hello");
  EXPECT_FALSE(piece.word()->phonemes);
  EXPECT_TRUE(piece.word()->emphasis);
  EXPECT_FALSE(piece.word()->spell);
}

}  // namespace
}  // namespace corvane::frontend
