// The Kokoro-82M voice model run through ONNX Runtime.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/backend.h"
#include "platform/json.h"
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

  // The session, the vocabulary, the voice list and the cache of voice
  // packs; known only inside this module.
  struct State;

 private:
  explicit Kokoro(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

namespace kokoro {

inline constexpr std::uint32_t SAMPLE_RATE = 24000;
inline constexpr std::size_t STYLE_SIZE = 256;

// The C API version the program is written against (ONNX Runtime 1.31).
inline constexpr std::uint32_t ORT_API_VERSION_NEEDED = 31;

// Phoneme character to token id.
using Vocab = std::unordered_map<char32_t, std::int64_t>;

struct VoiceGrade {
  std::string_view name;
  std::string_view grade;
};
// Searched from the top by exact bytes, by name or by grade.
extern const std::array<VoiceGrade, 28> VOICE_GRADES;

// The vocabulary from the tokenizer's "model" -> "vocab" object.
Vocab vocab_from_tokenizer(const json::Object& vocab);

// The voice a file of the voices folder stands for, or nothing when the
// file name is no voice pack's.
std::optional<VoiceInfo> voice_info_from_file(std::string_view file_name);

// British before American, then by listed grade (unlisted last), then by name.
std::strong_ordering voice_order(const VoiceInfo& a, const VoiceInfo& b);

// The intra-op thread count for a count of online processors (0 when unknown).
int intra_op_threads(unsigned online_processors);

// The token ids of the characters the vocabulary holds, in order.
std::vector<std::int64_t> phoneme_ids(std::string_view phonemes, const Vocab& vocab);

// The little-endian floats of a voice pack; trailing bytes of no whole float
// are ignored.
std::vector<float> floats_from_bytes(std::string_view bytes);

// The per-token (start, duration) pairs in seconds for tokens 1..n of the
// model's durations, stretched over `sample_count` samples, and where the
// last of them ends.
struct TokenTimings {
  std::vector<std::pair<double, double>> pairs;
  double end = 0.0;
};
TokenTimings token_timings(std::span<const float> durations, std::size_t n,
                           std::size_t sample_count);

// One (start, duration) pair per character of the phonemes: characters in
// the vocabulary take the token pairs in turn, the others sit at the end of
// the previous one with no length.
std::vector<std::pair<double, double>> character_timings(std::string_view phonemes,
                                                         const Vocab& vocab,
                                                         const TokenTimings& tokens);

}  // namespace kokoro

}  // namespace corvane
