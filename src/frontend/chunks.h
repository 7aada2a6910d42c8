// Cutting a pronounced sentence into chunks under a phoneme budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/records.h"

namespace corvane::frontend {

// One (phonemes, guessed) pair per word piece, in order.
using Pronunciations = std::vector<std::pair<std::string, bool>>;

std::vector<Chunk> cut_chunks(const std::vector<Piece>& pieces,
                              const Pronunciations& pronunciations, std::uint64_t max_phonemes);

// Removes spans[first..] from `spans` and returns them with `shift`
// subtracted from both positions.
std::vector<WordSpan> rebase_spans(std::vector<WordSpan>& spans, std::size_t first,
                                   std::uint64_t shift);

}  // namespace corvane::frontend
