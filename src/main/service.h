// The request service: its state, the lazy loading of the engine, and the
// dispatch of one request by its command.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "accent/accent.h"
#include "backend/backend.h"
#include "frontend/prepare.h"
#include "kokoro/kokoro.h"
#include "lexicon/lexicon.h"
#include "platform/json.h"
#include "platform/result.h"

namespace corvane::app {

// The loaded model, and each variety's dictionaries once a request needed them.
struct Engine {
  std::unique_ptr<Kokoro> kokoro;
  std::string lexicon_dir;
  std::optional<Lexicon> us;
  std::optional<Lexicon> gb;
};

// One per process; the engine loads on the first request that needs it.
struct Service {
  std::string data_dir = ".";
  std::optional<Engine> engine;
};

// Where a request's lines go while it runs. `deliver` takes each streamed
// part, on the request's own thread, before the request returns, and answers
// false when the line could reach nobody because its reader has gone.
// `reader_gone` tells, cheaply, whether the reader is already known to have
// gone, so that work whose only product is lines can stop.
struct ReplySink {
  std::function<bool(const json::Value&)> deliver;
  std::function<bool()> reader_gone = [] { return false; };
};

// A reply object (without "id" and "ok"), or the message for the end user.
using Reply = Result<json::Object>;

// The request keys that every request has read before its command runs.
struct RequestValues {
  const json::Value& request;
  std::string text;
  VoiceMix voice;
  frontend::PronunciationMap dict;
  Accent accent;
};

inline constexpr std::string_view BACKEND_NAME = "Kokoro-82M v1.0, 8-bit";

// The answer to a request that ran out of memory anywhere in its handling;
// the serve loop and the command line give it once the request's memory is
// released.
inline constexpr std::string_view NO_MEMORY_MESSAGE = "There isn't enough memory for this request.";

// What a request gives when it stops because nobody reads its lines any
// more; the serve loop writes no reply then, so it reaches nobody.
inline constexpr std::string_view READER_GONE_MESSAGE = "Nobody reads the replies any more.";

// Runs `work`; true when it ran out of memory, by then having released all it
// held. A container asked for more than it can ever hold is the same request
// too large.
template <typename Work>
bool ran_out_of_memory(Work&& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  }
  return false;
}

Reply handle_request(Service& service, const json::Value& request, const ReplySink& sink);

// The service's engine, loaded now if it was not; a failed load leaves it
// absent, so the next request that needs it tries again.
Result<Engine*> ensure_engine(Service& service);

// The "info" reply: the backend's name, the sample rate and the voices.
Reply info(Service& service);

// The message for a command the service does not have.
std::string no_command_message(std::string_view command);

}  // namespace corvane::app
