// One chunk into timed speech: the synthesis with phoneme (viseme) and word
// timings for lip-sync.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "backend/backend.h"
#include "frontend/records.h"
#include "platform/result.h"
#include "speech/speech.h"

namespace corvane::app {

using Timings = std::vector<std::pair<double, double>>;

Result<Said> render_chunk(VoiceBackend& backend, const frontend::Chunk& chunk, const VoiceMix& mix,
                          float speed, float pitch);

std::vector<PhonemeTiming> phoneme_timings(std::u32string_view phonemes, const Timings& timings);
bool is_timed_phoneme(char32_t c, std::pair<double, double> timing);
const char* viseme(char32_t c);
std::vector<WordTiming> word_timings(const std::vector<frontend::WordSpan>& spans,
                                     const Timings& timings);

}  // namespace corvane::app
