// What a loaded Kokoro holds; shared by the loading and the synthesis code.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kokoro/kokoro.h"
#include "kokoro/ort.h"

namespace corvane {

struct Kokoro::State {
  // Declared first so that it is released last; the session holds its own
  // reference to the environment as well.
  std::shared_ptr<OrtEnv> environment;
  ort::Session session;
  // Made once with the session: the tensors of every synthesis are described
  // by it, and its creation is a step that can fail, so it belongs to loading.
  ort::Owned<OrtMemoryInfo> memory;
  std::string voices_dir;
  std::vector<VoiceInfo> voices;
  kokoro::Vocab vocab;
  // Voice name to the floats of its pack; filled on first use, never emptied.
  std::unordered_map<std::string, std::vector<float>> cache;
};

}  // namespace corvane
