/*
 * Turns a request's text into sound or into phonemes. say and phonemize share prepare_text, which
 * picks a dictionary set from the voices and the accent, loads it into the Engine at first need
 * and has the frontend cut the text into chunks; render takes one ready chunk from the request
 * instead. Sound is made by render_chunk a chunk at a time, and say either joins the results or
 * hands each one to the sink. The Engine belongs to the Service, so dictionaries loaded for one
 * request serve later ones. A failure at any step ends the request and becomes its reply.
 */
#include "main/speaking.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "frontend/prepare.h"
#include "kokoro/kokoro.h"
#include "main/json_forms.h"
#include "main/render.h"
#include "main/replies.h"
#include "main/request_values.h"
#include "speech/speech.h"

namespace corvane::app {

namespace {

// IEEE 754 totalOrder as a signed integer key: -NaN < -inf < ... < -0 < +0 <
// ... < +inf < +NaN.
std::int32_t total_order_key(float f) {
  std::int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  // The bits of negative floats grow with magnitude, so flipping all but the sign bit reverses
  // their order: -0.0 (0x80000000) becomes -1, just under +0.0 at 0, and -1.0 (0xbf800000) becomes
  // 0xc07fffff, far lower.
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7fffffff) : bits;
}

// The view points into `mix` unless that is empty, so the mix must outlive it. Comparing by total
// order gives a definite winner even among NaN weights; a positive NaN outranks every number.
std::string_view heaviest_voice(const VoiceMix& mix) {
  if (mix.empty()) return DEFAULT_VOICE;
  const VoiceWeight* best = &mix.front();
  for (const VoiceWeight& item : mix) {
    // The last of equal weights wins.
    if (total_order_key(item.weight) >= total_order_key(best->weight)) best = &item;
  }
  return best->name;
}

// An "out" that is not a string counts as absent rather than as an error.
std::optional<std::string> out_path(const json::Value& request) {
  const json::Value* out = request.find("out");
  if (out == nullptr || !out->is_string()) return std::nullopt;
  return out->as_string();
}

json::Value guessed_array(const std::vector<frontend::Chunk>& chunks) {
  json::Array out;
  for (const auto& [word, phonemes] : frontend::guessed(chunks)) {
    out.push_back(guessed_json(word, phonemes));
  }
  return out;
}

// A request without an id yields null, so part lines carry an "id" member either way.
json::Value request_id(const json::Value& request) {
  const json::Value* id = request.find("id");
  return id == nullptr ? json::Value() : *id;
}

Reply say_whole(Engine& engine, const RequestValues& values, SpeedAndPitch sp,
                const std::vector<frontend::Chunk>& chunks, json::Value guessed,
                const ReplySink& sink) {
  const std::optional<std::string> path = out_path(values.request);
  Said total;
  double gap = 0.0;
  for (const frontend::Chunk& chunk : chunks) {
    // Without a file the reply line is the only product: once nobody can
    // read it, the rest of the text is not worth rendering.
    if (!path && sink.reader_gone()) return fail(std::string(READER_GONE_MESSAGE));
    Result<Said> said = render_chunk(*engine.kokoro, chunk, values.voice, sp.speed, sp.pitch);
    if (!said) return said.failure();
    total.append(std::move(*said), gap);
    // A chunk's pause becomes the gap before the next one: two chunks with pauses 0.3 and 0.5 are
    // appended with gaps 0.0 and 0.3, and the last pause goes unused.
    gap = static_cast<double>(chunk.pause);
  }
  // An empty chunk list appends nothing, so the rate may still be 0 here; the reply then describes
  // an empty sound at the model's rate.
  if (total.sound.rate == 0) total.sound.rate = kokoro::SAMPLE_RATE;
  Result<json::Object> reply = sound_json(total, path);
  if (!reply) return reply.failure();
  reply->set("guessed", std::move(guessed));
  return reply;
}

}  // namespace

// A failure midway does not recall the parts already delivered; it is returned as the final reply
// after them. "out" is not consulted here, so the sound always travels in the part lines.
Reply stream_parts(VoiceBackend& backend, const std::vector<frontend::Chunk>& chunks,
                   const VoiceMix& mix, SpeedAndPitch sp, const json::Value& id,
                   json::Value guessed, const ReplySink& sink) {
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const frontend::Chunk& chunk = chunks[i];
    Result<Said> said = render_chunk(backend, chunk, mix, sp.speed, sp.pitch);
    if (!said) return said.failure();
    Result<json::Object> part = sound_json(*said, std::nullopt);
    if (!part) return part.failure();
    part->set("pause", chunk.pause);
    part->set("index", i);
    part->set("text", chunk.text);
    json::Object line;
    line.set("id", id);
    line.set("part", std::move(*part));
    // Delivered before the next chunk is synthesized; only one chunk's sound
    // is held at a time. A part nobody can receive ends the stream.
    if (!sink.deliver(json::Value(std::move(line)))) return fail(std::string(READER_GONE_MESSAGE));
  }
  json::Object reply;
  // Indexes run from 0, so a reader that saw the last index 2 finds 3 here; an empty list gives 0
  // and no part lines.
  reply.set("parts", chunks.size());
  reply.set("guessed", std::move(guessed));
  return reply;
}

bool in_vocabulary(const Engine& engine, char32_t c) {
  return engine.kokoro != nullptr && engine.kokoro->in_vocabulary(c);
}

bool wants_british(const VoiceMix& mix, const std::vector<VoiceInfo>& voices, Accent accent) {
  // An explicit accent rules out the British dictionaries, even for a British voice.
  if (accent.value != Accent::None) return false;
  const std::string_view name = heaviest_voice(mix);
  for (const VoiceInfo& voice : voices) {
    // The installed language outranks the name: a "b..." voice listed with another lang is not
    // British.
    if (voice.name == name) return voice.lang == "en-gb";
  }
  return !name.empty() && name.front() == 'b';
}

// Requires engine.kokoro to be set, as it is dereferenced for the voice list.
Result<std::vector<frontend::Chunk>> prepare_text(Engine& engine, std::string_view text,
                                                  const VoiceMix& mix,
                                                  const frontend::PronunciationMap& dict,
                                                  Accent accent) {
  const bool british = wants_british(mix, engine.kokoro->voices(), accent);
  std::optional<Lexicon>& slot = british ? engine.gb : engine.us;
  // Each variety has its own slot, filled once. A failed load returns before the slot is set, so a
  // later request tries again.
  if (!slot) {
    Result<Lexicon> loaded = Lexicon::load(engine.lexicon_dir, british);
    if (!loaded) return loaded.failure();
    slot.emplace(std::move(*loaded));
  }
  const frontend::Keep keep = [&engine](char32_t c) { return in_vocabulary(engine, c); };
  return frontend::prepare(text, *slot, dict, accent, MAX_PHONEMES, keep);
}

Reply say(Service& service, const RequestValues& values, const ReplySink& sink) {
  const SpeedAndPitch sp = speed_and_pitch(values.request);
  Result<Engine*> engine = ensure_engine(service);
  if (!engine) return engine.failure();
  Result<std::vector<frontend::Chunk>> chunks =
      prepare_text(**engine, values.text, values.voice, values.dict, values.accent);
  if (!chunks) return chunks.failure();
  json::Value guessed = guessed_array(*chunks);
  const json::Value* stream = values.request.find("stream");
  // Streaming needs a literal true; 1 or "true" gives the whole reply.
  if (stream != nullptr && stream->is_bool() && stream->as_bool()) {
    return stream_parts(*(*engine)->kokoro, *chunks, values.voice, sp, request_id(values.request),
                        std::move(guessed), sink);
  }
  return say_whole(**engine, values, sp, *chunks, std::move(guessed), sink);
}

Reply render(Service& service, const RequestValues& values, const ReplySink&) {
  // The chunk is read before the model loads, so a malformed one is reported
  // even without a model.
  const json::Value* member = values.request.find("chunk");
  // A missing "chunk" is passed on as null, so it takes the same error path as a malformed one.
  Result<frontend::Chunk> chunk = chunk_from_json(member == nullptr ? json::Value() : *member);
  if (!chunk) return fail("Not a piece of speech: " + chunk.error());
  Result<Engine*> engine = ensure_engine(service);
  if (!engine) return engine.failure();
  const SpeedAndPitch sp = speed_and_pitch(values.request);
  Result<Said> said = render_chunk(*(*engine)->kokoro, *chunk, values.voice, sp.speed, sp.pitch);
  if (!said) return said.failure();
  Result<json::Object> reply = sound_json(*said, out_path(values.request));
  if (!reply) return reply.failure();
  // There is no following chunk here to put a gap before, so the pause goes back to the caller.
  reply->set("pause", chunk->pause);
  return reply;
}

// The voice matters even without sound, since it helps choose the dictionaries in prepare_text.
Reply phonemize(Service& service, const RequestValues& values, const ReplySink&) {
  // The model loads although no audio is made: the vocabulary decides which
  // phonemes are kept.
  Result<Engine*> engine = ensure_engine(service);
  if (!engine) return engine.failure();
  Result<std::vector<frontend::Chunk>> chunks =
      prepare_text(**engine, values.text, values.voice, values.dict, values.accent);
  if (!chunks) return chunks.failure();
  json::Array list;
  list.reserve(chunks->size());
  for (const frontend::Chunk& chunk : *chunks) list.push_back(to_json(chunk));
  json::Object reply;
  reply.set("chunks", std::move(list));
  reply.set("guessed", guessed_array(*chunks));
  return reply;
}

}  // namespace corvane::app
