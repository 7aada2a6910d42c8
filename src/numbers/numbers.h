// English words for unsigned 64-bit integers: cardinals, ordinals and years.
// Plain lowercase ASCII words separated by single spaces, with a hyphen inside
// twenty-one to ninety-nine; never "and", commas or digits.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::numbers {

// 0 to 99 (the caller guarantees n <= 99): "seven", "forty", "twenty-one".
std::string under_100(unsigned n);

// 101 is "one hundred one"; the trillion count is not capped, so 10^15 is
// "one thousand trillion".
std::string cardinal(std::uint64_t n);

// The cardinal with its last word made ordinal: 21 is "twenty-first".
std::string ordinal(std::uint64_t n);

// Four-digit years in pairs ("nineteen eighty-four", "nineteen oh five");
// 2000 to 2009, whole thousands and anything outside 1000..9999 as cardinals.
std::string year(std::uint64_t n);

}  // namespace corvane::numbers
