/*
 * Builds the reply for finished speech, with its duration and timings, and either writes the WAV
 * data to a file or puts it in the reply as base64.
 */
#include "main/replies.h"

#include "audio/audio.h"
#include "main/json_forms.h"
#include "platform/files.h"

namespace corvane::app {

Result<json::Object> sound_json(const Said& said, const std::optional<std::string>& path) {
  std::string wav = said.sound.wav();
  // 36000 samples at a rate of 24000 last 1.5 seconds. The casts keep the division from dropping
  // the fraction.
  const double seconds =
      static_cast<double>(said.sound.samples.size()) / static_cast<double>(said.sound.rate);
  json::Object reply;
  reply.set("duration", time_json(seconds));
  reply.set("words", words_json(said.words));
  reply.set("phonemes", phonemes_json(said.phonemes));
  if (path) {
    // A file only partly written must never be reported as written.
    Status written = files::write_bytes(*path, wav);
    if (!written) return fail("Couldn't write " + *path + ": " + written.error());
    reply.set("file", *path);
  } else {
    reply.set("wav", audio::base64(wav));
  }
  return reply;
}

}  // namespace corvane::app
