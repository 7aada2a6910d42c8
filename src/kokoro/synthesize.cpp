/*
 * Turns phonemes into sound and per-character times. The characters become token ids, the weighted
 * voices are blended into one style vector, the model runs on both, and its waveform is resampled
 * for pitch. The model's durations are then stretched over the resampled length, so the timing
 * step has to come after the resampling. Voice packs are read on demand into the State's cache
 * with no locking here, so calls on one Kokoro must take turns.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "audio/audio.h"
#include "kokoro/kokoro.h"
#include "kokoro/ort.h"
#include "kokoro/state.h"
#include "platform/files.h"
#include "platform/text.h"

namespace corvane {

namespace {

// The model's durations count in these seconds.
constexpr double DURATION_UNIT = 0.025;

// A weight or duration below 0, or NaN, counts as 0.
float non_negative(float x) { return x > 0.0f ? x : 0.0f; }

// Only ASCII letters, digits and the underscore pass, which keeps out dots and path separators.
bool is_voice_name(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The floats of a voice pack, read once and then kept.
Result<const std::vector<float>*> voice_pack(Kokoro::State& state, const std::string& name) {
  // A hit needs no name check, since only names that passed it are ever stored.
  if (const auto found = state.cache.find(name); found != state.cache.end()) {
    return &found->second;
  }
  // Checked before the name is used in a path, so no name reaches outside
  // the voices folder.
  if (!is_voice_name(name)) return fail("There is no voice called " + name + ".");
  Result<std::string> bytes = files::read_bytes(files::join(state.voices_dir, name + ".bin"));
  if (!bytes) return fail("There is no voice called " + name + ".");
  std::vector<float> floats = kokoro::floats_from_bytes(*bytes);
  // At least one full row is promised to mixed_style, whose rows - 1 would wrap around on a pack
  // without any.
  if (floats.size() < kokoro::STYLE_SIZE) {
    return fail("The voice " + name + " is damaged: add the voice again on the set-up page.");
  }
  // The pointer stays good while the cache grows, because an unordered_map's elements don't move
  // on rehashing.
  return &state.cache.emplace(name, std::move(floats)).first->second;
}

// The style vector of the mix for an input of n tokens.
Result<std::array<float, kokoro::STYLE_SIZE>> mixed_style(Kokoro::State& state, const VoiceMix& mix,
                                                          std::size_t n) {
  const auto no_weight = [] { return fail("Give the voice mix a weight above zero."); };
  if (mix.empty()) return no_weight();
  float total = 0.0f;
  for (const VoiceWeight& item : mix) total += non_negative(item.weight);
  if (!(total > 0.0f)) return no_weight();
  // An infinite total would make every share NaN and the speech silent.
  if (std::isinf(total)) return fail("Give every voice in the mix a finite weight.");

  std::array<float, kokoro::STYLE_SIZE> style{};
  for (const VoiceWeight& item : mix) {
    // The shares add up to about 1: weights 3, 1 and -2 become 0.75, 0.25 and 0.
    const float w = non_negative(item.weight) / total;
    if (w == 0.0f) continue;  // an unused voice is never looked up
    Result<const std::vector<float>*> pack = voice_pack(state, item.name);
    if (!pack) return pack.failure();
    const std::vector<float>& floats = **pack;
    const std::size_t rows = floats.size() / kokoro::STYLE_SIZE;
    // A pack holds one row per token count, and longer inputs use the last row. With 1024 floats
    // there are 4 rows: n = 2 starts at float 512, n = 9 at float 768.
    const float* row = floats.data() + kokoro::STYLE_SIZE * std::min(n, rows - 1);
    for (std::size_t i = 0; i < kokoro::STYLE_SIZE; ++i) style[i] = style[i] + row[i] * w;
  }
  return style;
}

// NaN fails both comparisons and comes back unchanged.
float clamped(float x, float low, float high) {
  if (x < low) return low;
  if (x > high) return high;
  return x;
}

}  // namespace

Result<Synthesis> Kokoro::synthesize(std::string_view phonemes, const VoiceMix& mix, float speed,
                                     float pitch) {
  State& state = *state_;
  const std::vector<std::int64_t> ids = kokoro::phoneme_ids(phonemes, state.vocab);
  const std::size_t n = ids.size();
  // No known character means an empty success, returned before the mix is even looked at.
  if (n == 0) return Synthesis{{}, kokoro::SAMPLE_RATE, {}};

  Result<std::array<float, kokoro::STYLE_SIZE>> style = mixed_style(state, mix, n);
  if (!style) return style.failure();

  const float p = clamped(pitch, 0.5f, 2.0f);
  // The model speaks at speed / p; resampling by p then raises the pitch and
  // brings the tempo back to the speed asked for.
  float model_speed = clamped(speed / p, 0.25f, 4.0f);

  const auto model_failed = [](const std::string& reason) {
    return fail("The voice model failed: " + reason);
  };
  // The ids sit between two zeros, the pads: three tokens fill places 1 to 3 of five. Token k
  // therefore owns duration k later on.
  std::vector<std::int64_t> input_ids(n + 2, 0);
  std::copy(ids.begin(), ids.end(), input_ids.begin() + 1);
  const std::array<std::int64_t, 2> ids_shape = {1, static_cast<std::int64_t>(n + 2)};
  const std::array<std::int64_t, 2> style_shape = {1,
                                                   static_cast<std::int64_t>(kokoro::STYLE_SIZE)};
  const std::array<std::int64_t, 1> speed_shape = {1};

  const OrtMemoryInfo& memory = *state.memory;
  // The tensors point into input_ids, style and model_speed, which are declared earlier and so
  // outlive them; none of the three may be resized or moved before the run.
  std::array<ort::Owned<OrtValue>, 3> inputs;
  {
    // All three are made before the first check; on a failure the array releases those that
    // succeeded.
    Result<ort::Owned<OrtValue>> made[] = {
        ort::tensor(memory, input_ids.data(), input_ids.size() * sizeof(std::int64_t), ids_shape,
                    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64),
        ort::tensor(memory, style->data(), style->size() * sizeof(float), style_shape,
                    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT),
        ort::tensor(memory, &model_speed, sizeof model_speed, speed_shape,
                    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT),
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (!made[i]) return model_failed(made[i].error());
      inputs[i] = std::move(*made[i]);
    }
  }

  static constexpr const char* INPUT_NAMES[] = {"input_ids", "style", "speed"};
  static constexpr const char* OUTPUT_NAMES[] = {"waveform", "durations"};
  const OrtValue* input_values[] = {inputs[0].get(), inputs[1].get(), inputs[2].get()};
  // Null entries ask the runtime to allocate the outputs itself.
  OrtValue* output_values[] = {nullptr, nullptr};
  std::string reason;
  const bool ran = ort::succeeded(ort::api()->Run(state.session.session.get(), nullptr, INPUT_NAMES,
                                                  input_values, 3, OUTPUT_NAMES, 2, output_values),
                                  reason);
  // Owned before the result is checked, so an output is released on each path out. The spans below
  // read these tensors in place and need them alive.
  const ort::Owned<OrtValue> waveform_value(output_values[0]);
  const ort::Owned<OrtValue> durations_value(output_values[1]);
  if (!ran) return model_failed(reason);

  Result<std::span<const float>> waveform = ort::float_data(waveform_value.get(), "waveform");
  if (!waveform) return model_failed(waveform.error());
  Result<std::span<const float>> durations = ort::float_data(durations_value.get(), "durations");
  if (!durations) return model_failed(durations.error());

  Synthesis result;
  result.rate = kokoro::SAMPLE_RATE;
  result.samples = audio::speed_up(*waveform, p);
  const kokoro::TokenTimings tokens = kokoro::token_timings(*durations, n, result.samples.size());
  result.timings = kokoro::character_timings(phonemes, state.vocab, tokens);
  return result;
}

namespace kokoro {

// Durations {2, 4, 4, 2} with n = 2 and 14400 samples: the model counts 12 units or 0.3 s, the
// audio lasts 0.6 s, so the scale is 2. The leading pad takes 0.1 s, the pairs are (0.1, 0.2) and
// (0.3, 0.2), and the end is 0.5, before the closing pad.
TokenTimings token_timings(std::span<const float> durations, std::size_t n,
                           std::size_t sample_count) {
  TokenTimings timings;
  const std::size_t m = durations.size();
  if (m == 0) return timings;
  double total = 0.0;
  for (float d : durations) total += static_cast<double>(non_negative(d));
  const double seconds = static_cast<double>(sample_count) / static_cast<double>(SAMPLE_RATE);
  // When all durations count as 0 the scale is 0 too, which avoids a division by zero and puts
  // each pair at (0, 0).
  const double scale = total > 0.0 ? seconds / (total * DURATION_UNIT) : 0.0;
  double start = scale * (static_cast<double>(non_negative(durations[0])) * DURATION_UNIT);
  // Entry 0 is the leading pad, hence m - 1; a short list of durations gives fewer pairs than
  // tokens.
  const std::size_t timed = std::min(n, m - 1);
  timings.pairs.reserve(timed);
  for (std::size_t k = 1; k <= timed; ++k) {
    const double duration =
        scale * (static_cast<double>(non_negative(durations[k])) * DURATION_UNIT);
    timings.pairs.emplace_back(start, duration);
    start = start + duration;
  }
  timings.end = start;
  return timings;
}

// Must walk the text with the same vocabulary as phoneme_ids, or the pairs drift off their
// characters. With pairs (0.1, 0.2) and (0.3, 0.2), a known, an unknown and a known character get
// (0.1, 0.2), (0.3, 0) and (0.3, 0.2).
std::vector<std::pair<double, double>> character_timings(std::string_view phonemes,
                                                         const Vocab& vocab,
                                                         const TokenTimings& tokens) {
  std::vector<std::pair<double, double>> timings;
  timings.reserve(phonemes.size());
  std::pair<double, double> prev = {0.0, 0.0};
  std::size_t next = 0;
  for (std::size_t pos = 0; pos < phonemes.size();) {
    if (vocab.contains(text::next_char(phonemes, pos))) {
      // Once the pairs run out, further known characters sit at the end with no length.
      prev = next < tokens.pairs.size() ? tokens.pairs[next++] : std::pair{tokens.end, 0.0};
      timings.push_back(prev);
    } else {
      // prev stays as it is, so neighbouring unknown characters share one time; those before the
      // first known character sit at 0.
      timings.emplace_back(prev.first + prev.second, 0.0);
    }
  }
  return timings;
}

}  // namespace kokoro

}  // namespace corvane
