// Pronouncing one sentence buffer and cutting it into chunks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/prepare.h"
#include "frontend/records.h"

namespace corvane::frontend {

std::vector<Chunk> phonemise(const std::vector<Piece>& pieces, const Lexicon& lexicon,
                             const PronunciationMap& dict, Accent accent,
                             std::uint64_t max_phonemes, const Keep& keep);

}  // namespace corvane::frontend
