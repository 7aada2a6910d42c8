// Pronouncing one sentence buffer and cutting it into chunks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/prepare.h"
#include "frontend/records.h"

namespace corvane::frontend {

// Words that put a sentence in the past, so that a pronoun's verb is read in
// the past tense.
inline constexpr std::array<std::string_view, 9> TENSE_WORDS = {
    "ago", "was", "had", "did", "last", "were", "once", "earlier", "yesterday"};
// A word after one of these is read as a noun.
inline constexpr std::array<std::string_view, 21> DETERMINER_WORDS = {
    "a",    "an",   "my",    "the",   "his",   "her", "its",   "our",  "any",     "your", "this",
    "that", "some", "their", "these", "those", "no",  "every", "each", "another", "one's"};
// ... as a past participle.
inline constexpr std::array<std::string_view, 24> AUXILIARY_WORDS = {
    "have", "has",   "had",   "having", "is",   "are",    "was",   "were",
    "been", "be",    "being", "am",     "i've", "you've", "we've", "they've",
    "i'd",  "you'd", "he'd",  "she'd",  "we'd", "they'd", "get",   "got"};
// ... as a verb in its plain form.
inline constexpr std::array<std::string_view, 30> MODAL_WORDS = {
    "to",    "will",  "would",  "can",      "could",     "shall",    "should",  "must",
    "might", "may",   "do",     "does",     "did",       "don't",    "doesn't", "didn't",
    "won't", "can't", "cannot", "couldn't", "shouldn't", "wouldn't", "let's",   "please",
    "not",   "never", "i'll",   "you'll",   "we'll",     "they'll"};
// ... as a verb in the past tense.
inline constexpr std::array<std::string_view, 3> THIRD_PERSON_PRONOUNS = {"he", "she", "it"};
// ... as a verb in the sentence's tense.
inline constexpr std::array<std::string_view, 5> OTHER_PRONOUNS = {"i", "you", "we", "they", "who"};

struct LetterName {
  char letter;
  std::string_view american;
  std::string_view british;
};

inline constexpr std::array<LetterName, 26> LETTER_NAMES = {{
    {'a', "ˈA", "ˈA"},
    {'b', "bˈi", "bˈi"},
    {'c', "sˈi", "sˈi"},
    {'d', "dˈi", "dˈi"},
    {'e', "ˈi", "ˈi"},
    {'f', "ˈɛf", "ˈɛf"},
    {'g', "ʤˈi", "ʤˈi"},
    {'h', "ˈAʧ", "ˈAʧ"},
    {'i', "ˈI", "ˈI"},
    {'j', "ʤˈA", "ʤˈA"},
    {'k', "kˈA", "kˈA"},
    {'l', "ˈɛl", "ˈɛl"},
    {'m', "ˈɛm", "ˈɛm"},
    {'n', "ˈɛn", "ˈɛn"},
    {'o', "ˈO", "ˈQ"},
    {'p', "pˈi", "pˈi"},
    {'q', "kjˈu", "kjˈu"},
    {'r', "ˈɑɹ", "ˈɑː"},
    {'s', "ˈɛs", "ˈɛs"},
    {'t', "tˈi", "tˈi"},
    {'u', "jˈu", "jˈu"},
    {'v', "vˈi", "vˈi"},
    {'w', "dˈʌbᵊlju", "dˈʌbᵊlju"},
    {'x', "ˈɛks", "ˈɛks"},
    {'y', "wˈI", "wˈI"},
    {'z', "zˈi", "zˈɛd"},
}};

// Pronounces every word of one sentence buffer and cuts the result into
// chunks; never fails and changes none of its inputs.
std::vector<Chunk> phonemise(const std::vector<Piece>& pieces, const Lexicon& lexicon,
                             const PronunciationMap& dict, Accent accent,
                             std::uint64_t max_phonemes, const Keep& keep);

// The lowercased text of every word piece, in order.
std::vector<std::string> lowercase_words(const std::vector<Piece>& pieces);

// The part of speech to look a word up as, from its neighbours (all lowercased).
Role choose_role(std::string_view word, std::string_view previous, std::string_view before_previous,
                 std::string_view next, Role tense_default);

// The names of the word's ASCII letters, in order; other characters are skipped.
std::vector<std::string_view> letter_name(std::string_view word, bool british);

// The names run together, all but the last with their primary stress made
// secondary.
std::string join_spelled(const std::vector<std::string_view>& names);

std::string replace_byte(std::string_view text, char from, char to);

}  // namespace corvane::frontend
