#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "main/render.h"

namespace corvane::app {
namespace {

using frontend::Chunk;
using frontend::WordSpan;

// Gives back fixed timings and records what it was asked.
class FakeBackend : public VoiceBackend {
 public:
  Timings timings;
  float speed = 0, pitch = 0;
  Result<Synthesis> synthesize(std::string_view, const VoiceMix&, float s, float p) override {
    speed = s;
    pitch = p;
    Synthesis out;
    out.samples.assign(10, 0.5f);
    out.timings = timings;
    return out;
  }
};

class FailingBackend : public VoiceBackend {
 public:
  Result<Synthesis> synthesize(std::string_view, const VoiceMix&, float, float) override {
    return fail("no voice");
  }
};

TEST(Viseme, Table) {
  struct Case {
    char32_t c;
    const char* code;
  } cases[] = {{U'h', "kk"}, {U'ɾ', "DD"},  {U'ː', "sil"}, {U'Q', "oh"}, {U'W', "aa"},
               {U'A', "E"},  {U'B', "sil"}, {U'ʤ', "CH"},  {U'ᵻ', "ih"}, {U',', "sil"}};
  for (const Case& c : cases) EXPECT_STREQ(viseme(c.c), c.code) << static_cast<int>(c.c);
}

TEST(PhonemeTimings, SkipsSpacesStressAndSilentCharacters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // ˈh i space , with durations: stress timed 0.1, h 0.2, i 0, space, comma NaN
  const Timings timings = {{0.0, 0.1}, {0.1, 0.2}, {0.3, 0.0}, {0.3, 0.1}, {0.4, nan}, {0.5, 0.1}};
  // Of six characters two remain. The stress mark and the space go although they have time, "i"
  // goes for its zero duration and the comma for its NaN. The full stop stays: a "sil" viseme is
  // no reason to drop a character.
  const auto out = phoneme_timings(U"ˈhi ,.", timings);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].phoneme, "h");
  EXPECT_STREQ(out[0].viseme, "kk");
  EXPECT_DOUBLE_EQ(out[0].end, 0.1 + 0.2);
  EXPECT_EQ(out[1].phoneme, ".");
  EXPECT_STREQ(out[1].viseme, "sil");
}

TEST(PhonemeTimings, NoTimingsGiveNothing) { EXPECT_TRUE(phoneme_timings(U"abc", {}).empty()); }

TEST(WordTimings, SpansAgainstTimings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Spans run from their first index up to, but not including, their second. For 0 to 3 the end is
  // 0.05 + 0.1 = 0.15. Where no duration in the span is positive, the end equals the start, as
  // with 4 to 5, whose NaN gives 0.2 and 0.2. With five timings, a span up to 6 is dropped whole.
  const Timings timings = {{0.0, 0.05}, {0.05, 0.0}, {0.05, 0.1}, {0.15, 0.0}, {0.2, nan}};
  struct Case {
    WordSpan span;
    bool kept;
    double start, end;
  } cases[] = {
      {{"stress first", 0, 3, false}, true, 0.0, 0.15},
      {{"zero durations", 3, 4, false}, true, 0.15, 0.15},
      {{"first positive later", 1, 3, false}, true, 0.05, 0.15},
      {{"nan end ignored", 3, 5, false}, true, 0.15, 0.15},
      {{"to at the end", 4, 5, false}, true, 0.2, 0.2},
      {{"to past the end", 4, 6, false}, false, 0, 0},
      {{"empty", 2, 2, false}, false, 0, 0},
      {{"reversed", 3, 1, false}, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto out = word_timings({c.span}, timings);
    ASSERT_EQ(out.size(), c.kept ? 1u : 0u) << c.span.text;
    if (!c.kept) continue;
    EXPECT_EQ(out[0].text, c.span.text);
    EXPECT_DOUBLE_EQ(out[0].start, c.start) << c.span.text;
    EXPECT_DOUBLE_EQ(out[0].end, c.end) << c.span.text;
  }
}

TEST(RenderChunk, MultipliesSpeedAndPitchInSinglePrecision) {
  FakeBackend backend;
  backend.timings = {{0.0, 0.1}, {0.1, 0.1}};
  Chunk chunk{"hi", "hi", {{"hi", 0, 2, false}}, 0.12f, 1.2f, 1.1f};
  const Result<Said> said = render_chunk(backend, chunk, {{"af_heart", 1.0f}}, 0.5f, 1.2f);
  ASSERT_TRUE(said.ok());
  // Compared exactly, so the factors must be multiplied as floats; a product taken in double and
  // narrowed later could differ in the last bit.
  EXPECT_EQ(backend.speed, 0.5f * 1.2f);
  EXPECT_EQ(backend.pitch, 1.2f * 1.1f);
  EXPECT_EQ(said->sound.samples.size(), 10u);
  EXPECT_EQ(said->sound.rate, 24000u);
  ASSERT_EQ(said->words.size(), 1u);
  EXPECT_DOUBLE_EQ(said->words[0].end, 0.2);
  EXPECT_EQ(said->phonemes.size(), 2u);
}

TEST(RenderChunk, PassesTheBackendMessageUp) {
  FailingBackend backend;
  const Result<Said> said = render_chunk(backend, Chunk{}, {}, 1.0f, 1.0f);
  ASSERT_FALSE(said.ok());
  EXPECT_EQ(said.error(), "no voice");
}

}  // namespace
}  // namespace corvane::app
