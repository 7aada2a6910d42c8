// A rendered piece of speech as the reply object of a speaking request.
#pragma once

#include <optional>
#include <string>

#include "platform/json.h"
#include "platform/result.h"
#include "speech/speech.h"

namespace corvane::app {

// "duration", "words", "phonemes", and "wav" (base64) or, with a path, the
// WAV written there and "file".
Result<json::Object> sound_json(const Said& said, const std::optional<std::string>& path);

}  // namespace corvane::app
