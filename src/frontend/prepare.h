// The entry point of the text frontend: a text with its inline markup to chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "accent/accent.h"
#include "frontend/records.h"
#include "lexicon/lexicon.h"

namespace corvane::frontend {

// Word to phonemes, from the request's "dict"; a value may be wrapped in slashes.
using PronunciationMap = std::unordered_map<std::string, std::string>;
// Whether the model's vocabulary holds a phoneme character.
using Keep = std::function<bool(char32_t)>;

std::vector<Chunk> prepare(std::string_view text, const Lexicon& lexicon,
                           const PronunciationMap& dict, Accent accent, std::uint64_t max_phonemes,
                           const Keep& keep);

}  // namespace corvane::frontend
