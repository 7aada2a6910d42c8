// WAV encoding, base64 and the pitch resampler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct Sound {
  std::vector<float> samples;
  std::uint32_t rate = 0;

  // The bytes of a 16-bit mono PCM WAV file.
  std::string wav() const;
};

namespace audio {

// The most samples whose WAV image still has meaningful 32-bit size fields
// (the chunk size, data size + 36, must fit). Counts derived from a factor or
// a gap beyond this are refused rather than allocated.
inline constexpr std::size_t MAX_SAMPLES = (UINT32_MAX - 36) / 2;

std::string base64(std::string_view bytes);

// The samples played faster by `factor` (fewer when above 1), by cubic
// Catmull-Rom interpolation.
std::vector<float> speed_up(std::span<const float> samples, float factor);

// The output loop of speed_up: `count` samples, output i interpolated at
// input position i * factor, with neighbours clamped to the input's ends.
std::vector<float> cubic_resample(std::span<const float> samples, float factor, std::size_t count);

}  // namespace audio

}  // namespace corvane
