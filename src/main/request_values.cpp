/*
 * Turns loosely typed request members into the voice mix, pronunciations, speed and pitch that
 * rendering uses. The readers share no state and report no errors: a value that cannot be used is
 * skipped or gets a default. A voice text is split at each plus sign and its parts are parsed one
 * by one, while an object is taken member by member.
 */
#include "main/request_values.h"

#include <algorithm>

#include "platform/text.h"

namespace corvane::app {

VoiceMix voice_mix(const json::Value* value) {
  if (value != nullptr && value->is_string()) return voice_mix_from_str(value->as_string());
  if (value != nullptr && value->is_object()) return voice_mix_from_object(value->as_object());
  return VoiceMix{VoiceWeight{std::string(DEFAULT_VOICE), 1.0f}};
}

VoiceMix voice_mix_from_str(std::string_view text) {
  VoiceMix mix;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    // Without a further plus sign the count is npos, which takes the rest of the text. "a*2+b"
    // gives "a*2" and then "b".
    const std::string_view part =
        text.substr(start, plus == std::string_view::npos ? plus : plus - start);
    if (std::optional<VoiceWeight> item = parse_voice_part(part)) mix.push_back(std::move(*item));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // The mix may be empty: an empty text yields no part, and DEFAULT_VOICE is not put in its place
  // here.
  return mix;
}

std::optional<VoiceWeight> parse_voice_part(std::string_view part) {
  const std::size_t star = part.find('*');
  // Without a star the position is npos, so the whole part is the name.
  const std::string_view name = text::trim(part.substr(0, star));
  if (name.empty()) return std::nullopt;
  float weight = 1.0f;
  if (star != std::string_view::npos) {
    // A weight that does not read leaves the voice at full weight.
    weight = text::parse_float(text::trim(part.substr(star + 1))).value_or(1.0f);
  }
  return VoiceWeight{std::string(name), weight};
}

VoiceMix voice_mix_from_object(const json::Object& object) {
  VoiceMix mix;
  mix.reserve(object.size());
  for (const auto& [name, value] : object) {
    // Integers go through double precision first, as the text form would.
    const float weight = value.is_number() ? static_cast<float>(value.number()) : 0.0f;
    // A weight that is not a number keeps its voice in the mix at 0, unlike the text form, which
    // falls back to 1.
    mix.push_back(VoiceWeight{name, weight});
  }
  return mix;
}

frontend::PronunciationMap user_dict(const json::Value* value) {
  frontend::PronunciationMap dict;
  if (value == nullptr || !value->is_object()) return dict;
  for (const auto& [word, phonemes] : value->as_object()) {
    if (phonemes.is_string()) dict.emplace(word, phonemes.as_string());
  }
  return dict;
}

namespace {

double number_or_one(const json::Value& request, std::string_view key) {
  const json::Value* member = request.find(key);
  if (member == nullptr || !member->is_number()) return 1.0;
  return member->number();
}

}  // namespace

SpeedAndPitch speed_and_pitch(const json::Value& request) {
  // Clamped in double precision before narrowing, so a clamped pitch is the
  // float nearest to 0.7 rather than a rounded neighbour of it.
  const double speed = std::clamp(number_or_one(request, "speed"), MIN_SPEED, MAX_SPEED);
  // A pitch of 3 becomes 1.4; a missing one stays at 1.
  const double pitch = std::clamp(number_or_one(request, "pitch"), MIN_PITCH, MAX_PITCH);
  return SpeedAndPitch{static_cast<float>(speed), static_cast<float>(pitch)};
}

}  // namespace corvane::app
