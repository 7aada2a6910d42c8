/*
 * Runs the frontend stages in order, from marked-up text to pronounced chunks.
 */
#include "frontend/prepare.h"

#include "frontend/markup.h"
#include "frontend/sentences.h"
#include "frontend/split.h"

namespace corvane::frontend {

std::vector<Chunk> prepare(std::string_view text, const Lexicon& lexicon,
                           const PronunciationMap& dict, Accent accent, std::uint64_t max_phonemes,
                           const Keep& keep) {
  // attach_units has to follow split_words, since it consumes the number markers and reads the
  // unit words left in that list.
  std::vector<Piece> pieces = attach_units(split_words(scan_markup(text)));
  return group_sentences(pieces, lexicon, dict, accent, max_phonemes, keep);
}

}  // namespace corvane::frontend
