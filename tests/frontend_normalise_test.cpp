/*
 * Checks how one written token becomes spoken pieces, by rendering the appended pieces to a
 * compact string and comparing it with a table row. A row gives the token, the word that follows
 * it and the expected rendering; the following word matters because it can turn a year into a
 * count or a decimal into a time of day. The tables go reading by reading, from addresses and
 * money to plain words, and many rows sit just outside a reading to pin where it stops. The last
 * tests cover what the tables leave out: emphasis, appending to a filled vector and very long
 * input.
 */
#include <gtest/gtest.h>

#include <string>

#include "frontend/normalise.h"
#include "frontend/tables.h"
#include "platform/text.h"

namespace corvane::frontend {
namespace {

// The pieces one call appends, space-separated: a word as its text ("~"
// before it when spelled, "*" after it when emphasised), "<" and ">" for the
// hidden number markers.
std::string render(const std::vector<Piece>& pieces) {
  std::string out;
  for (const Piece& piece : pieces) {
    if (!out.empty()) out += ' ';
    // The accessors give a null pointer when the piece is of another kind, so this chain finds the
    // kind and the data in one step.
    if (const Piece::Word* word = piece.word()) {
      if (word->spell) out += '~';
      out += word->text;
      if (word->emphasis) out += '*';
      // No row expects this text, so a word that came out with ready-made phonemes would fail its
      // comparison. The same goes for the P(...) and ? forms below: they exist to make an
      // unexpected piece visible.
      if (word->phonemes) out += "/phonemes";
    } else if (const Piece::Punct* punct = piece.punct()) {
      if (punct->mark == NUMBER_OPEN) {
        out += '<';
      } else if (punct->mark == NUMBER_CLOSE) {
        out += '>';
      } else {
        out += "P(" + text::encode(punct->mark) + ")";
      }
    } else {
      out += '?';
    }
  }
  return out;
}

// Runs one call on an empty vector, so the result holds that call's pieces alone. Leaving out
// `next` stands for the last word of a paragraph.
std::string normalised(std::string_view core, std::optional<std::string_view> next = std::nullopt,
                       bool emphasis = false) {
  std::vector<Piece> out;
  normalise_token(core, next, emphasis, out);
  return render(out);
}

struct Case {
  const char* core;
  const char* next;  // null: the paragraph's last word
  const char* pieces;
};

void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    // A string_view must not be built from a null pointer, so a null `next` is turned into an
    // empty optional first.
    const std::optional<std::string_view> next =
        c->next ? std::optional<std::string_view>(c->next) : std::nullopt;
    EXPECT_EQ(normalised(c->core, next), c->pieces)
        << "core \"" << c->core << "\" next " << (c->next ? c->next : "(none)");
  }
}

// Takes the table by reference so that its length is deduced, then hands the range to the overload
// above, which keeps the loop out of the template.
template <std::size_t N>
void check(const Case (&cases)[N]) {
  check(cases, cases + N);
}

TEST(FrontendNormalise, NothingToSay) {
  // Once the scheme, slashes, currency sign or marks are taken away, no letter or digit is left,
  // so no word is expected.
  const Case cases[] = {
      {"", nullptr, ""},  {"https://", nullptr, ""}, {"/", nullptr, ""},
      {"$", nullptr, ""}, {"***", nullptr, ""},      {"--", nullptr, ""},
  };
  check(cases);
}

TEST(FrontendNormalise, Addresses) {
  // The scheme and trailing slashes go unsaid, while inner dots, slashes, colons and other signs
  // become words. A part that mixes letters and digits is cut into runs, and a run of one or two
  // letters is spelled: "mp3" gives "~mp three", but "asdf123" keeps "asdf" whole. Numbers are
  // said in full even when they look like years, as 1984 shows.
  const Case cases[] = {
      {"https://www.example.com/", nullptr, "~WWW dot example dot com"},
      {"HTTPS://Example.COM//", nullptr, "example dot com"},
      // The letter-to-sound rules have no reading for digits.
      {"www.mp3.com", nullptr, "~WWW dot ~mp three dot com"},
      {"asdf123@abc.com", nullptr, "asdf one hundred twenty three at abc dot com"},
      {"http://example.com/x2y", nullptr, "example dot com slash ~x two ~y"},
      {"a1,000b@x.org", nullptr, "~a one thousand ~b at x dot org"},
      {"john@mail.example.org", nullptr, "john at mail dot example dot org"},
      {"http://example.com:8080/a_b", nullptr,
       "example dot com colon eight thousand eighty slash a underscore b"},
      {"www.site.com/path?q=what-now", nullptr,
       "~WWW dot site dot com slash path question mark q equals what dash now"},
      {"ftp://1984.org", "kg", "one thousand nine hundred eighty four dot org"},
  };
  check(cases);
}

TEST(FrontendNormalise, Money) {
  // The first two decimals are cents, and a single one counts as tens: "$5.5" is fifty, "$5.05" is
  // five. Further zeros are ignored, but any other digit there switches to the decimal reading. An
  // amount of nothing but cents drops the main unit, so "$0.01" is "one cent". With a scale suffix
  // the unit is plural even after one, as in "$1k". 18446744073709551617 is 2^64 + 1, which would
  // read as one dollar if it wrapped; zero is expected.
  const Case cases[] = {
      {"$5.50", nullptr, "five dollars fifty"},
      {"$1.01", nullptr, "one dollar one"},
      {"$1", nullptr, "one dollar"},
      {"$0.01", nullptr, "one cent"},
      {"$0", nullptr, "zero dollars"},
      {"$0.00", nullptr, "zero dollars"},
      // Places past the cents are said when they are not all zeros.
      {"$5.999", nullptr, "five point nine nine nine dollars"},
      {"$0.002", nullptr, "zero point zero zero two dollars"},
      {"$1.0001", nullptr, "one point zero zero zero one dollars"},
      {"$1,000.125", nullptr, "one thousand point one two five dollars"},
      {"$5.500", nullptr, "five dollars fifty"},
      {"$0.000", nullptr, "zero dollars"},
      {"$5.5", nullptr, "five dollars fifty"},
      {"$5.05", nullptr, "five dollars five"},
      {"\u00a5100", nullptr, "one hundred yen"},
      {"\u00a31", nullptr, "one pound"},
      {"\u00a3.5", nullptr, "fifty pence"},
      {"\u00a30.01", nullptr, "one penny"},
      {"\u20ac2", nullptr, "two euros"},
      {"$1,000,000", nullptr, "one million dollars"},
      {"$1984", nullptr, "one thousand nine hundred eighty four dollars"},
      {"$5m", nullptr, "five million dollars"},
      {"$5M", nullptr, "five million dollars"},
      {"$5k", nullptr, "five thousand dollars"},
      {"$1k", nullptr, "one thousand dollars"},
      {"$5bn", nullptr, "five billion dollars"},
      {"$5million", nullptr, "five million dollars"},
      {"\u20ac2.5m", nullptr, "two point five million euros"},
      {"$5B", nullptr, "five billion dollars"},
      {"$5b", nullptr, "five billion dollars"},
      {"\u00a31tn", nullptr, "one trillion pounds"},
      {"$2trillion", nullptr, "two trillion dollars"},
      {"$5thousand", nullptr, "five thousand dollars"},
      // A value beyond 64 bits reads as 0 rather than wrapping around.
      {"$18446744073709551615", nullptr,
       "eighteen million four hundred forty six thousand seven hundred forty four trillion "
       "seventy three billion seven hundred nine million five hundred fifty one thousand six "
       "hundred fifteen dollars"},
      {"$18446744073709551617", nullptr, "zero dollars"},
      {"$abc", nullptr, "abc"},
  };
  check(cases);
}

// A sign before the symbol or before the amount is said, whatever the
// reading of the amount.
TEST(FrontendNormalise, SignedMoney) {
  // One sign is accepted, on either side of the symbol, as a hyphen or as U+2212. Two signs in a
  // row are no longer a sign: "$--5" loses both and says "five". The sign is also lost when no
  // amount follows, as in "-$abc".
  const Case cases[] = {
      {"-$5", nullptr, "minus five dollars"},
      {"\u2212$5", nullptr, "minus five dollars"},
      {"$-5", nullptr, "minus five dollars"},
      {"$\u22125", nullptr, "minus five dollars"},
      {"$\u22125.50", nullptr, "minus five dollars fifty"},
      {"$-.5", nullptr, "minus fifty cents"},
      {"-$1", nullptr, "minus one dollar"},
      {"\u2212\u00a33m", nullptr, "minus three million pounds"},
      {"-\u20ac2.5bn", nullptr, "minus two point five billion euros"},
      {"$-5m", nullptr, "minus five million dollars"},
      {"$\u22125m", nullptr, "minus five million dollars"},
      {"-$0.002", nullptr, "minus zero point zero zero two dollars"},
      {"$-0.002", nullptr, "minus zero point zero zero two dollars"},
      // Not money: read as before.
      {"-$abc", nullptr, "abc"},
      {"$--5", nullptr, "five"},
      {"--5", nullptr, "five"},
  };
  check(cases);
}

TEST(FrontendNormalise, Percent) {
  // The percent sign marks a quantity, so 1984 is said in full rather than as a year, and no
  // hidden number follows.
  const Case cases[] = {
      {"50%", nullptr, "fifty percent"},
      {"2.5%", nullptr, "two point five percent"},
      {"1984%", nullptr, "one thousand nine hundred eighty four percent"},
      {"abc%", nullptr, "abc percent"},
  };
  check(cases);
}

TEST(FrontendNormalise, ClockTimes) {
  // The shape decides, not the range: one or two digits, a colon and exactly two digits, so
  // "99:99" passes while "5:3" and "123:45" do not. Minutes below ten take "oh", and a full hour
  // takes "o'clock" unless a suffix is attached. A time without an attached suffix carries the
  // hidden number 0; one with it carries none.
  const Case cases[] = {
      {"5:30", nullptr, "five thirty < 0 >"},
      {"5:00", nullptr, "five o'clock < 0 >"},
      {"5:00pm", nullptr, "five ~PM"},
      {"12:00AM", nullptr, "twelve ~AM"},
      {"10:05a.m", nullptr, "ten oh five ~AM"},
      {"7:45p.m", nullptr, "seven forty five ~PM"},
      {"17:45", nullptr, "seventeen forty five < 0 >"},
      {"99:99", nullptr, "ninety nine ninety nine < 0 >"},
      {"05:09", nullptr, "five oh nine < 0 >"},
      // Not clock times: said run by run, with no hidden number.
      {"5:3", nullptr, "five three"},
      {"123:45", nullptr, "one hundred twenty three forty five"},
      {"12:30:45", nullptr, "twelve thirty forty five"},
      {"8am", nullptr, "eight ~am"},
  };
  check(cases);
}

// A dot between hour and minutes reads as a colon where a clock suffix says
// the number is a time.
TEST(FrontendNormalise, ClockTimesWithADot) {
  // The dotted form is stricter than the colon form, since it could be a decimal: the hour must be
  // 1 to 12 and the minutes two digits up to 59. That keeps "13.30", "0.30", "3.75" and "5.3" as
  // numbers even before "pm". The following word may have marks around it, as in "(pm)", but not a
  // leading hyphen or more letters. It is a token of its own, so it is not said here.
  const Case cases[] = {
      {"5.30", "pm", "five thirty < 0 >"},
      {"1.59", "p.m.", "one fifty nine < 0 >"},
      {"11.05", "AM,", "eleven oh five < 0 >"},
      {"12.00", "PM", "twelve o'clock < 0 >"},
      {"5.30", "pm\u2019", "five thirty < 0 >"},
      {"5.30", "p.m.'", "five thirty < 0 >"},
      {"5.30", "pm*", "five thirty < 0 >"},
      {"5.30", "(pm)", "five thirty < 0 >"},
      {"5.30pm", nullptr, "five thirty ~PM"},
      {"5.30a.m", nullptr, "five thirty ~AM"},
      {"01.30PM", nullptr, "one thirty ~PM"},
      // Numbers still: no suffix, or no time on a twelve-hour clock.
      {"5.30", nullptr, "five point three zero < 5.30 >"},
      {"5.30", "kg", "five point three zero < 5.30 >"},
      {"5.30", "pmx", "five point three zero < 5.30 >"},
      {"5.30", "-pm", "five point three zero < 5.30 >"},
      {"3.75", "pm", "three point seven five < 3.75 >"},
      {"13.30", "pm", "thirteen point three zero < 13.30 >"},
      {"0.30", "pm", "zero point three zero < 0.30 >"},
      {"5.3", "pm", "five point three < 5.3 >"},
      {"123.45", "pm", "one hundred twenty three point four five < 123.45 >"},
      {"3.75pm", nullptr, "three point seven five ~pm"},
  };
  check(cases);
}

TEST(FrontendNormalise, OrdinalsAndDecades) {
  // The digits choose the ordinal and the letters are not checked against them, so "11st" is
  // "eleventh". A number too large for 64 bits counts as 0 and gives "zeroth". A decade needs a
  // final zero: "1980s" is one, while "1985s" falls through to the unit reading and becomes
  // seconds. One apostrophe may stand before the s; with two, as in "80''s", the s is spelled by
  // itself.
  const Case cases[] = {
      {"1st", nullptr, "first"},
      {"2nd", nullptr, "second"},
      {"3rd", nullptr, "third"},
      {"4th", nullptr, "fourth"},
      {"21ST", nullptr, "twenty first"},
      {"11st", nullptr, "eleventh"},
      {"1,000th", nullptr, "one thousandth"},
      {"18446744073709551617th", nullptr, "zeroth"},
      {"1980s", nullptr, "nineteen eighties"},
      {"1980S", nullptr, "nineteen eighties"},
      {"'90s", nullptr, "nineties"},
      {"''80s", nullptr, "eighties"},
      {"1900s", nullptr, "nineteen hundreds"},
      {"2000s", nullptr, "two thousands"},
      {"00s", nullptr, "zeros"},
      {"10s", nullptr, "tens"},
      {"1985s", nullptr, "one thousand nine hundred eighty five seconds"},
      // An apostrophe before the s, and typographic apostrophes before the
      // digits.
      {"1980's", nullptr, "nineteen eighties"},
      {"1980\u2019s", nullptr, "nineteen eighties"},
      {"80's", nullptr, "eighties"},
      {"'80's", nullptr, "eighties"},
      {"\u201980s", nullptr, "eighties"},
      {"\u201980\u2019s", nullptr, "eighties"},
      {"\u2019'90s", nullptr, "nineties"},
      {"1985's", nullptr, "one thousand nine hundred eighty five ~s"},
      {"80''s", nullptr, "eighty ~s"},
  };
  check(cases);
}

TEST(FrontendNormalise, PlainNumbers) {
  // The hidden number between the markers is the written one with its commas removed; sign and
  // leading zeros stay, as in "-3.5" and "007". A four-digit number like 1984 is read as a year
  // unless the next word counts or measures something. "kg" and "Points!" do so, whatever their
  // case or closing mark; "cars" does not.
  const Case cases[] = {
      {"5", nullptr, "five < 5 >"},
      {"1,500", nullptr, "one thousand five hundred < 1500 >"},
      {"1984", nullptr, "nineteen eighty four < 1984 >"},
      {"1984", "cars", "nineteen eighty four < 1984 >"},
      {"1984", "kg", "one thousand nine hundred eighty four < 1984 >"},
      {"1984", "Points!", "one thousand nine hundred eighty four < 1984 >"},
      {"-3.5", nullptr, "minus three point five < -3.5 >"},
      {"007", nullptr, "oh oh seven < 007 >"},
      {"1.2.3", nullptr, "one two three"},  // no number: no hidden one either
  };
  check(cases);
}

// A typographic minus sign before a number reads exactly as a hyphen-minus
// there, plain and emphasised, with the same hidden number.
TEST(FrontendNormalise, MinusSignBeforeANumber) {
  struct MinusCase {
    const char* minus;
    const char* hyphen;
    const char* next;
    const char* pieces;
  };
  // The hidden number is expected with a plain hyphen even where the token has U+2212, and it
  // keeps a missing leading zero: "-.5" is said "zero point five" but stays "-.5". In "-5+3" the
  // plus splits the token, and both numbers get markers of their own.
  const MinusCase cases[] = {
      {"\u22125", "-5", nullptr, "minus five < -5 >"},
      {"\u22123.5", "-3.5", nullptr, "minus three point five < -3.5 >"},
      {"\u22123.5%", "-3.5%", nullptr, "minus three point five percent"},
      {"\u2212.5", "-.5", nullptr, "minus zero point five < -.5 >"},
      {"\u22121,500", "-1,500", nullptr, "minus one thousand five hundred < -1500 >"},
      {"\u22121984", "-1984", nullptr, "minus nineteen eighty four < -1984 >"},
      {"\u22121984", "-1984", "kg", "minus one thousand nine hundred eighty four < -1984 >"},
      {"\u22125+3", "-5+3", nullptr, "minus five < -5 > plus three < 3 >"},
  };
  for (const MinusCase& c : cases) {
    const std::optional<std::string_view> next =
        c.next ? std::optional<std::string_view>(c.next) : std::nullopt;
    EXPECT_EQ(normalised(c.minus, next), c.pieces) << c.minus;
    // Comparing the two spellings directly, besides the fixed text above, keeps them in step. The
    // emphasised pair has no text in the table, so this comparison is its whole check.
    EXPECT_EQ(normalised(c.minus, next), normalised(c.hyphen, next)) << c.minus;
    EXPECT_EQ(normalised(c.minus, next, true), normalised(c.hyphen, next, true)) << c.minus;
  }
}

// Not before a number, or not leading, a minus sign keeps its reading; so do
// the other dashes before a number.
TEST(FrontendNormalise, MinusSignElsewhere) {
  const Case cases[] = {
      {"\u2212", nullptr, ""},
      {"\u2212x", nullptr, "x"},
      {"\u2212.", nullptr, ""},
      {"\u2212.x", nullptr, "x"},
      {"\u2212\u22125", nullptr, "five"},
      {"\u2212\u00bd", nullptr, "\u00bd"},
      {"5\u22123", nullptr, "five three"},
      {"x\u22125", nullptr, "~x five"},
      {"\u20135", nullptr, "five"},
      {"\u20145", nullptr, "five"},
  };
  check(cases);
}

TEST(FrontendNormalise, NumbersWithUnits) {
  // The singular goes by value, so "1.0kg" is "one point zero kilogram", but minus one is not one
  // and takes the plural. Like a percentage, a number with a unit is said in full and leaves no
  // hidden number. An unknown unit such as "kgs" falls back to separate runs of digits and
  // letters. Commas are dropped before the number is read, which makes ".1,5s" 0.15 seconds.
  const Case cases[] = {
      {"5kg", nullptr, "five kilograms"},
      {"1kg", nullptr, "one kilogram"},
      {"1.0kg", nullptr, "one point zero kilogram"},
      {"5KG", nullptr, "five kilograms"},
      {"60km/h", nullptr, "sixty kilometers per hour"},
      {"5x", nullptr, "five times"},
      {"5\u00b0C", nullptr, "five degrees Celsius"},
      {"1\u00b0", nullptr, "one degree"},
      {"1,000m", nullptr, "one thousand meters"},
      {"1984ms", nullptr, "one thousand nine hundred eighty four milliseconds"},
      {"5kgs", nullptr, "five kgs"},
      // The number keeps its sign and its leading point.
      {"-40\u00b0C", nullptr, "minus forty degrees Celsius"},
      {"\u221240\u00b0C", nullptr, "minus forty degrees Celsius"},
      {"-3\u00b0", nullptr, "minus three degrees"},
      {".5kg", nullptr, "zero point five kilograms"},
      {"-.5kg", nullptr, "minus zero point five kilograms"},
      {"\u2212.5kg", nullptr, "minus zero point five kilograms"},
      {"-5,000m", nullptr, "minus five thousand meters"},
      {"-1kg", nullptr, "minus one kilograms"},
      {".1,5s", nullptr, "zero point one five seconds"},
  };
  check(cases);
}

TEST(FrontendNormalise, AbbreviationsAndPhrases) {
  const Case cases[] = {
      {"St", "Louis", "saint"},
      {"St", "\u00c9tienne", "saint"},
      {"St", nullptr, "street"},
      {"St", "lane", "street"},
      {"St", "\"Louis\"", "street"},
      {"Dr", nullptr, "doctor"},
      {"etc", nullptr, "et cetera"},
      {"ms", nullptr, "miz"},
      {"No", "5", "number"},
      {"NO", "5th", "number"},
      {"no", "5", "no"},
      {"No", nullptr, "No"},
      {"No", "way", "No"},
      {"e.g", nullptr, "for example"},
      {"I.E", nullptr, "that is"},
      {"and/or", nullptr, "and or"},
  };
  check(cases);
}

TEST(FrontendNormalise, SymbolsAndInitials) {
  // A symbol is said between the parts it separates, and the parts are then read in turn, so
  // "AT&T" gives three words. Single letters joined by dots merge into one spelled word, also
  // beyond ASCII. "U.SA" has a part of two letters and is left as it stands.
  const Case cases[] = {
      {"&", nullptr, "and"},
      {"+", nullptr, "plus"},
      {"@", nullptr, "at"},
      {"=", nullptr, "equals"},
      {"#", nullptr, "number"},
      {"%", nullptr, "percent"},
      {"AT&T", nullptr, "AT and T"},
      {"a+b=c", nullptr, "a plus b equals c"},
      {"C#", nullptr, "C number"},
      // The parts are normalised as last words: 1984 may be a year.
      {"1984/2", "kg", "nineteen eighty four < 1984 > slash two < 2 >"},
      {"U.S.", nullptr, "~US"},
      {"U.S", nullptr, "~US"},
      {"\u00e9.\u00fc", nullptr, "~\u00e9\u00fc"},
      {"U.SA", nullptr, "U.SA"},
  };
  check(cases);
}

TEST(FrontendNormalise, LettersWithDigits) {
  // The token is cut wherever letters meet digits. Letter runs of one or two are spelled and
  // longer ones are spoken, so "MP3" and "COVID19" differ. Digits here take the full reading, not
  // the year reading, and leave no hidden number.
  const Case cases[] = {
      {"MP3", nullptr, "~MP three"},
      {"3D", nullptr, "three ~D"},
      {"COVID19", nullptr, "COVID nineteen"},
      {"R2-D2", nullptr, "~R two ~D two"},
      {"B2B", nullptr, "~B two ~B"},
      {"A1984", nullptr, "~A one thousand nine hundred eighty four"},
      {"x\u00b2y", nullptr, "x\u00b2y"},  // a superscript digit is not a digit
  };
  check(cases);
}

// A sign, a point, a thousands comma, an exponent, a hyphen between words,
// an ordinal, a decade or a time of day in a word that mixes letters and
// digits each keeps its meaning.
TEST(FrontendNormalise, LettersWithDigitsKeepTheirNumbers) {
  // A minus counts at the very start or after the e of an exponent, as in "1e-5"; between words,
  // as in "10-year-old", it is a hyphen and goes unsaid. A point needs a digit after it, so
  // "1,000.V" is just one thousand. Ordinals, decades and dotted times are recognised in the
  // single parts of a hyphenated word.
  const Case cases[] = {
      {"-3dB", nullptr, "minus three ~dB"},
      {"-5-point", nullptr, "minus five point"},
      {"-.5V", nullptr, "minus zero point five ~V"},
      {"0.5V", nullptr, "zero point five ~V"},
      {".5V", nullptr, "zero point five ~V"},
      {"5,000mAh", nullptr, "five thousand mAh"},
      {"1,234.5mAh", nullptr, "one thousand two hundred thirty four point five mAh"},
      {"4.3BSD", nullptr, "four point three BSD"},
      {"1.5-inch", nullptr, "one point five inch"},
      {"1,000.V", nullptr, "one thousand ~V"},
      {"1e-5", nullptr, "one ~e minus five"},
      {"1.5e-3", nullptr, "one point five ~e minus three"},
      {"2E\u22127", nullptr, "two ~E minus seven"},
      {"10-year-old", nullptr, "ten year old"},
      {"21st-century", nullptr, "twenty first century"},
      {"mid-1980s", nullptr, "mid nineteen eighties"},
      {"1960s-80s", nullptr, "nineteen sixties eighties"},
      {"pre-1980's", nullptr, "pre nineteen eighties"},
      {"5.30pm-6.30pm", nullptr, "five thirty ~PM six thirty ~PM"},
      {"-5th", nullptr, "minus fifth"},
  };
  check(cases);
}

// Stretches that are not one number, and the words the readings above must
// not touch, read as before.
TEST(FrontendNormalise, LettersWithDigitsThatReadAsBefore) {
  // A comma groups thousands when exactly three digits follow, so "a1,5b" is one and five, and
  // "a1,0000b" reads four zeros one by one. Two points, as in "v2.5.1", make separate runs. The e
  // in "e-5x" has no digits before it, so no exponent is seen and the hyphen stays silent.
  const Case cases[] = {
      {"v2.5.1", nullptr, "~v two five one"},
      {"x86_64", nullptr, "~x eighty six sixty four"},
      {"i7-8700K", nullptr, "~i seven eight thousand seven hundred ~K"},
      {"COVID-19", nullptr, "COVID nineteen"},
      {"F-16", nullptr, "~F sixteen"},
      {"GPT-4", nullptr, "GPT four"},
      {"3-D", nullptr, "three ~D"},
      {"2-in-1", nullptr, "two ~in one"},
      {"a1,5b", nullptr, "~a one five ~b"},
      {"a1,00,000b", nullptr, "~a one oh oh oh oh oh ~b"},
      {"a1,0000b", nullptr, "~a one oh oh oh oh ~b"},
      {"1.2.3a", nullptr, "one two three ~a"},
      {"1e5", nullptr, "one ~e five"},
      {"e-5x", nullptr, "~e five ~x"},
      {"x-5e", nullptr, "~x five ~e"},
      {"5:30pm-6:30pm", nullptr, "five thirty ~pm six thirty ~pm"},
      {"$5m-$10m", nullptr, "five ~m ten ~m"},
  };
  check(cases);
}

TEST(FrontendNormalise, PlainAndHyphenatedWords) {
  // Parts made of digits alone may be years, so "1990-1995" gives two of them. They are read as if
  // nothing followed: "kg" after the range does not change that. "pre-1990" contains letters, is
  // handled as a mix of letters and digits, and says the number in full.
  const Case cases[] = {
      {"well-known", nullptr, "well known"},
      {"don't", nullptr, "don't"},
      {"rock'n'roll", nullptr, "rock'n'roll"},
      {"snake_case", nullptr, "snake case"},
      {"A\u2014B", nullptr, "A B"},
      {"(aside)", nullptr, "aside"},
      // A number part is said in words, with the year reading allowed.
      {"9-11", nullptr, "nine eleven"},
      {"10-20", nullptr, "ten twenty"},
      {"1990-1995", nullptr, "nineteen ninety nineteen ninety five"},
      {"1990\u20131995", "kg", "nineteen ninety nineteen ninety five"},
      {"1,000-2,000", nullptr, "one thousand two thousand"},
      {"2.5-3", nullptr, "two point five three"},
      // Letters with digits are cut into runs before hyphens are looked at.
      {"pre-1990", nullptr, "pre one thousand nine hundred ninety"},
  };
  check(cases);
}

// Digits have no letter-to-sound reading, so no plain word may keep one.
TEST(FrontendNormalise, DigitsInPlainWords) {
  const Case cases[] = {
      {"1.2.3", nullptr, "one two three"},
      {"12:30:45", nullptr, "twelve thirty forty five"},
      {"192.168.0.1", nullptr, "one hundred ninety two one hundred sixty eight zero one"},
      {"16:9", nullptr, "sixteen nine"},
      // Digit runs take the year reading.
      {"15.01.2024", nullptr, "fifteen oh one twenty twenty four"},
      {"5€", nullptr, "five"},
      {"(42)", nullptr, "forty two"},
      {"(1984)", "kg", "nineteen eighty four"},
      {"12:30-13:45", nullptr, "twelve thirty thirteen forty five"},
      {"1.2.3–beta", nullptr, "one two three beta"},
      // Money and times of day between dashes keep their readings.
      {"$250-$300", nullptr, "two hundred fifty dollars three hundred dollars"},
      {"\u00a35\u2013\u00a310", nullptr, "five pounds ten pounds"},
      {"--$5", nullptr, "five dollars"},
      {"4:00-5:00", nullptr, "four o'clock five o'clock"},
      {"9:05\u201310:15", nullptr, "nine oh five ten fifteen"},
      {"5.30-6.30", nullptr, "five point three zero six point three zero"},
      {"2024-01-15", nullptr, "twenty twenty four oh one fifteen"},
      // A run of another numeric character is spelled, as among letters.
      {"5½", nullptr, "five ~½"},
      // No ASCII digit: one word piece, whatever else it holds.
      {"½", nullptr, "½"},
      {"(aside)", nullptr, "aside"},
  };
  check(cases);
}

TEST(FrontendNormalise, EmphasisSkipsTheHiddenNumber) {
  struct EmphasisCase {
    const char* core;
    const char* pieces;
  };
  // Emphasis goes on every spoken word, spelled ones included. The word between the markers is not
  // spoken, so it must come out without the star.
  const EmphasisCase cases[] = {
      {"1,500", "one* thousand* five* hundred* < 1500 >"},
      {"5:30", "five* thirty* < 0 >"},
      {"5:00pm", "five* ~PM*"},
      {"MP3", "~MP* three*"},
      {"U.S.", "~US*"},
      {"AT&T", "AT* and* T*"},
      {"9-11", "nine* eleven*"},
      {"www.a.com", "~WWW* dot* a* dot* com*"},
  };
  for (const EmphasisCase& c : cases) {
    EXPECT_EQ(normalised(c.core, std::nullopt, true), c.pieces) << c.core;
  }
}

TEST(FrontendNormalise, KeepsWhatOutHolds) {
  // The vector starts with a piece in it to show that normalise_token appends and leaves earlier
  // pieces alone.
  std::vector<Piece> out{word_piece("before", false)};
  normalise_token("5", std::nullopt, false, out);
  EXPECT_EQ(render(out), "before five < 5 >");
}

// Huge tokens must neither crash nor stall: every step is linear.
TEST(FrontendNormalise, HugeTokens) {
  std::vector<Piece> out;
  normalise_token(std::string(100'000, '7'), std::nullopt, false, out);
  // A number this long is said digit by digit: 100,000 words, then the opening marker, the hidden
  // number and the closing marker. That puts the hidden number at index 100,001. The check is an
  // ASSERT because the next lines index by that layout.
  ASSERT_EQ(out.size(), 100'003u);
  EXPECT_EQ(out[0].word()->text, "seven");
  EXPECT_EQ(out[100'001].word()->text, std::string(100'000, '7'));

  std::string commas = "1";
  for (int i = 0; i < 10'000; ++i) commas += ",2";
  // Needed between the calls, since each one appends to whatever the vector holds.
  out.clear();
  normalise_token(commas, std::nullopt, false, out);
  // One plus 10,000 twos make 10,001 digit words and three pieces for the hidden number, which
  // sits at index 10,002 with its commas gone. In a token of digits and commas alone, the commas
  // need not stand at thousands.
  ASSERT_EQ(out.size(), 10'004u);
  EXPECT_EQ(out[10'002].word()->text.size(), 10'001u);

  out.clear();
  normalise_token(std::string(10'000, '.'), std::nullopt, false, out);
  EXPECT_EQ(render(out), "~");

  std::string dotted = "1";
  for (int i = 0; i < 10'000; ++i) dotted += ".1";
  out.clear();
  normalise_token(dotted, std::nullopt, false, out);
  std::string ones = "one";
  for (int i = 0; i < 10'000; ++i) ones += " one";
  // With more than one point this is no number, so 10,001 separate runs are expected and no
  // markers.
  EXPECT_EQ(render(out), ones);

  const std::string letters(1'000'000, 'a');
  out.clear();
  normalise_token(letters, std::nullopt, false, out);
  EXPECT_EQ(render(out), letters);

  out.clear();
  // A leading digit sends the long word through the split into runs, which the letters alone do
  // not need.
  normalise_token("1" + letters, std::nullopt, false, out);
  EXPECT_EQ(render(out), "one " + letters);

  out.clear();
  normalise_token(std::string(100'000, '-'), std::nullopt, false, out);
  EXPECT_TRUE(out.empty());

  out.clear();
  normalise_token(std::string(100'000, '&'), std::nullopt, false, out);
  // Unlike the dashes, which vanish, each ampersand is said, so there is one piece per character.
  EXPECT_EQ(out.size(), 100'000u);
}

}  // namespace
}  // namespace corvane::frontend
