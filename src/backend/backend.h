// The voice-backend interface and the records it shares with its callers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace corvane {

struct VoiceInfo {
  std::string name;
  std::string lang;    // "en-us" or "en-gb"
  std::string gender;  // "male" or "female"
  std::string grade;   // may be empty
};

struct VoiceWeight {
  std::string name;
  float weight = 0.0f;
};
using VoiceMix = std::vector<VoiceWeight>;

struct Synthesis {
  std::vector<float> samples;
  std::uint32_t rate = 24000;
  // (start, duration) in seconds for every character of the phoneme string,
  // or none when no character is in the vocabulary.
  std::vector<std::pair<double, double>> timings;
};

class VoiceBackend {
 public:
  virtual ~VoiceBackend() = default;
  virtual Result<Synthesis> synthesize(std::string_view phonemes, const VoiceMix& mix, float speed,
                                       float pitch) = 0;
};

}  // namespace corvane
