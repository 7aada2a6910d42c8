/*
 * Pins the English wording of whole numbers as cardinals, ordinals and years. Each test walks a
 * table of number and expected words, chosen around the places where the wording changes its
 * pattern, and prints the number when a row fails.
 */
#include "numbers/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace corvane::numbers {
namespace {

struct Case {
  std::uint64_t n;
  const char* words;
};

// No "and" is spoken, and trillion is the largest scale word. Beyond it the count of trillions is
// itself spelled out, so 10^15 is "one thousand trillion" and the 64-bit maximum starts with
// eighteen million odd trillions.
TEST(Numbers, Cardinal) {
  const Case cases[] = {
      {0, "zero"},
      {7, "seven"},
      {13, "thirteen"},
      {21, "twenty-one"},
      {40, "forty"},
      {101, "one hundred one"},
      {110, "one hundred ten"},
      {999, "nine hundred ninety-nine"},
      {1001, "one thousand one"},
      {1100, "one thousand one hundred"},
      {1000001, "one million one"},
      {1000000000, "one billion"},
      {1000000000000ULL, "one trillion"},
      {1000000000000000ULL, "one thousand trillion"},
      {123456789012345ULL,
       "one hundred twenty-three trillion four hundred fifty-six billion seven hundred "
       "eighty-nine million twelve thousand three hundred forty-five"},
      {std::numeric_limits<std::uint64_t>::max(),
       "eighteen million four hundred forty-six thousand seven hundred forty-four trillion "
       "seventy-three billion seven hundred nine million five hundred fifty-one thousand six "
       "hundred fifteen"},
  };
  for (const Case& c : cases) EXPECT_EQ(cardinal(c.n), c.words) << c.n;
}

// Only the last word takes the ordinal form: 42 is "forty-second" and 1000 is "one thousandth".
TEST(Numbers, Ordinal) {
  const Case cases[] = {
      {0, "zeroth"},
      {1, "first"},
      {2, "second"},
      {3, "third"},
      {4, "fourth"},
      {5, "fifth"},
      {8, "eighth"},
      {9, "ninth"},
      {11, "eleventh"},
      {12, "twelfth"},
      {13, "thirteenth"},
      {20, "twentieth"},
      {30, "thirtieth"},
      {21, "twenty-first"},
      {42, "forty-second"},
      {100, "one hundredth"},
      {101, "one hundred first"},
      {112, "one hundred twelfth"},
      {1000, "one thousandth"},
      {1000000, "one millionth"},
      {std::numeric_limits<std::uint64_t>::max(),
       "eighteen million four hundred forty-six thousand seven hundred forty-four trillion "
       "seventy-three billion seven hundred nine million five hundred fifty-one thousand six "
       "hundred fifteenth"},
  };
  for (const Case& c : cases) EXPECT_EQ(ordinal(c.n), c.words) << c.n;
}

// Years from 1001 to 9999 are mostly read as two pairs, with "oh" before a single digit: 1905
// splits into 19 and 05. Exact thousands and 2001 to 2009 read as cardinals, as do the rows below
// 1000 and at 10000, while 2010 is back to pairs.
TEST(Numbers, Year) {
  const Case cases[] = {
      {999, "nine hundred ninety-nine"},
      {1000, "one thousand"},
      {1001, "ten oh one"},
      {1066, "ten sixty-six"},
      {1100, "eleven hundred"},
      {1900, "nineteen hundred"},
      {1905, "nineteen oh five"},
      {1984, "nineteen eighty-four"},
      {2000, "two thousand"},
      {2005, "two thousand five"},
      {2009, "two thousand nine"},
      {2010, "twenty ten"},
      {2024, "twenty twenty-four"},
      {2100, "twenty-one hundred"},
      {2101, "twenty-one oh one"},
      {3000, "three thousand"},
      {9999, "ninety-nine ninety-nine"},
      {10000, "ten thousand"},
  };
  for (const Case& c : cases) EXPECT_EQ(year(c.n), c.words) << c.n;
}

}  // namespace
}  // namespace corvane::numbers
