// The speaking requests: "say" (whole or streamed), "render" and "phonemize".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "accent/accent.h"
#include "backend/backend.h"
#include "frontend/prepare.h"
#include "frontend/records.h"
#include "main/request_values.h"
#include "main/service.h"
#include "platform/result.h"

namespace corvane::app {

// The most phoneme characters one chunk may take.
inline constexpr std::uint64_t MAX_PHONEMES = 510;

// Whether the engine's model vocabulary holds the character.
bool in_vocabulary(const Engine& engine, char32_t c);

// British dictionaries for a voice mix without an accent whose heaviest
// voice is British (installed with lang "en-gb", or else named "b...").
bool wants_british(const VoiceMix& mix, const std::vector<VoiceInfo>& voices, Accent accent);

// Chooses and loads (once) the variety's dictionaries, then runs the frontend.
Result<std::vector<frontend::Chunk>> prepare_text(Engine& engine, std::string_view text,
                                                  const VoiceMix& mix,
                                                  const frontend::PronunciationMap& dict,
                                                  Accent accent);

// The chunks of a streamed "say", each rendered and handed to the sink as a
// part line before the next one is synthesized.
Reply stream_parts(VoiceBackend& backend, const std::vector<frontend::Chunk>& chunks,
                   const VoiceMix& mix, SpeedAndPitch sp, const json::Value& id,
                   json::Value guessed, const ReplySink& sink);

Reply say(Service& service, const RequestValues& values, const ReplySink& sink);
Reply render(Service& service, const RequestValues& values, const ReplySink& sink);
Reply phonemize(Service& service, const RequestValues& values, const ReplySink& sink);

}  // namespace corvane::app
