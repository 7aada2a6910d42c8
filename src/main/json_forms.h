// The JSON forms of the records that reach replies, and the reading of a
// chunk back from the "chunk" of a "render" request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "frontend/records.h"
#include "platform/json.h"
#include "platform/result.h"
#include "speech/speech.h"

namespace corvane::app {

json::Value to_json(const frontend::Chunk& chunk);
json::Value to_json(const frontend::WordSpan& span);
json::Value to_json(const VoiceInfo& info);
json::Value guessed_json(std::string_view word, std::string_view phonemes);
json::Value words_json(const std::vector<WordTiming>& timings);
json::Value phonemes_json(const std::vector<PhonemeTiming>& timings);

// A time or duration in seconds, rounded to milliseconds with halves away
// from zero; null when the result is not finite.
json::Value time_json(double seconds);

// The failure carries the reader's error text, e.g.
// "invalid type: null, expected struct Chunk"; the caller words the message.
Result<frontend::Chunk> chunk_from_json(const json::Value& value);
Result<frontend::WordSpan> span_from_json(const json::Value& value);

// How an error text describes the value it found: "null", "integer `3`",
// "string \"a\"", "map" ...
std::string describe(const json::Value& value);

}  // namespace corvane::app
