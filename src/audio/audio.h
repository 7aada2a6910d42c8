// WAV encoding, base64 and the pitch resampler.
#pragma once

#include <cstdint>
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
std::string base64(std::string_view bytes);
std::vector<float> speed_up(const std::vector<float>& samples, float factor);
}  // namespace audio

}  // namespace corvane
