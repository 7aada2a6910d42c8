// Goals: audio::speed_up at least 100 million input samples a second on one
// core; Sound::wav followed by audio::base64 at least 500 MB of WAV a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "audio/audio.h"

namespace corvane {
namespace {

// A second of a speech-like signal at the engine's rate, repeated.
std::vector<float> tone(std::size_t n) {
  std::vector<float> samples(n);
  for (std::size_t i = 0; i < n; ++i) {
    samples[i] = 0.6f * std::sin(0.0723f * static_cast<float>(i)) +
                 0.3f * std::sin(0.31f * static_cast<float>(i));
  }
  return samples;
}

void BM_SpeedUp(benchmark::State& state) {
  const std::vector<float> samples = tone(24000 * 30);
  const float factor = static_cast<float>(state.range(0)) / 100.0f;
  for (auto _ : state) benchmark::DoNotOptimize(audio::speed_up(samples, factor));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
// The pitch factors the backend passes: its bounds and two within.
BENCHMARK(BM_SpeedUp)->Arg(50)->Arg(80)->Arg(125)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_WavBase64(benchmark::State& state) {
  const Sound sound{tone(24000 * 30), 24000};
  std::size_t wav_bytes = 0;
  for (auto _ : state) {
    const std::string wav = sound.wav();
    wav_bytes = wav.size();
    benchmark::DoNotOptimize(audio::base64(wav));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wav_bytes));
}
BENCHMARK(BM_WavBase64)->Unit(benchmark::kMillisecond);

// The two halves of the above, to see which one is slow.
void BM_Wav(benchmark::State& state) {
  const Sound sound{tone(24000 * 30), 24000};
  for (auto _ : state) benchmark::DoNotOptimize(sound.wav());
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (44 + 2 * sound.samples.size())));
}
BENCHMARK(BM_Wav)->Unit(benchmark::kMillisecond);

void BM_Base64(benchmark::State& state) {
  const std::string wav = Sound{tone(24000 * 30), 24000}.wav();
  for (auto _ : state) benchmark::DoNotOptimize(audio::base64(wav));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wav.size()));
}
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
