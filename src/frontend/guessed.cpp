/*
 * Lists each distinct guessed word once, by first appearance across the chunks, with the phonemes
 * its span covers there; a span that ends before it starts is treated as empty.
 */
#include <string_view>
#include <unordered_set>

#include "frontend/records.h"
#include "platform/text.h"

namespace corvane::frontend {

GuessedList guessed(const std::vector<Chunk>& chunks) {
  GuessedList list;
  std::unordered_set<std::string_view> seen;
  for (const Chunk& chunk : chunks) {
    for (const WordSpan& span : chunk.words) {
      if (!span.guessed || !seen.insert(span.text).second) continue;
      const std::uint64_t to = span.to < span.from ? span.from : span.to;
      list.emplace_back(span.text, std::string(text::char_substr(chunk.phonemes, span.from, to)));
    }
  }
  return list;
}

}  // namespace corvane::frontend
