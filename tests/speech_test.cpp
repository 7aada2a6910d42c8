#include "speech/speech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

// While this is not zero, every allocation of at least that many bytes fails,
// so a test can run one step out of memory.
namespace {
std::size_t failing_size = 0;
}
// None of the three is inlined, so the compiler pairs neither malloc() with
// operator delete nor a new-expression with free().
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (failing_size != 0 && size >= failing_size) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace corvane {
namespace {

// A piece of two samples with one word and one phoneme timed in it.
Said piece(std::uint32_t rate) {
  // The times run past the two samples at the rates used here, which does no harm: these tests
  // look only at how far the times are moved.
  Said said;
  said.sound = Sound{{0.25f, -0.25f}, rate};
  said.words.push_back(WordTiming{"hi", 0.01, 0.05});
  said.phonemes.push_back(PhonemeTiming{"h", "kk", 0.01, 0.03});
  return said;
}

Said sound_of(std::size_t samples, std::uint32_t rate) {
  Said said;
  said.sound = Sound{std::vector<float>(samples, 0.5f), rate};
  return said;
}

TEST(SaidAppend, IntoAnEmptySaidCopiesThePiece) {
  Said said;
  said.append(piece(24000), 0.0);
  EXPECT_EQ(said.sound.rate, 24000u);
  EXPECT_EQ(said.sound.samples, (std::vector<float>{0.25f, -0.25f}));
  ASSERT_EQ(said.words.size(), 1u);
  EXPECT_EQ(said.words[0].text, "hi");
  EXPECT_EQ(said.words[0].start, 0.01);
  EXPECT_EQ(said.words[0].end, 0.05);
  ASSERT_EQ(said.phonemes.size(), 1u);
  EXPECT_EQ(said.phonemes[0].phoneme, "h");
  // The viseme is a C string, so its characters are compared, not its address.
  EXPECT_STREQ(said.phonemes[0].viseme, "kk");
  EXPECT_EQ(said.phonemes[0].start, 0.01);
  EXPECT_EQ(said.phonemes[0].end, 0.03);
}

TEST(SaidAppend, GapsBecomeSilenceAndMoveThePiece) {
  const double inf = std::numeric_limits<double>::infinity();
  // The silence is gap times rate, rounded to whole samples: 0.12 * 24000 gives 2880, 0.625 * 4 =
  // 2.5 gives 3, and 0.1 * 4 = 0.4 gives 0.
  const struct {
    const char* name;
    std::size_t before;  // samples already in the Said
    std::uint32_t rate;
    double gap;
    std::size_t silence;
  } cases[] = {
      {"a sentence pause", 24000, 24000, 0.12, 2880},
      {"a product of exactly 2.5 rounds up", 10, 4, 0.625, 3},
      {"a product below a half gives none", 10, 4, 0.1, 0},
      {"no gap", 7, 24000, 0.0, 0},
      {"a negative gap", 100, 24000, -1.0, 0},
      {"a NaN gap", 100, 24000, std::nan(""), 0},
      {"negative infinity", 100, 24000, -inf, 0},
      // Silence no sound could hold is left out rather than allocated.
      {"positive infinity", 100, 24000, inf, 0},
      {"a gap of 1e300 seconds", 100, 24000, 1e300, 0},
      {"a gap past what a WAV can hold", 100, 24000, 1e6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Said said = sound_of(c.before, c.rate);
    said.append(piece(c.rate), c.gap);
    // The 2 is the piece's own samples. A wrong size must stop the test before the indexing below.
    ASSERT_EQ(said.sound.samples.size(), c.before + c.silence + 2);
    for (std::size_t i = c.before; i < c.before + c.silence; ++i) {
      ASSERT_EQ(said.sound.samples[i], 0.0f);
    }
    EXPECT_EQ(said.sound.samples[c.before + c.silence], 0.25f);
    // The shift follows the rounded sample count, not the requested gap: 10 + 3 samples at rate 4
    // give 3.25 seconds, where the bare gap would give 3.125.
    const double offset = static_cast<double>(c.before + c.silence) / c.rate;
    ASSERT_EQ(said.words.size(), 1u);
    EXPECT_DOUBLE_EQ(said.words[0].start, 0.01 + offset);
    EXPECT_DOUBLE_EQ(said.words[0].end, 0.05 + offset);
    ASSERT_EQ(said.phonemes.size(), 1u);
    EXPECT_DOUBLE_EQ(said.phonemes[0].start, 0.01 + offset);
    EXPECT_DOUBLE_EQ(said.phonemes[0].end, 0.03 + offset);
  }
}

// A sound without the silence it was asked for would be wrong speech given
// as a success; the failure goes up so the request can end with it.
TEST(SaidAppend, NoMemoryForTheSilenceIsAFailureNotAShorterSound) {
  Said said = sound_of(10, 24000);
  failing_size = 1 << 16;  // one second of silence takes 96,000 bytes
  EXPECT_THROW(said.append(piece(24000), 1.0), std::bad_alloc);
  failing_size = 0;
}

TEST(SaidAppend, AnEmptyPieceStillAddsItsSilence) {
  Said said = sound_of(10, 100);
  said.append(Said{Sound{{}, 100}, {}, {}}, 0.5);
  // 10 samples plus 0.5 * 100 of silence.
  EXPECT_EQ(said.sound.samples.size(), 60u);
  EXPECT_TRUE(said.words.empty());
  EXPECT_TRUE(said.phonemes.empty());
}

TEST(SaidAppend, KeepsItsRateWhenThePieceHasAnother) {
  Said said = sound_of(8000, 8000);
  said.append(piece(24000), 0.0);
  EXPECT_EQ(said.sound.rate, 8000u);
  // The piece's two samples are added without resampling, and its times move by 8000 / 8000 = 1
  // second.
  EXPECT_EQ(said.sound.samples.size(), 8002u);
  EXPECT_DOUBLE_EQ(said.words[0].start, 1.01);
}

TEST(SaidAppend, JoinsPiecesInOrder) {
  Said said;
  for (int i = 0; i < 3; ++i) said.append(piece(100), i == 0 ? 0.0 : 0.1);
  // 2 samples, 10 of silence, 2, 10, 2.
  EXPECT_EQ(said.sound.samples.size(), 26u);
  ASSERT_EQ(said.words.size(), 3u);
  // The second piece starts after 12 samples at rate 100, the third after 24.
  EXPECT_DOUBLE_EQ(said.words[1].start, 0.12 + 0.01);
  EXPECT_DOUBLE_EQ(said.words[2].start, 0.24 + 0.01);
}

}  // namespace
}  // namespace corvane
