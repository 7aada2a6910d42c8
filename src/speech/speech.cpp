#include "speech/speech.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

// The samples of silence for `gap` seconds at `rate`, halves rounded away
// from zero. A gap that is negative or NaN gives none; so does one that is
// infinite or would take the sound past what a WAV image can hold, rather
// than failing or allocating without bound.
std::size_t silence_samples(double gap, std::uint32_t rate, std::size_t already) {
  const double count = std::round(gap * static_cast<double>(rate));
  if (!(count > 0.0)) return 0;
  const double room =
      static_cast<double>(audio::MAX_SAMPLES - std::min(already, audio::MAX_SAMPLES));
  if (!(count <= room)) return 0;
  return static_cast<std::size_t>(count);
}

}  // namespace

void Said::append(Said piece, double gap) {
  if (sound.rate == 0) sound.rate = piece.sound.rate;
  std::vector<float>& samples = sound.samples;
  const std::size_t silence = silence_samples(gap, sound.rate, samples.size());
  if (silence > 0) samples.resize(samples.size() + silence, 0.0f);
  // Nothing before the piece puts it at 0 even when no rate is known yet.
  const double offset =
      samples.empty() ? 0.0 : static_cast<double>(samples.size()) / static_cast<double>(sound.rate);

  if (samples.empty()) {
    samples = std::move(piece.sound.samples);
  } else {
    samples.insert(samples.end(), piece.sound.samples.begin(), piece.sound.samples.end());
  }
  words.reserve(words.size() + piece.words.size());
  for (WordTiming& word : piece.words) {
    word.start += offset;
    word.end += offset;
    words.push_back(std::move(word));
  }
  phonemes.reserve(phonemes.size() + piece.phonemes.size());
  for (PhonemeTiming& phoneme : piece.phonemes) {
    phoneme.start += offset;
    phoneme.end += offset;
    phonemes.push_back(std::move(phoneme));
  }
}

}  // namespace corvane
