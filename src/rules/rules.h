// Letter-to-sound rules: the pronunciation of a word that no dictionary
// knows, with one primary stress placed on it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::rules {

// One row of the letter-to-sound table: `letters` are consumed when the
// letters before them satisfy `left` and the letters after them `right`.
//
// Context symbols: ' ' a word edge (on the left also an apostrophe), '#' a
// run of one or more vowel letters, ':' a run of zero or more consonant
// letters, '^' one consonant, '.' one of b d g j l m n r v w z, '+' one of
// e i y, '&' a sibilant letter (left only), '@' a letter after which u
// sounds as u rather than ju (left only), '%' a suffix ending the word
// (right only); any other character stands for itself.
struct Rule {
  std::string_view left;
  std::string_view letters;
  std::string_view right;
  std::string_view phonemes;
};

// In priority order, grouped by the first letter from a to z; each group
// ends with a row that takes its letter alone, so every letter finds a row.
extern const std::array<Rule, 328> RULES;

// The vowels of the phoneme alphabet.
inline constexpr std::string_view VOWELS = "AIOQWYaeiouæɑɒɔəɛɜɪʊʌᵊᵻɐ";

bool is_vowel(char32_t phoneme);

// The word's phonemes by the rules, stressed. Only the letters a-z (after
// lowercasing) and the apostrophe take part.
std::string guess(std::string_view word);

// The phonemes with a primary stress before their main vowel, unless they
// already carry one or hold no vowel.
std::string stress(std::string_view phonemes);

// The ASCII letters a-z and apostrophes of the text, in order.
std::string letters_only(std::string_view text);

// Character positions (not bytes) of the vowels in the phonemes.
std::vector<std::size_t> vowel_positions(std::string_view phonemes);

}  // namespace corvane::rules
