// A number token as written in the text (sign, point, thousands commas,
// leading zeros, very long digit strings) said in words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::frontend {

// `allow_year` lets a plain four-digit number from 1100 to 2099 be read as a
// year. Never fails: text without a usable number is said as zero.
std::string number_words(std::string_view text, bool allow_year);

// The name of each ASCII digit of `text`, in order; other characters give
// nothing.
std::vector<std::string_view> digit_name(std::string_view text);

// "oh" for '0', the digit's name for '1' to '9', empty for anything else.
std::string_view digit_name_oh(char32_t c);

}  // namespace corvane::frontend
