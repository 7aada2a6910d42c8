/*
 * Exercises the Kokoro speech engine against a small test model, from reading voice names,
 * vocabulary and timings up to loading and synthesis. The early tests call the helpers directly;
 * the loading tests build folders with parts left out or broken and compare the error text. The
 * synthesis tests read results off the sound itself, because the test model puts the chosen style
 * value into the amplitude of its tone and derives lengths from the token ids. One engine is
 * shared by the general synthesis tests, while the voice pack tests make a fresh one each time
 * since they change files on disk.
 */
#include "kokoro/kokoro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/text.h"

extern char** environ;

namespace corvane {
namespace {

namespace fs = std::filesystem;

const std::string STANDIN = CORVANE_STANDIN;

// A folder of its own for one test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // pattern afterwards holds the real path.
    std::string pattern = (fs::temp_directory_path() / "corvane-kokoro-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
  }
  ~TempFolder() {
    // With an error code the removal does not throw on a file system error, which matters in a
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return files::join(path_, name); }

 private:
  std::string path_;
};

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failure here ends write_file but not the calling test, which runs on with the failure
  // recorded.
  ASSERT_TRUE(out.good()) << path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a voice pack whose row r holds base + 0.01 r in every column.
std::string pack_bytes(std::size_t floats, float base, std::size_t stray_bytes = 0) {
  std::string bytes;
  for (std::size_t i = 0; i < floats; ++i) {
    // Integer division turns the float's index into its row: with base 0.2, floats 0 to 255 hold
    // 0.2, the next 256 hold 0.21 and so on.
    const float v = base + 0.01f * static_cast<float>(i / kokoro::STYLE_SIZE);
    char le[4];
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // Taking the bytes from the low end by shifts gives little-endian output whatever the byte
    // order of the machine.
    for (int b = 0; b < 4; ++b) le[b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    bytes.append(le, 4);
  }
  bytes.append(stray_bytes, '\x7f');
  return bytes;
}

// A data folder built from pieces of the stand-in one.
struct DataFolder {
  TempFolder dir;

  std::string path() const { return dir.path(); }
  void model() { fs::copy_file(STANDIN + "/model_quantized.onnx", dir / "model_quantized.onnx"); }
  void tokenizer(std::string_view text) { write_file(dir / "tokenizer.json", text); }
  void standin_tokenizer() { fs::copy_file(STANDIN + "/tokenizer.json", dir / "tokenizer.json"); }
  void voices_folder() { fs::create_directory(dir / "voices"); }
  void standin_voices() { fs::copy(STANDIN + "/voices", dir / "voices"); }
  std::string voice(std::string_view name) const { return dir / ("voices/" + std::string(name)); }
  void complete() {
    model();
    standin_tokenizer();
    standin_voices();
  }
};

// ---------------------------------------------------------------------------
// The voices folder and the voice list.

TEST(VoiceInfoFromFile, ReadsNameLanguageGenderAndGrade) {
  // The first letter gives the language, a for en-us and b for en-gb, and the second the gender,
  // where m is male and the other characters tried here read as female. Case matters, and a voice
  // missing from the grade list gets an empty grade. In the last row the letter a is written as an
  // escape because a plain one would be taken into the \xff before it.
  const struct {
    std::string file;
    std::optional<VoiceInfo> voice;
  } cases[] = {
      {"af_heart.bin", VoiceInfo{"af_heart", "en-us", "female", "A"}},
      {"ax.bin", VoiceInfo{"ax", "en-us", "female", ""}},
      {"bm_george.bin", VoiceInfo{"bm_george", "en-gb", "male", "C"}},
      {"am_adam.bin", VoiceInfo{"am_adam", "en-us", "male", "F+"}},
      {"bmx.bin", VoiceInfo{"bmx", "en-gb", "male", ""}},
      {"a.bin", std::nullopt},
      {".bin", std::nullopt},
      {"cf_test.bin", std::nullopt},
      {"Af_heart.bin", std::nullopt},
      {"bm_george.BIN", std::nullopt},
      {"notes.txt", std::nullopt},
      {"af_heart.bin.txt", std::nullopt},
      {"af_heart", std::nullopt},
      // Bytes that are not UTF-8 read as U+FFFD, which is not "m".
      {"b\xff.bin", VoiceInfo{"b\xEF\xBF\xBD", "en-gb", "female", ""}},
      {"\xff\x61.bin", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<VoiceInfo> voice = kokoro::voice_info_from_file(c.file);
    ASSERT_EQ(voice.has_value(), c.voice.has_value());
    if (!voice) continue;
    EXPECT_EQ(voice->name, c.voice->name);
    EXPECT_EQ(voice->lang, c.voice->lang);
    EXPECT_EQ(voice->gender, c.voice->gender);
    EXPECT_EQ(voice->grade, c.voice->grade);
  }
}

TEST(VoiceOrder, SortsByLanguageThenListedGradeThenName) {
  std::vector<VoiceInfo> voices;
  for (const kokoro::VoiceGrade& row : kokoro::VOICE_GRADES) {
    voices.push_back(*kokoro::voice_info_from_file(std::string(row.name) + ".bin"));
  }
  voices.push_back(*kokoro::voice_info_from_file("bf_zoe.bin"));
  voices.push_back(*kokoro::voice_info_from_file("am_x.bin"));
  // Starting from the reverse order makes sure the result comes from the comparison and not from
  // the order of the table.
  std::reverse(voices.begin(), voices.end());
  std::stable_sort(voices.begin(), voices.end(), [](const VoiceInfo& a, const VoiceInfo& b) {
    return kokoro::voice_order(a, b) < 0;
  });
  std::vector<std::string> names;
  for (const VoiceInfo& v : voices) names.push_back(v.name);
  // British voices come first because "en-gb" sorts before "en-us"; within a language the grade
  // outweighs the name, so bf_emma precedes bf_alice.
  EXPECT_THAT(names, testing::ElementsAre(
                         "bf_emma", "bf_isabella", "bm_fable", "bm_george", "bf_alice", "bf_lily",
                         "bm_daniel", "bm_lewis", "bf_zoe", "af_heart", "af_bella", "af_nicole",
                         "af_alloy", "af_nova", "af_aoede", "af_kore", "af_sarah", "am_fenrir",
                         "am_michael", "am_puck", "af_sky", "af_jessica", "af_river", "am_echo",
                         "am_eric", "am_liam", "am_onyx", "am_santa", "am_adam", "am_x"));
}

TEST(VoiceOrder, AnUnlistedGradeSortsAfterTheListedOnes) {
  const VoiceInfo listed{"af_b", "en-us", "female", "F+"};
  // By name and by letter this voice would come first; it loses because B is not among the listed
  // grades.
  const VoiceInfo unlisted{"af_a", "en-us", "female", "B"};
  const VoiceInfo same{"af_b", "en-us", "female", "F+"};
  EXPECT_EQ(kokoro::voice_order(listed, unlisted), std::strong_ordering::less);
  EXPECT_EQ(kokoro::voice_order(unlisted, listed), std::strong_ordering::greater);
  EXPECT_EQ(kokoro::voice_order(listed, same), std::strong_ordering::equal);
}

// ---------------------------------------------------------------------------
// The vocabulary and the token ids.

TEST(VocabFromTokenizer, KeepsIntegerMembersByFirstCharacter) {
  // Only values written as integers that fit 64 bits survive, so 3.0, 1e2, "3", null and
  // 9223372036854775808, one past the maximum, drop out. Keys shrink to their first character:
  // "ʊx" is stored under "ʊ", and of "ab" and "a" the value 5 is kept. The empty key and the keys
  // starting with a dollar sign are left out.
  const Result<json::Value> vocab = json::parse(R"({
    "ab": 5, "a": 3, "$": 1, "$x": 8, "x": 3.0, "y": "3", "z": -2, "": 7,
    "big": 9223372036854775808, "m": 9223372036854775807, "e": 1e2, "n": null,
    "ɹ": 40, "ʊx": 41
  })");
  ASSERT_TRUE(vocab.ok()) << vocab.error();
  const kokoro::Vocab ids = kokoro::vocab_from_tokenizer(vocab->as_object());
  const kokoro::Vocab expected = {{U'a', 5},
                                  {U'z', -2},
                                  {U'm', std::numeric_limits<std::int64_t>::max()},
                                  {U'ɹ', 40},
                                  {U'ʊ', 41}};
  EXPECT_EQ(ids, expected);
}

// Unknown characters are skipped without a trace, so there can be fewer ids than characters. That
// is why character_timings takes the phonemes and the vocabulary again to match the two up.
TEST(PhonemeIds, KeepsTheCharactersInTheVocabularyInOrder) {
  const kokoro::Vocab vocab = {{U'a', 1}, {U'ɹ', 7}, {U' ', 16}};
  EXPECT_EQ(kokoro::phoneme_ids("aXɹ a?", vocab), (std::vector<std::int64_t>{1, 7, 16, 1}));
  EXPECT_TRUE(kokoro::phoneme_ids("XYZ", vocab).empty());
}

TEST(FloatsFromBytes, ReadsLittleEndianAndIgnoresStrayBytes) {
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end. Eleven bytes make two floats and leave three over.
  const std::string bytes("\x00\x00\x80\x3f\x00\x00\x00\xc0\x01\x02\x03", 11);
  EXPECT_EQ(kokoro::floats_from_bytes(bytes), (std::vector<float>{1.0f, -2.0f}));
  EXPECT_TRUE(kokoro::floats_from_bytes("abc").empty());
}

// A count of 0 does not mean no threads: it falls back to 4.
TEST(IntraOpThreads, FollowsTheProcessorCountUpToEight) {
  const struct {
    unsigned online;
    int threads;
  } cases[] = {{0, 4}, {1, 1}, {3, 3}, {8, 8}, {9, 8}, {128, 8}};
  for (const auto& c : cases) EXPECT_EQ(kokoro::intra_op_threads(c.online), c.threads) << c.online;
}

// ---------------------------------------------------------------------------
// Token and character timings.

TEST(Timings, SpreadTheDurationsOverTheSamples) {
  using Pairs = std::vector<std::pair<double, double>>;
  const kokoro::Vocab vocab = {{U'a', 1}, {U'b', 2}, {U'c', 3}};
  const float nan = std::nanf("");
  // The first duration is the pad before the first token, so tokens start from the second. In the
  // first case 7200 samples over 2 + 4 + 4 + 2 = 12 units make 600 samples, or 0.025 s at 24000 a
  // second, per unit: a starts at 2 units, 0.05 s, and lasts 4, 0.1 s. X has no token, so it gets
  // no length and sits at 0.15 s, where a ends and b starts.
  const struct {
    const char* name;
    std::string phonemes;
    std::vector<float> durations;
    std::size_t samples;
    Pairs timings;
  } cases[] = {
      {"a character outside the vocabulary sits between its neighbours",
       "aXb",
       {2, 4, 4, 2},
       7200,
       {{0.05, 0.1}, {0.15, 0}, {0.15, 0.1}}},
      {"the durations are stretched to the samples",
       "ab",
       {2, 4, 4, 2},
       14400,
       {{0.1, 0.2}, {0.3, 0.2}}},
      {"fewer durations than tokens leave the rest at the end",
       "abc",
       {2, 4},
       3600,
       {{0.05, 0.1}, {0.15, 0}, {0.15, 0}}},
      {"negative and NaN durations count as 0",
       "ab",
       {2, -4, nan, 2},
       2400,
       {{0.05, 0}, {0.05, 0}}},
      {"durations past the last token still count in the total",
       "ab",
       {2, 4, 4, 2, 8},
       12000,
       {{0.05, 0.1}, {0.15, 0.1}}},
      {"no durations", "aXb", {}, 2400, {{0, 0}, {0, 0}, {0, 0}}},
      {"durations that add up to 0", "ab", {0, 0, 0}, 2400, {{0, 0}, {0, 0}}},
      {"leading characters outside the vocabulary start at 0",
       "Xa",
       {2, 4, 2},
       4800,
       {{0, 0}, {0.05, 0.1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = kokoro::phoneme_ids(c.phonemes, vocab).size();
    const kokoro::TokenTimings tokens = kokoro::token_timings(c.durations, n, c.samples);
    const Pairs timings = kokoro::character_timings(c.phonemes, vocab, tokens);
    ASSERT_EQ(timings.size(), c.timings.size());
    for (std::size_t i = 0; i < timings.size(); ++i) {
      EXPECT_NEAR(timings[i].first, c.timings[i].first, 1e-12) << "start of " << i;
      EXPECT_NEAR(timings[i].second, c.timings[i].second, 1e-12) << "duration of " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Loading.

std::string missing_reason() { return files::os_reason(ENOENT); }

// The cases also fix the order of the steps. An empty folder is blamed on the model, and the
// broken tokenizers are reported though those folders have no voices, so the tokenizer has to be
// read before the voices.
TEST(KokoroLoad, ReportsEachStepsFailure) {
  const struct {
    const char* name;
    void (*build)(DataFolder&);
    // "{}" stands for the data folder; a message ending in ": " is a prefix
    // followed by the runtime's reason.
    std::string message;
  } cases[] = {
      {"no model", [](DataFolder&) {},
       "The voice model isn't installed ({}/model_quantized.onnx is missing). Add it on Corvane's "
       "set-up page."},
      {"the model is a folder",
       [](DataFolder& d) {
         fs::create_directory(d.dir / "model_quantized.onnx");
         d.standin_tokenizer();
         d.standin_voices();
       },
       "Couldn't load the voice model: "},
      {"the model is no ONNX file",
       [](DataFolder& d) {
         write_file(d.dir / "model_quantized.onnx", "not a model");
         d.standin_tokenizer();
         d.standin_voices();
       },
       "Couldn't load the voice model: "},
      {"no tokenizer",
       [](DataFolder& d) {
         d.model();
         d.standin_voices();
       },
       "Couldn't read the voice model's tokenizer.json: " + missing_reason()},
      {"a tokenizer that is not UTF-8",
       [](DataFolder& d) {
         d.model();
         d.tokenizer("{\"model\": {\"vocab\": {\"\xff\": 1}}}");
       },
       "Couldn't read the voice model's tokenizer.json: stream did not contain valid UTF-8"},
      {"a tokenizer with no vocab",
       [](DataFolder& d) {
         d.model();
         d.tokenizer(R"({"model": {"vocabulary": {}}})");
       },
       "The voice model's tokenizer.json has no phoneme list."},
      {"a vocab that is an array",
       [](DataFolder& d) {
         d.model();
         d.tokenizer(R"({"model": {"vocab": ["a", "b"]}})");
       },
       "The voice model's tokenizer.json has no phoneme list."},
      {"a model member that is no object",
       [](DataFolder& d) {
         d.model();
         d.tokenizer(R"({"model": "kokoro"})");
       },
       "The voice model's tokenizer.json has no phoneme list."},
      {"a tokenizer that is an array",
       [](DataFolder& d) {
         d.model();
         d.tokenizer("[]");
       },
       "The voice model's tokenizer.json has no phoneme list."},
      {"no voices folder",
       [](DataFolder& d) {
         d.model();
         d.standin_tokenizer();
       },
       "Couldn't read the voices: " + missing_reason()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder data;
    c.build(data);
    const Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(data.path());
    ASSERT_FALSE(loaded.ok());
    std::string expected = c.message;
    if (const auto at = expected.find("{}"); at != std::string::npos) {
      expected.replace(at, 2, data.path());
    }
    if (expected.ends_with(": ")) {
      EXPECT_THAT(loaded.error(), testing::StartsWith(expected));
      EXPECT_GT(loaded.error().size(), expected.size()) << "no reason given";
    } else {
      EXPECT_EQ(loaded.error(), expected);
    }
  }
}

TEST(KokoroLoad, GivesTheJsonReadersOwnMessageForBadJson) {
  for (const std::string text : {R"({"model": {"vocab": )", R"({"model": {}} x)", "{'a': 1}"}) {
    SCOPED_TRACE(text);
    DataFolder data;
    data.model();
    data.tokenizer(text);
    data.voices_folder();
    const Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(data.path());
    ASSERT_FALSE(loaded.ok());
    const Result<json::Value> parsed = json::parse(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(loaded.error(), parsed.error());
  }
}

TEST(KokoroLoad, NamesTheModelPathAsJoinedToTheFolder) {
  TempFolder empty;
  const fs::path before = fs::current_path();
  fs::current_path(empty.path());
  const Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(".");
  // The working folder belongs to the whole process. It is put back before the first assertion,
  // since a failed one returns early and would leave later tests in a folder that is about to be
  // deleted.
  fs::current_path(before);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(),
            "The voice model isn't installed (./model_quantized.onnx is missing). Add it on "
            "Corvane's set-up page.");
}

// The environment made by a failed load serves the next one.
TEST(KokoroLoad, SucceedsOnceTheMissingFileIsInPlace) {
  DataFolder data;
  data.standin_tokenizer();
  data.standin_voices();
  // At this point just the model is missing; once it is added, the tokenizer is taken away so the
  // second failure comes from a later step.
  ASSERT_FALSE(Kokoro::load(data.path()).ok());
  data.model();
  fs::remove(data.dir / "tokenizer.json");
  const Result<std::unique_ptr<Kokoro>> without_tokenizer = Kokoro::load(data.path());
  ASSERT_FALSE(without_tokenizer.ok());
  EXPECT_THAT(without_tokenizer.error(), testing::StartsWith("Couldn't read the voice model's"));
  data.standin_tokenizer();
  const Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(data.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ((*loaded)->voices().size(), 5u);
}

TEST(KokoroLoad, ListsOnlyVoicePacksInOrder) {
  DataFolder data;
  data.model();
  data.standin_tokenizer();
  data.voices_folder();
  for (const char* name :
       {"af_heart.bin", "ax.bin", "a.bin", ".bin", "cf_test.bin", "bm_george.BIN", "notes.txt"}) {
    write_file(data.voice(name), pack_bytes(256, 0.1f));
  }
  // The kind of entry is not looked at.
  fs::create_directory(data.voice("bf_folder.bin"));
  const Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(data.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  std::vector<std::string> names;
  for (const VoiceInfo& v : (*loaded)->voices()) names.push_back(v.name + " " + v.grade);
  EXPECT_THAT(names, testing::ElementsAre("bf_folder ", "af_heart A", "ax "));
}

TEST(KokoroLoad, AcceptsAnEmptyVocabularyAndAnEmptyVoicesFolder) {
  DataFolder data;
  data.model();
  data.tokenizer(R"({"model": {"vocab": {}}, "other": [1, 2]})");
  data.voices_folder();
  const Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(data.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_TRUE((*loaded)->voices().empty());
  EXPECT_FALSE((*loaded)->in_vocabulary(U'a'));
  // The mix is empty, which is an error once there is something to say. With no character in the
  // vocabulary that refusal does not come, so the call succeeds with nothing in it.
  const Result<Synthesis> said = (*loaded)->synthesize("ab", {}, 1.0f, 1.0f);
  ASSERT_TRUE(said.ok()) << said.error();
  EXPECT_TRUE(said->samples.empty());
  EXPECT_TRUE(said->timings.empty());
}

// The telemetry check runs a load in a process of its own, since the
// environment is made once per process: this test does the load only when
// the parent test below starts it.
constexpr const char* CHILD_MARKER = "CORVANE_KOKORO_TEST_CHILD_LOAD";

// The path of this test program, to start it again.
std::string own_path() {
#ifdef __APPLE__
  // The first call has no room for the path and therefore only stores the size needed. The second
  // fills the buffer, whose size counts the closing zero, so the string is cut back to its text.
  std::uint32_t size = 0;
  ::_NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (::_NSGetExecutablePath(path.data(), &size) != 0) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
#else
  return fs::read_symlink("/proc/self/exe").string();
#endif
}

TEST(KokoroLoadInChild, Loads) {
  if (std::getenv(CHILD_MARKER) == nullptr) GTEST_SKIP() << "run by KokoroLoad.KeepsHomeEmpty";
  const Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(STANDIN);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_TRUE((*loaded)->synthesize("ab", {{"af_heart", 1.0f}}, 1.0f, 1.0f).ok());
}

TEST(KokoroLoad, KeepsHomeEmpty) {
  TempFolder home;
  std::string self = own_path();
  std::string filter = "--gtest_filter=KokoroLoadInChild.Loads";
  std::string home_var = "HOME=" + home.path();
  std::string marker = std::string(CHILD_MARKER) + "=1";
  // posix_spawn wants writable strings and a null pointer at the end of both lists, so the strings
  // above are named variables that stay alive until the call returns.
  char* argv[] = {self.data(), filter.data(), nullptr};
  // The child gets just these two variables, so its home folder is the empty one and nothing else
  // is inherited from the parent's environment.
  char* envp[] = {home_var.data(), marker.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Without this check a child that never got as far as loading would leave the folder empty too,
  // and the test would pass. The exit status has meaning only after WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the load in the child failed";
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    left.push_back(entry.path().string());
  }
  EXPECT_THAT(left, testing::IsEmpty());
}

// ---------------------------------------------------------------------------
// Synthesis through the stand-in model.

// The stand-in speaks a 440 Hz tone whose amplitude is the style's first
// value: the voices' base (0.1 af_heart, 0.2 af_bella, 0.3 am_michael,
// 0.4 bf_emma, 0.5 bm_george) plus 0.001 per row.
double amplitude(const std::vector<float>& samples) {
  // One period is 24000 / 440, about 54.5 samples, so the crest lies near sample 13.6. Dividing by
  // the sine, close to 1 at that point, loses little precision.
  constexpr std::size_t t = 14;  // near a crest
  if (samples.size() <= t) return std::nan("");
  return samples[t] / std::sin(2.0 * std::numbers::pi * 440.0 * t / 24000.0);
}

// Voice packs read by an earlier test may still be held by the shared engine, so a test here must
// not count on a pack being read afresh.
class StandinSynthesis : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(STANDIN);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    kokoro_ = std::move(*loaded).release();
  }
  static void TearDownTestSuite() {
    delete kokoro_;
    kokoro_ = nullptr;
  }
  static Kokoro& kokoro() { return *kokoro_; }

  // The stand-in's token id of a phoneme character.
  static std::int64_t id(char32_t c) {
    static const kokoro::Vocab vocab = [] {
      const Result<json::Value> doc = json::parse(read_file(STANDIN + "/tokenizer.json"));
      return kokoro::vocab_from_tokenizer(doc->find("model")->find("vocab")->as_object());
    }();
    return vocab.at(c);
  }

  static Kokoro* kokoro_;
};
Kokoro* StandinSynthesis::kokoro_ = nullptr;

TEST_F(StandinSynthesis, TimesEveryCharacterOfThePhonemes) {
  // Durations (in 0.025 s): 1.5 for each pad, 2 + id mod 6 for a and b.
  const double a = 2 + id(U'a') % 6;
  const double b = 2 + id(U'b') % 6;
  // With a at 5 units, it starts at 1.5 * 0.025 = 0.0375 s and ends at 6.5 * 0.025 = 0.1625 s,
  // which is where X and b both begin. The two pads of 1.5 add up to 3, so the total is whole and
  // the conversion to a sample count loses nothing.
  const double units = 1.5 + a + b + 1.5;
  const Result<Synthesis> said = kokoro().synthesize("aXb", {{"af_heart", 1.0f}}, 1.0f, 1.0f);
  ASSERT_TRUE(said.ok()) << said.error();
  EXPECT_EQ(said->rate, 24000u);
  EXPECT_EQ(said->samples.size(), static_cast<std::size_t>(units * 600));
  ASSERT_EQ(said->timings.size(), 3u);
  const double unit = 0.025;
  EXPECT_NEAR(said->timings[0].first, 1.5 * unit, 1e-9);
  EXPECT_NEAR(said->timings[0].second, a * unit, 1e-9);
  EXPECT_NEAR(said->timings[1].first, (1.5 + a) * unit, 1e-9);
  EXPECT_EQ(said->timings[1].second, 0.0);
  EXPECT_NEAR(said->timings[2].first, (1.5 + a) * unit, 1e-9);
  EXPECT_NEAR(said->timings[2].second, b * unit, 1e-9);
}

TEST_F(StandinSynthesis, SaysNothingWhenNoCharacterIsInTheVocabulary) {
  for (const std::string phonemes : {"", "X1Z", "$"}) {
    const Result<Synthesis> said = kokoro().synthesize(phonemes, {}, 1.0f, 1.0f);
    ASSERT_TRUE(said.ok()) << said.error();
    EXPECT_TRUE(said->samples.empty());
    EXPECT_EQ(said->rate, 24000u);
    EXPECT_TRUE(said->timings.empty());
  }
}

TEST_F(StandinSynthesis, MixesTheRowOfTheInputLength) {
  const float nan = std::nanf("");
  // The amplitude is the base plus 0.001 times the row, and the row is the number of tokens. Forty
  // tokens give 0.107, so the packs end at row 7. With weights 1 and 3 the shares are 0.25 and
  // 0.75, which makes 0.02525 + 0.15075 = 0.176.
  const struct {
    const char* name;
    std::size_t tokens;
    VoiceMix mix;
    double amplitude;
  } cases[] = {
      {"one token uses row 1", 1, {{"af_heart", 1}}, 0.101},
      {"five tokens use row 5", 5, {{"af_heart", 1}}, 0.105},
      {"longer inputs use the last row", 40, {{"af_heart", 1}}, 0.107},
      {"weights are relative", 1, {{"af_heart", 1}, {"af_bella", 3}}, 0.25 * 0.101 + 0.75 * 0.201},
      {"a voice may come twice", 2, {{"bf_emma", 2}, {"bf_emma", 2}}, 0.402},
      {"a NaN weight counts as 0", 1, {{"af_heart", nan}, {"af_bella", 1}}, 0.201},
      {"a negative weight counts as 0", 1, {{"af_heart", -5}, {"bm_george", 2}}, 0.501},
      {"an unused voice is never looked for", 3, {{"am_michael", 1}, {"missing", 0}}, 0.303},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Synthesis> said = kokoro().synthesize(std::string(c.tokens, 'a'), c.mix, 1, 1);
    ASSERT_TRUE(said.ok()) << said.error();
    EXPECT_NEAR(amplitude(said->samples), c.amplitude, 1e-5);
  }
}

TEST_F(StandinSynthesis, RefusesMixesWithoutAUsableWeight) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::string none = "Give the voice mix a weight above zero.";
  const std::string infinite = "Give every voice in the mix a finite weight.";
  // The phonemes "ab" are in the vocabulary, so the mix is really looked at. In the last case both
  // weights are finite, yet 3e38 + 3e38 passes the largest float, about 3.4e38, and counts as
  // infinite.
  const struct {
    const char* name;
    VoiceMix mix;
    std::string message;
  } cases[] = {
      {"an empty mix", {}, none},
      {"weights of 0", {{"af_heart", 0}, {"missing", 0}}, none},
      {"negative and NaN weights", {{"af_heart", -1}, {"af_bella", std::nanf("")}}, none},
      {"an infinite weight", {{"af_heart", inf}}, infinite},
      {"weights adding up past the largest float",
       {{"af_heart", 3e38f}, {"af_bella", 3e38f}},
       infinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Synthesis> said = kokoro().synthesize("ab", c.mix, 1.0f, 1.0f);
    ASSERT_FALSE(said.ok());
    EXPECT_EQ(said.error(), c.message);
  }
}

TEST_F(StandinSynthesis, ClampsPitchAndSpeed) {
  // "a" lasts 1.5 + 5 + 1.5 = 8 units of 600 samples at model speed 1; the
  // model runs at speed / pitch within 0.25..4, and the output is resampled
  // by the pitch within 0.5..2.
  const struct {
    float speed;
    float pitch;
    std::size_t samples;
  } cases[] = {
      {1.0f, 1.0f, 4800}, {1.0f, 2.0f, 4800}, {1.0f, 3.0f, 4800},  {1.0f, 0.5f, 4800},
      {1.0f, 0.1f, 4800}, {4.0f, 0.5f, 2400}, {10.0f, 1.0f, 1200}, {0.1f, 1.0f, 19200},
      {0.1f, 2.0f, 9600}, {2.0f, 1.0f, 2400},
  };
  // The sample counts above hold only while "a" lasts 5 units, so a change of its id in the
  // tokenizer that alters this stops the test here.
  ASSERT_EQ(2 + id(U'a') % 6, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", pitch " << c.pitch);
    const Result<Synthesis> said = kokoro().synthesize("a", {{"af_heart", 1}}, c.speed, c.pitch);
    ASSERT_TRUE(said.ok()) << said.error();
    EXPECT_EQ(said->samples.size(), c.samples);
  }
  // Past the bounds the result is exactly that of the bound.
  const struct {
    float speed, pitch, same_speed, same_pitch;
  } same[] = {{1, 3, 1, 2}, {1, 0.1f, 1, 0.5f}, {4, 0.5f, 2, 0.5f}, {10, 1, 4, 1}};
  for (const auto& c : same) {
    const Result<Synthesis> beyond = kokoro().synthesize("ab", {{"af_heart", 1}}, c.speed, c.pitch);
    const Result<Synthesis> bound =
        kokoro().synthesize("ab", {{"af_heart", 1}}, c.same_speed, c.same_pitch);
    ASSERT_TRUE(beyond.ok() && bound.ok());
    EXPECT_EQ(beyond->samples, bound->samples) << c.speed << " " << c.pitch;
  }
  // Within its bounds the pitch does not change the length, so the samples themselves have to be
  // compared.
  const Result<Synthesis> plain = kokoro().synthesize("ab", {{"af_heart", 1}}, 1, 1);
  const Result<Synthesis> raised = kokoro().synthesize("ab", {{"af_heart", 1}}, 1, 2);
  ASSERT_TRUE(plain.ok() && raised.ok());
  EXPECT_NE(plain->samples, raised->samples) << "the pitch was not applied";
}

// A data folder with the stand-in model and packs of its own.
class VoicePacks : public testing::Test {
 protected:
  void SetUp() override {
    data_.complete();
    // Three rows, then one row with three stray bytes, then a pack one float short of a row. The
    // names lack the a or b that listed voices start with, yet the first two can be spoken with,
    // so a voice is looked up by its file.
    write_file(data_.voice("three.bin"), pack_bytes(3 * 256, 0.2f));
    write_file(data_.voice("one_row.bin"), pack_bytes(256, 0.4f, 3));
    write_file(data_.voice("short.bin"), pack_bytes(255, 0.6f));
    // Reachable from the voices folder as ../af_heart if names went
    // unchecked.
    fs::copy_file(data_.voice("af_heart.bin"), data_.dir / "af_heart.bin");
    Result<std::unique_ptr<Kokoro>> loaded = Kokoro::load(data_.path());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    kokoro_ = std::move(*loaded);
  }

  Result<Synthesis> say(std::size_t tokens, const std::string& voice) {
    return kokoro_->synthesize(std::string(tokens, 'a'), {{voice, 1.0f}}, 1.0f, 1.0f);
  }

  DataFolder data_;
  std::unique_ptr<Kokoro> kokoro_;
};

TEST_F(VoicePacks, UseTheRowOfTheInputLengthOrTheLast) {
  // The rows of "three" are 0.2, 0.21 and 0.22. Two tokens reach row 2 and five go past the end to
  // the same row; one_row has row 0 alone, so it is used even for one token.
  const struct {
    const char* voice;
    std::size_t tokens;
    double amplitude;
  } cases[] = {
      {"three", 1, 0.21},  {"three", 5, 0.22},  {"three", 2, 0.22},
      {"one_row", 1, 0.4}, {"one_row", 5, 0.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.voice << " with " << c.tokens << " tokens");
    const Result<Synthesis> said = say(c.tokens, c.voice);
    ASSERT_TRUE(said.ok()) << said.error();
    EXPECT_NEAR(amplitude(said->samples), c.amplitude, 1e-5);
  }
}

TEST_F(VoicePacks, RefuseNamesThatAreNoVoice) {
  // Names with a slash, dot, space or accent get the same answer as a missing voice, so the
  // message does not tell whether the name or the file was at fault.
  std::vector<std::string> names = {"../af_heart",  "missing",         "af heart",    "",
                                    "af_heart.bin", "voices/af_heart", "af_h\xC3\xA9"};
  // A name differing only in case names another file only where the file
  // system tells them apart (not on macOS's usual one).
  if (!fs::exists(data_.voice("AF_HEART.bin"))) names.push_back("AF_HEART");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Result<Synthesis> said = say(2, name);
    ASSERT_FALSE(said.ok());
    EXPECT_EQ(said.error(), "There is no voice called " + name + ".");
  }
}

TEST_F(VoicePacks, ReadADamagedPackAgainUntilItIsMended) {
  const std::string damaged = "The voice short is damaged: add the voice again on the set-up page.";
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Result<Synthesis> said = say(2, "short");
    ASSERT_FALSE(said.ok());
    EXPECT_EQ(said.error(), damaged);
  }
  // The same engine is used after the file is mended, so the pack must be read from disk again;
  // loading anew is not needed.
  write_file(data_.voice("short.bin"), pack_bytes(256, 0.6f));
  const Result<Synthesis> said = say(2, "short");
  ASSERT_TRUE(said.ok()) << said.error();
  EXPECT_NEAR(amplitude(said->samples), 0.6, 1e-5);
}

TEST_F(VoicePacks, AreReadOnceAndKept) {
  ASSERT_TRUE(say(2, "af_bella").ok());
  fs::remove(data_.voice("af_bella.bin"));
  const Result<Synthesis> again = say(2, "af_bella");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_NEAR(amplitude(again->samples), 0.202, 1e-5);

  // A pack read for a mix that then fails is kept as well.
  const Result<Synthesis> failed =
      kokoro_->synthesize("aa", {{"af_heart", 1}, {"missing", 1}}, 1.0f, 1.0f);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "There is no voice called missing.");
  // Nothing in this test but the failed mix has asked for af_heart, so the success below depends
  // on that mix having kept the pack.
  fs::remove(data_.voice("af_heart.bin"));
  const Result<Synthesis> kept = say(2, "af_heart");
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_NEAR(amplitude(kept->samples), 0.102, 1e-5);
}

}  // namespace
}  // namespace corvane
