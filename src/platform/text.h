// Text helpers shared by every module: UTF-8, the Unicode character classes,
// case mapping, and the one textual form of numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::text {

bool is_valid_utf8(std::string_view s);

// Decodes a whole text to Unicode scalar values; an invalid sequence gives
// U+FFFD. Texts inside the program are valid UTF-8.
std::u32string decode(std::string_view s);
// Decodes the scalar value starting at byte `pos` and moves `pos` past it.
char32_t next_char(std::string_view s, std::size_t& pos);
// The byte offset where the character that ends at byte `end` starts
// (end > 0).
std::size_t previous_char_start(std::string_view s, std::size_t end);
void append_utf8(std::string& out, char32_t c);
std::string encode(std::u32string_view s);
std::string encode(char32_t c);

// Characters (scalar values), not bytes.
std::size_t char_count(std::string_view s);
// Characters [from, to) of s, counted in characters, clamped to its length.
std::string_view char_substr(std::string_view s, std::size_t from, std::size_t to);
// The byte offset of character `index` (s.size() when past the end).
std::size_t byte_offset(std::string_view s, std::size_t index);

// Unicode properties.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_alphanumeric(char32_t c);
bool is_uppercase(char32_t c);
inline bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// White_Space removed from both ends.
std::string_view trim(std::string_view s);
bool is_blank(std::string_view s);

// Full Unicode case mapping of the whole text (not per character).
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// Number text: an optional sign, then digits with at most one point and an
// optional exponent, or inf / infinity / nan in any case; nothing else.
// Correctly rounded to the target precision.
std::optional<double> parse_double(std::string_view s);
std::optional<float> parse_float(std::string_view s);

}  // namespace corvane::text
