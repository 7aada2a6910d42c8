/*
 * Synthesizes one chunk and lines the backend's timings up with its phonemes and words. A timing
 * is a start and a duration in seconds, and its index is that of a character in the phoneme
 * string; word spans use the same indexes, from inclusive and to exclusive. Both kinds of timing
 * are taken from the one synthesis result, so they share its clock.
 */
#include "main/render.h"

#include <cmath>

#include "platform/text.h"

namespace corvane::app {

namespace {

struct VisemeRow {
  const char* code;
  std::u32string_view phonemes;
};

// Case matters: the capitals are the diphthongs (and Q the British O).
constexpr VisemeRow VISEMES[] = {
    {"PP", U"bmp"},  {"FF", U"fv"},   {"TH", U"ðθ"},     {"DD", U"dtɾ"},  {"kk", U"ghkŋɡ"},
    {"CH", U"ʃʒʤʧ"}, {"SS", U"sz"},   {"nn", U"ln"},     {"RR", U"rɚɜɹ"}, {"aa", U"IWaæɐɑʌ"},
    {"E", U"Aeəɛᵊ"}, {"ih", U"ijɪᵻ"}, {"oh", U"OQYoɒɔ"}, {"ou", U"uwʊ"},
};

constexpr char32_t PRIMARY_STRESS = U'\u02C8';
constexpr char32_t SECONDARY_STRESS = U'\u02CC';

}  // namespace

const char* viseme(char32_t c) {
  // The first row holding the character wins. Anything in no row, such as punctuation, gets the
  // silent mouth shape.
  for (const VisemeRow& row : VISEMES) {
    if (row.phonemes.find(c) != std::u32string_view::npos) return row.code;
  }
  return "sil";
}

bool is_timed_phoneme(char32_t c, std::pair<double, double> timing) {
  if (text::is_white_space(c)) return false;
  if (c == PRIMARY_STRESS || c == SECONDARY_STRESS) return false;
  return timing.second > 0.0;  // false for zero, negative and NaN
}

std::vector<PhonemeTiming> phoneme_timings(std::u32string_view phonemes, const Timings& timings) {
  std::vector<PhonemeTiming> out;
  // The two lists may differ in length; characters without a timing, and timings without a
  // character, are dropped.
  const std::size_t n = std::min(phonemes.size(), timings.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_timed_phoneme(phonemes[i], timings[i])) continue;
    out.push_back(PhonemeTiming{text::encode(phonemes[i]), viseme(phonemes[i]), timings[i].first,
                                timings[i].first + timings[i].second});
  }
  return out;
}

std::vector<WordTiming> word_timings(const std::vector<frontend::WordSpan>& spans,
                                     const Timings& timings) {
  std::vector<WordTiming> out;
  for (const frontend::WordSpan& span : spans) {
    // Skips spans that are reversed, empty or run past the timings, which keeps every index below
    // in range.
    if (span.to < span.from || span.to > timings.size() || span.from == span.to) continue;
    // The word starts at its first character that lasts. With (0.0, 0.0), (0.1, 0.2) and (0.3,
    // 0.1) the start is 0.1 and the end 0.4. If none lasts, the first character's start stands.
    double start = timings[span.from].first;
    for (std::uint64_t i = span.from; i < span.to; ++i) {
      if (timings[i].second > 0.0) {
        start = timings[i].first;
        break;
      }
    }
    double end = start;
    for (std::uint64_t i = span.from; i < span.to; ++i) {
      // fmax ignores a NaN on either side.
      end = std::fmax(end, timings[i].first + timings[i].second);
    }
    out.push_back(WordTiming{span.text, start, end});
  }
  return out;
}

Result<Said> render_chunk(VoiceBackend& backend, const frontend::Chunk& chunk, const VoiceMix& mix,
                          float speed, float pitch) {
  // The chunk's own speed and pitch scale the caller's: 1.5 with a chunk speed of 0.5 gives 0.75.
  const float chunk_speed = speed * chunk.speed;
  const float chunk_pitch = pitch * chunk.pitch;
  Result<Synthesis> synthesis = backend.synthesize(chunk.phonemes, mix, chunk_speed, chunk_pitch);
  if (!synthesis) return synthesis.failure();
  Said said;
  // Decoded first because timings count characters, not UTF-8 bytes.
  said.phonemes = phoneme_timings(text::decode(chunk.phonemes), synthesis->timings);
  said.words = word_timings(chunk.words, synthesis->timings);
  said.sound = Sound{std::move(synthesis->samples), synthesis->rate};
  return said;
}

}  // namespace corvane::app
