// Word splitting: markup tokens to the flat list of word, punctuation, pause,
// speed and pitch pieces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/records.h"

namespace corvane::frontend {

// The model's mark for a character split off a word, or nothing when the
// character is dropped.
std::optional<char32_t> normalise_punct(char32_t c);

// Paragraphs, emphasis stars, dash words, split-off punctuation and
// abbreviation dots; each word core goes to normalise_token. Never fails.
std::vector<Piece> split_words(const std::vector<Tok>& toks);

// The core that splitting leaves of one whitespace-separated word: without
// its emphasis stars and the marks split off either end ("p.m" of "p.m.’").
std::string word_core(std::string_view word);

}  // namespace corvane::frontend
