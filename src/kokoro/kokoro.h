// The Kokoro-82M voice model run through ONNX Runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "platform/result.h"

namespace corvane {

class Kokoro : public VoiceBackend {
 public:
  // Loads the model, its vocabulary and the voice list from the data folder.
  static Result<std::unique_ptr<Kokoro>> load(const std::string& data_folder);

  ~Kokoro() override;

  // Sorted by kokoro::voice_order.
  const std::vector<VoiceInfo>& voices() const;
  bool in_vocabulary(char32_t c) const;

  Result<Synthesis> synthesize(std::string_view phonemes, const VoiceMix& mix, float speed,
                               float pitch) override;

 private:
  struct State;
  explicit Kokoro(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

namespace kokoro {
inline constexpr std::uint32_t SAMPLE_RATE = 24000;
inline constexpr std::size_t STYLE_SIZE = 256;
}  // namespace kokoro

}  // namespace corvane
