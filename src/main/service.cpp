/*
 * Carries one parsed request from its raw members to a reply. The members that commands share are
 * read first, then the command name picks a handler from a table, and the handler returns either a
 * reply object or a message. The loaded engine lives in the Service and outlasts the request, so a
 * handler has to go through ensure_engine before it uses the model.
 */
#include "main/service.h"

#include <utility>

#include "main/json_forms.h"
#include "main/request_values.h"
#include "main/speaking.h"
#include "platform/files.h"

namespace corvane::app {

namespace {

std::string string_member(const json::Value& request, std::string_view key) {
  const json::Value* member = request.find(key);
  if (member == nullptr || !member->is_string()) return std::string();
  return member->as_string();
}

RequestValues read_request_values(const json::Value& request) {
  // find() gives nullptr for a request that is not an object, so every key
  // then reads as absent.
  std::string text = string_member(request, "text");
  VoiceMix voice = voice_mix(request.find("voice"));
  frontend::PronunciationMap dict = user_dict(request.find("dict"));
  const Accent accent = Accent::from_name(string_member(request, "accent"));
  // The result refers to the request rather than copying it, so it must not outlive it.
  return RequestValues{request, std::move(text), std::move(voice), std::move(dict), accent};
}

// Adapts info, which needs only the service, to the signature the command table stores.
Reply run_info(Service& service, const RequestValues&, const ReplySink&) { return info(service); }

struct Command {
  std::string_view name;
  Reply (*run)(Service& service, const RequestValues& values, const ReplySink& sink);
};

// Compared byte for byte; "quit" never reaches here (the serve loop takes it).
constexpr Command COMMANDS[] = {
    {"info", run_info},
    {"phonemize", phonemize},
    {"render", render},
    {"say", say},
};

}  // namespace

std::string no_command_message(std::string_view command) {
  return "corvane-voice has no command \"" + std::string(command) + "\".";
}

Result<Engine*> ensure_engine(Service& service) {
  // The pointer leads into the service's own optional and holds only while that engine stays in
  // place.
  if (service.engine) return &*service.engine;
  Result<std::unique_ptr<Kokoro>> kokoro = Kokoro::load(service.data_dir);
  if (!kokoro) return kokoro.failure();
  // Both dictionary slots start empty; prepare_text fills the one a request calls for.
  service.engine.emplace(Engine{std::move(*kokoro), files::join(service.data_dir, "lexicon"),
                                std::nullopt, std::nullopt});
  return &*service.engine;
}

Reply info(Service& service) {
  Result<Engine*> engine = ensure_engine(service);
  if (!engine) return engine.failure();
  json::Array voices;
  for (const VoiceInfo& voice : (*engine)->kokoro->voices()) voices.push_back(to_json(voice));
  json::Object reply;
  reply.set("backend", BACKEND_NAME);
  reply.set("rate", kokoro::SAMPLE_RATE);
  reply.set("voices", std::move(voices));
  return reply;
}

Reply handle_request(Service& service, const json::Value& request, const ReplySink& sink) {
  const RequestValues values = read_request_values(request);
  const std::string command = string_member(request, "cmd");
  for (const Command& known : COMMANDS) {
    // A missing or non-text "cmd" reads as an empty name, matches no row and ends in the message
    // below.
    if (known.name == command) return known.run(service, values, sink);
  }
  return fail(no_command_message(command));
}

}  // namespace corvane::app
