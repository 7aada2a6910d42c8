// The request values that never fail to read: the voice mix, the caller's
// pronunciations, speed and pitch. A value of an unexpected kind gives the
// reading's default.
#pragma once

#include <optional>
#include <string_view>

#include "backend/backend.h"
#include "frontend/prepare.h"
#include "platform/json.h"

namespace corvane::app {

inline constexpr std::string_view DEFAULT_VOICE = "af_heart";

// From a voice text ("af_heart*0.7+bf_emma*0.3") or an object of weights;
// anything else, absent (nullptr) included, gives DEFAULT_VOICE alone.
VoiceMix voice_mix(const json::Value* value);
VoiceMix voice_mix_from_str(std::string_view text);
// One "name*weight" part; nothing when the name is blank.
std::optional<VoiceWeight> parse_voice_part(std::string_view part);
VoiceMix voice_mix_from_object(const json::Object& object);

// The text members of a "dict" object, unchanged; anything else gives none.
frontend::PronunciationMap user_dict(const json::Value* value);

struct SpeedAndPitch {
  float speed = 1.0f;
  float pitch = 1.0f;
};

inline constexpr double MIN_SPEED = 0.5;
inline constexpr double MAX_SPEED = 2.0;
inline constexpr double MIN_PITCH = 0.7;
inline constexpr double MAX_PITCH = 1.4;

// The request's "speed" and "pitch", clamped to their ranges.
SpeedAndPitch speed_and_pitch(const json::Value& request);

}  // namespace corvane::app
