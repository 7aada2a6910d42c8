/*
 * Checks the text layer: UTF-8 decoding and encoding, character classes, trimming, case mapping
 * and the parsing of decimal numbers. Tables of inputs with their expected results drive the
 * larger tests, and a failure prints the entry that caused it. Substring bounds and text lengths
 * count characters, while decoding positions and offsets count bytes, so the inputs mix characters
 * of one to four bytes. The tests share no state and need no particular order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/text.h"

namespace corvane::text {
namespace {

// Accepted and refused entries sit on both sides of a limit: F4 8F BF BF is the last code point,
// F4 90 80 80 the first value past it. The empty string is valid, and so is U+FFFF, although it is
// a noncharacter.
TEST(Utf8, Validity) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"é ɑː € 😀", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xEF\xBF\xBF", true},       // U+FFFF
      {"\xC0\xAF", false},          // overlong slash
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xC3", false},              // cut short
      {"a\xE2\x82", false},         // cut short
      {"\x80", false},              // lone continuation
      {"\xFF", false},
      {"ok\xC3\xA9\xA9", false},  // one continuation too many
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
  }
}

TEST(Utf8, DecodeReplacesInvalidSequences) {
  EXPECT_EQ(decode("aé😀"), U"aé😀");
  // The literal is split because a hex escape takes every hex digit that follows it, so an unsplit
  // b would become part of the escape. The b after the bad byte must survive decoding.
  EXPECT_EQ(decode("a\xFF"
                   "b"),
            U"a\uFFFDb");
  // Two bytes of an unfinished three-byte sequence give one replacement character, not one for
  // each byte.
  EXPECT_EQ(decode("\xE2\x82"), U"\uFFFD");
  // The position is a byte index: é starts at byte 1 and takes two bytes, so the call must leave
  // pos at 3.
  std::size_t pos = 1;
  EXPECT_EQ(next_char("aé", pos), U'é');
  EXPECT_EQ(pos, 3u);
}

TEST(Utf8, EncodeRoundTrips) {
  // These neighbours straddle the points where the encoding grows: U+007F takes one byte and
  // U+0080 two, U+07FF two and U+0800 three, U+FFFF three and U+10000 four.
  const std::u32string all = U"a\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF";
  EXPECT_EQ(decode(encode(all)), all);
  EXPECT_EQ(encode(U'ɑ'), "ɑ");
  std::string out = "x";
  append_utf8(out, U'😀');
  EXPECT_EQ(out, "x😀");
}

TEST(Characters, CountAndSubstrings) {
  const std::string s = "aé😀ɑb";  // 5 characters, 1+2+4+2+1 bytes
  EXPECT_EQ(char_count(s), 5u);
  EXPECT_EQ(char_count(""), 0u);
  // The range is half open: characters 1 to 3 are bytes 1 to 7, the two of é and the four of 😀. An
  // end past the text is cut back to it, and a start past the text or past the end gives an empty
  // string.
  const struct {
    std::size_t from, to;
    const char* part;
  } cases[] = {
      {0, 5, "aé😀ɑb"}, {1, 3, "é😀"}, {2, 3, "😀"}, {3, 100, "ɑb"},
      {4, 2, ""},      {7, 9, ""},   {0, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(char_substr(s, c.from, c.to), c.part) << c.from << ".." << c.to;
  }
  EXPECT_EQ(byte_offset(s, 0), 0u);
  EXPECT_EQ(byte_offset(s, 2), 3u);
  EXPECT_EQ(byte_offset(s, 3), 7u);
  EXPECT_EQ(byte_offset(s, 5), s.size());
  // An index at or past the character count gives the byte size, so the result still works as an
  // end bound.
  EXPECT_EQ(byte_offset(s, 50), s.size());
}

TEST(Characters, Classes) {
  // Alphanumeric is wider than alphabetic: digits and number characters such as ½ belong only to
  // the former. Uppercase reaches beyond letters, as the Roman numeral and the circled A show.
  const struct {
    char32_t c;
    bool white, alphabetic, alphanumeric, uppercase;
  } cases[] = {
      {U' ', true, false, false, false},
      {U'\t', true, false, false, false},
      {U'\r', true, false, false, false},
      {U'\u000B', true, false, false, false},
      {U'\u0085', true, false, false, false},
      {U'\u00A0', true, false, false, false},
      {U'\u1680', true, false, false, false},
      {U'\u2007', true, false, false, false},
      {U'\u2028', true, false, false, false},
      {U'\u202F', true, false, false, false},
      {U'\u3000', true, false, false, false},
      {U'\u200B', false, false, false, false},  // zero width space is not White_Space
      {U'\uFEFF', false, false, false, false},
      {U'a', false, true, true, false},
      {U'Z', false, true, true, true},
      {U'5', false, false, true, false},
      {U'_', false, false, false, false},
      {U'\'', false, false, false, false},
      {U'é', false, true, true, false},
      {U'É', false, true, true, true},
      {U'ß', false, true, true, false},
      {U'ɑ', false, true, true, false},
      {U'ˈ', false, true, true, false},  // a modifier letter
      {U'Σ', false, true, true, true},
      {U'中', false, true, true, false},
      {U'٣', false, false, true, false},        // Arabic-Indic digit: Nd
      {U'Ⅻ', false, true, true, true},          // Roman numeral: Nl, Alphabetic
      {U'½', false, false, true, false},        // No
      {U'²', false, false, true, false},        // No
      {U'\u0301', false, false, false, false},  // combining acute
      {U'Ⓐ', false, true, true, true},          // Other_Alphabetic, Other_Uppercase
      {U'€', false, false, false, false},
  };
  for (const auto& c : cases) {
    // Encoded so that a failure message shows the character itself.
    const std::string name = encode(c.c);
    EXPECT_EQ(is_white_space(c.c), c.white) << name;
    EXPECT_EQ(is_alphabetic(c.c), c.alphabetic) << name;
    EXPECT_EQ(is_alphanumeric(c.c), c.alphanumeric) << name;
    EXPECT_EQ(is_uppercase(c.c), c.uppercase) << name;
  }
}

TEST(Trim, RemovesWhiteSpaceAtBothEnds) {
  // Only the ends are trimmed, so the space inside "two words" stays. U+200B is not white space
  // here either and is kept, while text made only of white space becomes empty.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"word", "word"},
      {"  two words \t\n", "two words"},
      {"\u00A0no-break\u00A0", "no-break"},
      {"\u3000ideographic\u3000", "ideographic"},
      {"\u2028\u205F mixed \u0085\u1680", "mixed"},
      {"\u200Bzero width\u200B", "\u200Bzero width\u200B"},
      {"é", "é"},
      {" 😀 ", "😀"},
      {"\r\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.in), c.out) << c.in;
  }
}

TEST(Trim, Blank) {
  // Empty text counts as blank, without needing a white space character.
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t"));
  EXPECT_TRUE(is_blank("\u00A0"));
  EXPECT_TRUE(is_blank("\u3000 \u2003"));
  EXPECT_FALSE(is_blank(" x "));
  EXPECT_FALSE(is_blank("\u200B"));
}

TEST(Case, FullMappingOfTheWholeText) {
  // Mapping can change the number of characters, as when ß becomes SS, so results cannot be
  // assumed to fit the input's length. It also depends on neighbours: the sigma in "ΆΣ." takes the
  // final form although a full stop follows it.
  const struct {
    const char* in;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"", "", ""},
      {"Hello World", "hello world", "HELLO WORLD"},
      {"straße", "straße", "STRASSE"},
      {"İstanbul", "i̇stanbul", "İSTANBUL"},
      {"ΟΔΟΣ ΣΟΦΟΣ", "οδο\u03C2 \u03C3οφο\u03C2", "ΟΔΟΣ ΣΟΦΟΣ"},
      {"ΆΣ.", "ά\u03C2.", "ΆΣ."},
      {"ŉ", "ŉ", "ʼN"},
      {"ﬁ", "ﬁ", "FI"},
      {"Ǆ ǅ ǆ", "ǆ ǆ ǆ", "Ǆ Ǆ Ǆ"},
      {"ÉCOLE", "école", "ÉCOLE"},
      {"ɑː", "ɑː", "Ɑː"},
      {"Dž", "dž", "DŽ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
  }
  // The lowercase of İ is two characters.
  EXPECT_EQ(char_count(to_lower("İ")), 2u);
}

TEST(Case, FinalSigma) {
  // A capital sigma ending a word lowercases to the final form; one standing
  // alone or inside a word to the ordinary form.
  const struct {
    const char* in;
    const char* lower;
  } cases[] = {
      {"ΟΔΟΣ", "οδο\u03C2"},
      {"ΣΟΦΟΣ ΟΔΟΣ", "\u03C3οφο\u03C2 οδο\u03C2"},
      {"ΑΣΑ", "α\u03C3α"},
      {"Σ", "\u03C3"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
}

TEST(NumberText, AcceptedForms) {
  // Values out of range are still accepted: too large becomes infinity and too small becomes zero,
  // both keeping the sign. A zero mantissa stays zero under a huge exponent. 9007199254740993 is
  // 2^53 + 1, halfway between two doubles, and ties to the even one, 2^53.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"5", 5.0},
      {"5.", 5.0},
      {".5", 0.5},
      {"5.25", 5.25},
      {"+1e3", 1000.0},
      {"-2.5E-1", -0.25},
      {"1e+2", 100.0},
      {"007", 7.0},
      {"0.1", 0.1},
      {"-0", -0.0},
      {"1e400", INFINITY},
      {"-1e400", -INFINITY},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"inf", INFINITY},
      {"-inf", -INFINITY},
      {"+Infinity", INFINITY},
      {"iNfInItY", INFINITY},
      {"1e99999999999999999999", INFINITY},
      {"0e99999999999999999999", 0.0},
      {"1e-99999999999999999999", 0.0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"9007199254740993", 9007199254740992.0},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = parse_double(c.text);
    // Must stop the test here, since reading an empty optional below is undefined.
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
    // Needed besides the comparison above, because -0.0 equals 0.0 and a lost sign would go
    // unnoticed.
    EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.text;
  }
  // NaN is unequal even to itself, so these spellings cannot go in the table and are checked with
  // isnan.
  for (const char* nan : {"nan", "NaN", "-NAN", "+nan"}) {
    ASSERT_TRUE(parse_double(nan).has_value()) << nan;
    EXPECT_TRUE(std::isnan(*parse_double(nan))) << nan;
    EXPECT_TRUE(std::isnan(*parse_float(nan))) << nan;
  }
}

TEST(NumberText, RefusedForms) {
  // The whole text must be a number: surrounding white space is not skipped, and a valid start
  // such as "1.2" in "1.2.3" is not enough. Hex, digit separators, type suffixes and non-ASCII
  // digits are refused too.
  for (const char* text :
       {"",         ".",  "+",    "-",     "e5",    ".e5",     "1e",    "1e+", "1.5e",
        " 1",       "1 ", "0x10", "1_000", "1,000", "1.2.3",   "--1",   "+-1", "1e5.5",
        "infinite", "in", "nana", "inf ",  "١",     "1\u00A0", "1e1e1", "5f",  "1.5d"}) {
    EXPECT_FALSE(parse_double(text).has_value()) << text;
    EXPECT_FALSE(parse_float(text).has_value()) << text;
  }
}

TEST(NumberText, FloatIsRoundedOnceFromTheDecimal) {
  // Limits are those of float, not double: 1e39 becomes infinity and 1e-50 zero, though a double
  // holds both. 3.4028235e38 lies slightly above the largest float but still rounds to it.
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"0.1", 0.1f},
      {"0.7", 0.7f},
      {"1.4", 1.4f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e39", INFINITY},
      {"-1e39", -INFINITY},
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      // Just above the halfway point between 1 and the next float; rounding
      // through a double first would land on the halfway point itself and
      // then tie to even, down to 1.
      {"1.00000005960464477539062501", std::nextafter(1.0f, 2.0f)},
      {"1.00000005960464477539062499", 1.0f},
  };
  for (const auto& c : cases) {
    const std::optional<float> value = parse_float(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
    EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.text;
  }
}

}  // namespace
}  // namespace corvane::text
