/*
 * Builds a ready Kokoro from a data folder, one step after another: runtime environment, session,
 * memory description, vocabulary, voice list. Each step hands back a Result and the first failure
 * ends the load, with the parts made so far released by their owners. Only when all of them exist
 * are they moved into a State. The voices are listed from file names alone, so a pack's contents
 * play no part here.
 */
#include <algorithm>
#include <utility>

#include "kokoro/kokoro.h"
#include "kokoro/ort.h"
#include "kokoro/state.h"
#include "platform/files.h"
#include "platform/json.h"

namespace corvane {

namespace {

constexpr std::string_view MODEL_FILE = "model_quantized.onnx";
constexpr std::string_view TOKENIZER_FILE = "tokenizer.json";
constexpr std::string_view VOICES_FOLDER = "voices";

Result<ort::Session> open_model(std::shared_ptr<OrtEnv> environment,
                                const std::string& model_path) {
  const auto failed = [](const std::string& reason) {
    return fail("Couldn't load the voice model: " + reason);
  };
  Result<ort::Owned<OrtSessionOptions>> options =
      ort::session_options(kokoro::intra_op_threads(files::online_processors()));
  if (!options) return failed(options.error());
  // The file may have gone since the first look.
  if (!files::exists(model_path)) return failed("File at `" + model_path + "` does not exist");
  // The options are needed only while the session is created; they are released when this function
  // returns.
  Result<ort::Session> session = ort::open_session(std::move(environment), model_path, **options);
  if (!session) return failed(session.error());
  return std::move(session).value();
}

Result<kokoro::Vocab> read_vocab(const std::string& tokenizer_path) {
  Result<std::string> text = files::read_text(tokenizer_path);
  if (!text) return fail("Couldn't read the voice model's tokenizer.json: " + text.error());
  Result<json::Value> document = json::parse(*text);
  if (!document) return document.failure();
  const json::Value* model = document->find("model");
  // A document without "model" ends in the same failure as one whose "vocab" is absent or not an
  // object.
  const json::Value* vocab = model != nullptr ? model->find("vocab") : nullptr;
  if (vocab == nullptr || !vocab->is_object()) {
    return fail("The voice model's tokenizer.json has no phoneme list.");
  }
  return kokoro::vocab_from_tokenizer(vocab->as_object());
}

// Files whose names are no voice pack's are passed over, so a folder without packs gives an empty
// list, not a failure.
Result<std::vector<VoiceInfo>> read_voices(const std::string& voices_dir) {
  Result<std::vector<std::string>> names = files::list_folder(voices_dir);
  if (!names) return fail("Couldn't read the voices: " + names.error());
  std::vector<VoiceInfo> voices;
  for (const std::string& name : *names) {
    if (std::optional<VoiceInfo> voice = kokoro::voice_info_from_file(name)) {
      voices.push_back(std::move(*voice));
    }
  }
  // The sort needs a strict "comes before", hence the < 0; voices that compare equal keep the
  // folder listing's order.
  std::stable_sort(voices.begin(), voices.end(), [](const VoiceInfo& a, const VoiceInfo& b) {
    return kokoro::voice_order(a, b) < 0;
  });
  return voices;
}

}  // namespace

Kokoro::Kokoro(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is a complete type, because the header only declares State and
// unique_ptr cannot delete it there.
Kokoro::~Kokoro() = default;

Result<std::unique_ptr<Kokoro>> Kokoro::load(const std::string& data_folder) {
  const std::string model_path = files::join(data_folder, MODEL_FILE);
  // Looked at before the runtime is touched, so a missing model is answered with the set-up hint.
  if (!files::exists(model_path)) {
    return fail("The voice model isn't installed (" + model_path +
                " is missing). Add it on Corvane's set-up page.");
  }
  Result<std::shared_ptr<OrtEnv>> environment = ort::environment();
  if (!environment) return environment.failure();
  // The environment is copied, not moved: the session keeps one reference and the state takes the
  // other below.
  Result<ort::Session> session = open_model(*environment, model_path);
  if (!session) return session.failure();
  Result<ort::Owned<OrtMemoryInfo>> memory = ort::cpu_memory();
  if (!memory) return fail("Couldn't load the voice model: " + memory.error());
  Result<kokoro::Vocab> vocab = read_vocab(files::join(data_folder, TOKENIZER_FILE));
  if (!vocab) return vocab.failure();
  std::string voices_dir = files::join(data_folder, VOICES_FOLDER);
  Result<std::vector<VoiceInfo>> voices = read_voices(voices_dir);
  if (!voices) return voices.failure();

  auto state = std::make_unique<State>();
  state->environment = std::move(*environment);
  state->session = std::move(*session);
  state->memory = std::move(*memory);
  state->voices_dir = std::move(voices_dir);
  state->voices = std::move(*voices);
  state->vocab = std::move(*vocab);
  // The constructor is private, out of make_unique's reach.
  return std::unique_ptr<Kokoro>(new Kokoro(std::move(state)));
}

// The reference is good only as long as this Kokoro lives.
const std::vector<VoiceInfo>& Kokoro::voices() const { return state_->voices; }

bool Kokoro::in_vocabulary(char32_t c) const { return state_->vocab.contains(c); }

namespace kokoro {

// For example 0 gives 4, 6 gives 6 and 32 gives 8.
int intra_op_threads(unsigned online_processors) {
  if (online_processors == 0) return 4;
  return static_cast<int>(std::min(online_processors, 8u));
}

}  // namespace kokoro

}  // namespace corvane
