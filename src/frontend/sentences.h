// From word pieces to chunks: units after numbers, sentence buffers, and the
// pauses, speed and pitch laid on the chunks.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/prepare.h"
#include "frontend/records.h"

namespace corvane::frontend {

// Consumes the hidden number markers and reads the word after a number as a
// unit name or as am/pm.
std::vector<Piece> attach_units(std::vector<Piece> pieces);

// Gathers the pieces into sentence buffers, each pronounced and cut into
// chunks, with the sentence and directive pauses and the current speed and
// pitch.
std::vector<Chunk> group_sentences(const std::vector<Piece>& pieces, const Lexicon& lexicon,
                                   const PronunciationMap& dict, Accent accent,
                                   std::uint64_t max_phonemes, const Keep& keep);

// Pronounces a sentence buffer into `out`, or, when it holds no word, lets
// `pause` raise the last chunk's pause. Empties the buffer.
void flush_sentence(const Lexicon& lexicon, const PronunciationMap& dict, Accent accent,
                    std::uint64_t max_phonemes, const Keep& keep, std::vector<Piece>& buffer,
                    std::vector<Chunk>& out, float pause, float speed, float pitch);

}  // namespace corvane::frontend
