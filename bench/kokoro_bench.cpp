// Goal: on a chunk of 510 phonemes, VoiceBackend::synthesize costs at most
// 1.1 times a bare run of the same model session with the same inputs; the
// "vs_bare_run" counter of BM_SynthesizeAgainstBareRun is that ratio, both
// timed in turn so that a busy machine slows both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kokoro/kokoro.h"
#include "kokoro/ort.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/text.h"

namespace corvane {
namespace {

// The folder comes from a macro that the build must define as a string. The code below expects
// model_quantized.onnx, tokenizer.json and voices/af_heart.bin inside it.
const std::string STANDIN = CORVANE_STANDIN;
constexpr std::size_t CHUNK = 510;

// Being noreturn, this lets callers use a result right after the check without an else branch; a
// benchmark that cannot be set up ends the whole process with status 1.
[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

// Takes the result by value so that move-only contents, such as an owned tensor, can be moved out
// to the caller.
template <class T>
T take(Result<T> result) {
  if (!result) give_up(result.error());
  return std::move(result).value();
}

// 510 phoneme characters of words and spaces, all in the vocabulary.
std::string chunk_phonemes() {
  // The closing comma and space keep the last word of one copy apart from the first word of the
  // next.
  const std::u32string words = U"hɛlˈO wˈɜːld ðɪs ɪz ə tˈɛst ɒv ðə vˈYs ˈɛnʤɪn, ";
  // Built as UTF-32 so that the cut at CHUNK counts characters. Cutting UTF-8 at 510 bytes would
  // give fewer phonemes and could split one in the middle.
  std::u32string text;
  while (text.size() < CHUNK) text += words;
  text.resize(CHUNK);
  std::string utf8;
  for (char32_t c : text) utf8 += text::encode(c);
  return utf8;
}

// Loaded on the first call and then shared. The benchmarks call this before their loops, so
// loading the model is not timed.
Kokoro& standin() {
  static std::unique_ptr<Kokoro> kokoro = [] {
    Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(STANDIN);
    if (!loaded) give_up(loaded.error());
    return std::move(*loaded);
  }();
  return *kokoro;
}

// The same model in a session of its own, with the inputs synthesize would
// give it for the chunk and af_heart, built once.
struct BareRun {
  // Members are destroyed in reverse order, so the tensors in inputs go before the buffers and the
  // memory info they were made from. Keep inputs last when adding fields.
  ort::Session session;
  ort::Owned<OrtMemoryInfo> memory;
  std::vector<std::int64_t> ids;
  std::vector<float> style;
  float speed = 1.0f;
  std::array<ort::Owned<OrtValue>, 3> inputs;

  BareRun() {
    Result<std::shared_ptr<OrtEnv>> env = ort::environment();
    if (!env) give_up(env.error());
    // Uses the project's own rule for the number of threads, so that the session is not set up
    // with a count picked just for the benchmark.
    Result<ort::Owned<OrtSessionOptions>> options =
        ort::session_options(kokoro::intra_op_threads(files::online_processors()));
    if (!options) give_up(options.error());
    Result<ort::Session> opened =
        ort::open_session(*env, STANDIN + "/model_quantized.onnx", **options);
    if (!opened) give_up(opened.error());
    session = std::move(*opened);
    Result<ort::Owned<OrtMemoryInfo>> cpu = ort::cpu_memory();
    if (!cpu) give_up(cpu.error());
    memory = std::move(*cpu);

    const Result<std::string> tokenizer = files::read_text(STANDIN + "/tokenizer.json");
    const Result<json::Value> doc = json::parse(*tokenizer);
    const kokoro::Vocab vocab =
        kokoro::vocab_from_tokenizer(doc->find("model")->find("vocab")->as_object());
    const std::vector<std::int64_t> tokens = kokoro::phoneme_ids(chunk_phonemes(), vocab);
    // A 0 goes before and after the tokens, so 510 phonemes become 512 ids.
    ids.assign(1, 0);
    ids.insert(ids.end(), tokens.begin(), tokens.end());
    ids.push_back(0);
    const std::vector<float> pack =
        kokoro::floats_from_bytes(*files::read_bytes(STANDIN + "/voices/af_heart.bin"));
    // The style row is picked by the number of tokens, without the two added zeros, and held to
    // the last row. In a pack of 510 rows, 510 tokens would take row 509.
    const std::size_t row = std::min(tokens.size(), pack.size() / kokoro::STYLE_SIZE - 1);
    style.assign(pack.begin() + row * kokoro::STYLE_SIZE,
                 pack.begin() + (row + 1) * kokoro::STYLE_SIZE);

    // Each shape except that of speed starts with a batch of one; the ids of a full chunk have
    // shape {1, 512}. The sizes passed below are in bytes, 8 for each id and 4 for each float.
    const std::array<std::int64_t, 2> ids_shape = {1, static_cast<std::int64_t>(ids.size())};
    const std::array<std::int64_t, 2> style_shape = {1, kokoro::STYLE_SIZE};
    const std::array<std::int64_t, 1> speed_shape = {1};
    inputs[0] = take(ort::tensor(*memory, ids.data(), ids.size() * 8, ids_shape,
                                 ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64));
    inputs[1] = take(ort::tensor(*memory, style.data(), style.size() * 4, style_shape,
                                 ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT));
    inputs[2] =
        take(ort::tensor(*memory, &speed, 4, speed_shape, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT));
  }

  // Runs the model once on the prepared inputs. The order of INPUT_NAMES must match that of
  // inputs, since the runtime pairs them by position.
  void run() {
    static constexpr const char* INPUT_NAMES[] = {"input_ids", "style", "speed"};
    static constexpr const char* OUTPUT_NAMES[] = {"waveform", "durations"};
    const OrtValue* in[] = {inputs[0].get(), inputs[1].get(), inputs[2].get()};
    // Null entries ask the runtime to allocate the outputs itself. The Owned wrappers below then
    // release them on every run, so repeated runs do not pile up memory.
    OrtValue* out[] = {nullptr, nullptr};
    std::string message;
    if (!ort::succeeded(ort::api()->Run(session.session.get(), nullptr, INPUT_NAMES, in, 3,
                                        OUTPUT_NAMES, 2, out),
                        message)) {
      give_up(message);
    }
    ort::Owned<OrtValue> waveform(out[0]);
    ort::Owned<OrtValue> durations(out[1]);
    benchmark::DoNotOptimize(waveform.get());
  }
};

// Built on the first call, which the benchmarks make ahead of their loops, so opening the session
// and reading the files stay out of the timings.
BareRun& bare() {
  static BareRun run;
  return run;
}

// A single voice at full weight, the same one whose style row BareRun copies; changing one means
// changing the other.
const VoiceMix HEART = {{"af_heart", 1.0f}};

void BM_Synthesize(benchmark::State& state) {
  const std::string phonemes = chunk_phonemes();
  Kokoro& kokoro = standin();
  for (auto _ : state) {
    // Speed 1 matches the speed tensor of the bare run, so the model gets the same work.
    Result<Synthesis> said = kokoro.synthesize(phonemes, HEART, 1.0f, 1.0f);
    if (!said) give_up(said.error());
    benchmark::DoNotOptimize(said->samples.data());
  }
}
BENCHMARK(BM_Synthesize)->Unit(benchmark::kMillisecond);

void BM_BareRun(benchmark::State& state) {
  BareRun& run = bare();
  for (auto _ : state) run.run();
}
BENCHMARK(BM_BareRun)->Unit(benchmark::kMillisecond);

void BM_SynthesizeAgainstBareRun(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string phonemes = chunk_phonemes();
  Kokoro& kokoro = standin();
  BareRun& run = bare();
  Clock::duration synthesizing{}, running{};
  bool synthesize_first = true;
  for (auto _ : state) {
    // Taking turns at going first spares either one the other's wake-up
    // costs.
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      // With synthesize_first true, turn 0 synthesizes and turn 1 runs bare; with it false, the
      // order is reversed. Either way each iteration does both once.
      if (synthesize_first == (turn == 0)) {
        Result<Synthesis> said = kokoro.synthesize(phonemes, HEART, 1.0f, 1.0f);
        if (!said) give_up(said.error());
        benchmark::DoNotOptimize(said->samples.data());
        // The clock is read while said is still alive, so freeing the samples is not part of this
        // sum.
        synthesizing += Clock::now() - start;
      } else {
        run.run();
        running += Clock::now() - start;
      }
    }
    synthesize_first = !synthesize_first;
  }
  // Divides the summed times instead of averaging ratios, so one odd iteration weighs only by its
  // length. Sums of 220 ms and 200 ms give 1.1, just at the goal.
  state.counters["vs_bare_run"] =
      std::chrono::duration<double>(synthesizing) / std::chrono::duration<double>(running);
}
BENCHMARK(BM_SynthesizeAgainstBareRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A voice mix of three packs, read from disk once and then from memory.
void BM_SynthesizeShortMix(benchmark::State& state) {
  Kokoro& kokoro = standin();
  const VoiceMix mix = {{"af_heart", 0.5f}, {"bf_emma", 0.3f}, {"am_michael", 0.2f}};
  for (auto _ : state) {
    // Five characters keep the model's share small, so the cost of mixing three voices shows more
    // than it would on a full chunk.
    Result<Synthesis> said = kokoro.synthesize("hɛlˈO", mix, 1.0f, 1.0f);
    if (!said) give_up(said.error());
    benchmark::DoNotOptimize(said->samples.data());
  }
}
BENCHMARK(BM_SynthesizeShortMix)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
