// The stand-in data folder is what every backend and service test runs on, so
// its model must behave exactly as those tests assume. This runs it through
// ONNX Runtime's C API directly, without the program's own loading code.
#include <onnxruntime_c_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// The macro has to expand to a string literal naming the folder. Paths are built by appending
// "/..." to it, so it needs no trailing slash.
const std::string kStandin = CORVANE_STANDIN;

// Asks the runtime for the function table matching the header this was compiled against. The
// runtime owns the table, so nobody releases it.
const OrtApi& ort() { return *OrtGetApiBase()->GetApi(ORT_API_VERSION); }

// Matches the runtime's logging callback signature and drops every message. Errors still reach the
// tests, because they come back as an OrtStatus and go through failed().
void discard_log(void*, OrtLoggingLevel, const char*, const char*, const char*, const char*) {}

// Fails the current test with ONNX Runtime's message; true when status was an error.
bool failed(OrtStatus* status) {
  if (status == nullptr) return false;
  // ADD_FAILURE records the failure without leaving the function, so each caller has to return by
  // itself. The message belongs to the status and must be streamed out before the release below.
  ADD_FAILURE() << ort().GetErrorMessage(status);
  ort().ReleaseStatus(status);
  return true;
}

// One deleter with an overload per handle type, so Owned<T> picks the matching release call at
// compile time. unique_ptr skips its deleter for null, so wrapping a handle that was never created
// is fine.
struct Release {
  void operator()(OrtEnv* p) const { ort().ReleaseEnv(p); }
  void operator()(OrtSessionOptions* p) const { ort().ReleaseSessionOptions(p); }
  void operator()(OrtSession* p) const { ort().ReleaseSession(p); }
  void operator()(OrtMemoryInfo* p) const { ort().ReleaseMemoryInfo(p); }
  void operator()(OrtValue* p) const { ort().ReleaseValue(p); }
  void operator()(OrtTensorTypeAndShapeInfo* p) const { ort().ReleaseTensorTypeAndShapeInfo(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;

// Both vectors stay empty when run() fails, which the tests then see as a wrong size.
struct Outputs {
  std::vector<float> durations;
  std::vector<float> waveform;
};

// Only borrows the value. The floats are copied out, so the result outlives the tensor. The
// element count is the product of all dimensions, so shapes {1, n} and {n} read the same and the
// shape itself is not checked.
std::vector<float> floats_of(OrtValue* value) {
  OrtTensorTypeAndShapeInfo* raw_info = nullptr;
  if (failed(ort().GetTensorTypeAndShape(value, &raw_info))) return {};
  Owned<OrtTensorTypeAndShapeInfo> info(raw_info);
  ONNXTensorElementDataType type{};
  size_t count = 0;
  if (failed(ort().GetTensorElementType(info.get(), &type)) ||
      failed(ort().GetTensorShapeElementCount(info.get(), &count))) {
    return {};
  }
  EXPECT_EQ(type, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
  float* data = nullptr;
  if (failed(ort().GetTensorMutableData(value, reinterpret_cast<void**>(&data)))) return {};
  return std::vector<float>(data, data + count);
}

// One session over the stand-in model for the whole suite.
class StandinModel : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("ORT_DISABLE_TELEMETRY", "1", 1);
    OrtEnv* raw_env = nullptr;
    if (failed(ort().CreateEnvWithCustomLogger(discard_log, nullptr, ORT_LOGGING_LEVEL_WARNING,
                                               "standin-test", &raw_env))) {
      return;
    }
    // Stored before the remaining steps, so TearDownTestSuite releases the environment even if one
    // of them returns early. In that case session_ stays null and run() reports it in each test
    // that calls it.
    env_ = raw_env;
    OrtSessionOptions* raw_options = nullptr;
    if (failed(ort().CreateSessionOptions(&raw_options))) return;
    Owned<OrtSessionOptions> options(raw_options);
    if (failed(ort().SetIntraOpNumThreads(options.get(), 1))) return;
    const std::string path = kStandin + "/model_quantized.onnx";
    if (failed(ort().CreateSession(env_, path.c_str(), options.get(), &session_))) {
      session_ = nullptr;
    }
  }

  static void TearDownTestSuite() {
    // The session was created from the environment, so it has to go first.
    if (session_ != nullptr) ort().ReleaseSession(session_);
    if (env_ != nullptr) ort().ReleaseEnv(env_);
    session_ = nullptr;
    env_ = nullptr;
  }

  // The input tensors wrap the buffers of ids, style and speed without copying them. Taking these
  // by value gives run() writable storage that lives until it returns, after Run has finished
  // reading.
  static Outputs run(std::vector<std::int64_t> ids, std::vector<float> style, float speed) {
    Outputs outputs;
    if (session_ == nullptr) {
      ADD_FAILURE() << "no session";
      return outputs;
    }
    OrtMemoryInfo* raw_memory = nullptr;
    if (failed(ort().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw_memory))) {
      return outputs;
    }
    Owned<OrtMemoryInfo> memory(raw_memory);
    const std::int64_t ids_shape[] = {1, static_cast<std::int64_t>(ids.size())};
    const std::int64_t style_shape[] = {1, static_cast<std::int64_t>(style.size())};
    const std::int64_t speed_shape[] = {1};
    OrtValue* inputs[3] = {nullptr, nullptr, nullptr};
    // The && chain stops at the first error, leaving the later entries of inputs null.
    bool made = !failed(ort().CreateTensorWithDataAsOrtValue(
                    memory.get(), ids.data(), ids.size() * sizeof(std::int64_t), ids_shape, 2,
                    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &inputs[0])) &&
                !failed(ort().CreateTensorWithDataAsOrtValue(
                    memory.get(), style.data(), style.size() * sizeof(float), style_shape, 2,
                    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &inputs[1])) &&
                !failed(ort().CreateTensorWithDataAsOrtValue(
                    memory.get(), &speed, sizeof(float), speed_shape, 1,
                    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &inputs[2]));
    // Ownership is taken before made is checked, so tensors created ahead of a failed one are
    // still released. The raw pointers in inputs stay valid for Run while held is in scope.
    Owned<OrtValue> held[3] = {Owned<OrtValue>(inputs[0]), Owned<OrtValue>(inputs[1]),
                               Owned<OrtValue>(inputs[2])};
    if (!made) return outputs;
    // Names pair with inputs by position, and results come back in the order of output_names.
    const char* input_names[] = {"input_ids", "style", "speed"};
    const char* output_names[] = {"durations", "waveform"};
    OrtValue* results[2] = {nullptr, nullptr};
    if (failed(ort().Run(session_, nullptr, input_names, inputs, 3, output_names, 2, results))) {
      return outputs;
    }
    Owned<OrtValue> durations(results[0]);
    Owned<OrtValue> waveform(results[1]);
    outputs.durations = floats_of(durations.get());
    outputs.waveform = floats_of(waveform.get());
    return outputs;
  }

  static std::vector<float> style_with_level(float level) {
    // Only style[0] may set the level; the other values must not leak in.
    std::vector<float> style(256, 0.75f);
    style[0] = level;
    return style;
  }

  static OrtEnv* env_;
  static OrtSession* session_;
};

OrtEnv* StandinModel::env_ = nullptr;
OrtSession* StandinModel::session_ = nullptr;

// Each expected value is the token's length divided by speed. At speed 2, id 13 gives 13 mod 6 =
// 1, so 2 + 1 = 3 units, and 3 / 2 = 1.5.
TEST_F(StandinModel, DurationsFollowTokenIdsAndSpeed) {
  struct Case {
    std::vector<std::int64_t> ids;
    float speed;
    std::vector<float> durations;
  };
  const Case cases[] = {
      // Pads 1.5, others 2 + id mod 6: every residue gives its own length.
      {{0, 1, 2, 3, 4, 5, 6, 0}, 1.0f, {1.5f, 3, 4, 5, 6, 7, 2, 1.5f}},
      {{0, 13, 0}, 2.0f, {0.75f, 1.5f, 0.75f}},
      {{0, 42, 7, 0}, 0.5f, {3, 4, 6, 3}},
      // A pad is a pad wherever it stands; a lone pad still has a length.
      {{0, 0, 0}, 1.0f, {1.5f, 1.5f, 1.5f}},
      {{0}, 1.0f, {1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + ", " + std::to_string(c.ids.size()) +
                 " tokens");
    const Outputs out = run(c.ids, style_with_level(0.5f), c.speed);
    // Must be fatal, since the loop indexes both vectors by the expected size.
    ASSERT_EQ(out.durations.size(), c.durations.size());
    for (size_t i = 0; i < c.durations.size(); ++i) {
      EXPECT_FLOAT_EQ(out.durations[i], c.durations[i]) << "token " << i;
    }
  }
}

TEST_F(StandinModel, WaveformLengthIsTheDurationsInFrames) {
  struct Case {
    std::vector<std::int64_t> ids;
    float speed;
    size_t samples;
  };
  // The 0.7 case pins down where rounding happens: flooring each token separately would give 1285
  // + 2571 + 1285 = 5141, and rounding to nearest would give 5143. The last case is (1.5 + 3 + 3 +
  // 3 + 1.5) / 3 = 4 units.
  const Case cases[] = {
      {{0, 1, 2, 0}, 1.0f, 6000},     // 1.5 + 3 + 4 + 1.5 = 10 units of 600 samples
      {{0, 1, 2, 0}, 2.0f, 3000},     // twice as fast, half as long
      {{0, 5, 0}, 0.8f, 7500},        // (1.5 + 7 + 1.5) / 0.8 = 12.5 units
      {{0, 1, 0}, 0.7f, 5142},        // 8.5714... units: 5142.86 samples, floored
      {{0, 1, 1, 1, 0}, 3.0f, 2400},  // repeated ids add up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    EXPECT_EQ(run(c.ids, style_with_level(0.5f), c.speed).waveform.size(), c.samples);
  }
}

// The ids give 1.5 + 5 + 5 + 1.5 = 13 units, or 7800 samples. The tone repeats every 600 samples
// and sample 450 falls exactly on a crest, so the measured peak can match the level closely. A
// negative level flips the wave, hence the absolute values.
TEST_F(StandinModel, SamplesAreATone440HzAtTheLevelOfStyleZero) {
  for (float level : {0.1f, 0.437f, -0.25f}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Outputs out = run({0, 3, 9, 0}, style_with_level(level), 1.0f);
    ASSERT_FALSE(out.waveform.empty());
    float peak = 0;
    for (size_t t = 0; t < out.waveform.size(); ++t) {
      const double expected =
          level * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(t) / 24000.0);
      ASSERT_NEAR(out.waveform[t], expected, 1e-5) << "sample " << t;
      peak = std::max(peak, std::fabs(out.waveform[t]));
    }
    EXPECT_NEAR(peak, std::fabs(level), 1e-3);
  }
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty string,
// which the callers' first assertion rejects.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each value encodes its own position: af_bella, row 3, column 255 holds 0.2 + 0.003 + 0.000255 =
// 0.203255. Reading the wrong voice, row or column therefore shows up as a different number.
TEST(StandinVoices, RowsRevealVoiceRowAndColumn) {
  struct Voice {
    const char* name;
    float base;
  };
  const Voice voices[] = {{"af_heart", 0.1f},
                          {"af_bella", 0.2f},
                          {"am_michael", 0.3f},
                          {"bf_emma", 0.4f},
                          {"bm_george", 0.5f}};
  for (const Voice& v : voices) {
    SCOPED_TRACE(v.name);
    const std::string bytes = file_text(kStandin + "/voices/" + v.name + ".bin");
    ASSERT_EQ(bytes.size(), 8u * 256u * 4u);
    for (int row = 0; row < 8; ++row) {
      for (int column : {0, 1, 255}) {
        // Rows are stored one after another, 256 floats each: row 3, column 255 starts at byte
        // (768 + 255) * 4 = 4092.
        const size_t at = (static_cast<size_t>(row) * 256 + column) * 4;
        // Little-endian whatever the host.
        const std::uint32_t bits =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        EXPECT_FLOAT_EQ(value, static_cast<float>(v.base + 0.001 * row + 0.000001 * column))
            << "row " << row << " column " << column;
      }
    }
  }
}

// Searches the raw text instead of parsing JSON, so it relies on the file's exact spacing: one
// space after the colon. Apart from the pad, token numbers are not checked.
TEST(StandinTokenizer, ListsEveryPhonemeSymbol) {
  const std::string text = file_text(kStandin + "/tokenizer.json");
  ASSERT_NE(text.find("\"vocab\""), std::string::npos);
  EXPECT_NE(text.find("\"$\": 0,"), std::string::npos) << "the pad is token 0";
  // The last entry is a backslash followed by a quote, the form a double quote takes inside a JSON
  // key.
  const char* symbols[] = {"æ", "ð", "ŋ", "ɐ", "ɑ", "ɒ", "ɔ", "ə", "ɛ",   "ɜ", "ɡ", "ɪ",
                           "ɹ", "ʃ", "ʊ", "ʌ", "ʒ", "ʤ", "ʧ", "θ", "A",   "I", "O", "W",
                           "Y", "Q", "ᵊ", "ᵻ", "ˈ", "ˌ", "ː", " ", "!",   "(", ")", ",",
                           ".", ":", ";", "?", "“", "”", "…", "—", "\\\""};
  for (const char* symbol : symbols) {
    // The opening and closing quotes make the whole key match, so a symbol inside a longer key
    // does not count.
    std::string key = "\"";
    key += symbol;
    key += "\": ";
    EXPECT_NE(text.find(key), std::string::npos) << symbol;
  }
}

}  // namespace
