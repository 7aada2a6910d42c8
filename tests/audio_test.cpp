/*
 * Pins down the bytes of the WAV image, the Base64 text and the exact output of the resampler. The
 * WAV tests build a Sound, encode it and read fields back at fixed offsets through small
 * little-endian readers. The resampling tests compare floats for exact equality, so a change in
 * rounding or in the order of arithmetic shows up as a failure. Unusual input such as NaN,
 * infinities and empty vectors has an expected result too.
 */
#include "audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Builds the value from the highest byte down, so the bytes C0 5D 00 00 read as 0x5DC0, which is
// 24000. The cast to unsigned char keeps a byte above 0x7F from being sign-extended over the
// others. The caller must make sure that four bytes exist at the offset.
std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return v;
}

std::uint16_t u16_at(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

// Skips the 44 header bytes, then two bytes per sample. The signed cast turns the stored pattern
// 0x8001 back into -32767.
std::int16_t sample_at(const std::string& wav, std::size_t index) {
  return static_cast<std::int16_t>(u16_at(wav, 44 + 2 * index));
}

TEST(Wav, EmptySoundIsTheHeaderAlone) {
  const std::string wav = Sound{{}, 24000}.wav();
  // Fatal on purpose: the reads below index fixed offsets and would run past a shorter string.
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out the 8 bytes of its own tag and size field: 44 - 8 = 36.
  EXPECT_EQ(u32_at(wav, 4), 36u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32_at(wav, 16), 16u);
  EXPECT_EQ(u16_at(wav, 20), 1u);  // PCM
  EXPECT_EQ(u16_at(wav, 22), 1u);  // mono
  EXPECT_EQ(u32_at(wav, 24), 24000u);
  // Bytes per second: 24000 samples of 2 bytes each.
  EXPECT_EQ(u32_at(wav, 28), 48000u);
  EXPECT_EQ(u16_at(wav, 32), 2u);
  EXPECT_EQ(u16_at(wav, 34), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32_at(wav, 40), 0u);
}

// Five samples take 10 bytes, so the image is 44 + 10 = 54 long, the RIFF size is 36 + 10 = 46 and
// the data size is 10. The byte rate follows the sample rate: 16000 * 2 = 32000.
TEST(Wav, SizesFollowTheSampleCount) {
  const std::string wav = Sound{std::vector<float>(5, 0.0f), 16000}.wav();
  ASSERT_EQ(wav.size(), 54u);
  EXPECT_EQ(u32_at(wav, 4), 46u);
  EXPECT_EQ(u32_at(wav, 24), 16000u);
  EXPECT_EQ(u32_at(wav, 28), 32000u);
  EXPECT_EQ(u32_at(wav, 40), 10u);
}

// Clipping comes before scaling by 32767, so the range is symmetric and -1.5 gives -32767, not
// -32768. NaN of either sign becomes silence.
TEST(Wav, SamplesAreClippedScaledAndRoundedAwayFromZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float sample;
    std::int16_t pcm;
  } cases[] = {
      {0.5f, 16384},  // 16383.5 rounds away from zero
      {-0.5f, -16384},    {1.5f, 32767},       {-1.5f, -32767},      {0.0f, 0},
      {1.0f, 32767},      {-1.0f, -32767},     {inf, 32767},         {-inf, -32767},
      {std::nanf(""), 0}, {-std::nanf(""), 0}, {1.4f / 32767.0f, 1}, {-2.6f / 32767.0f, -3},
  };
  std::vector<float> samples;
  for (const auto& c : cases) samples.push_back(c.sample);
  const std::string wav = Sound{samples, 24000}.wav();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(sample_at(wav, i), cases[i].pcm) << "sample " << samples[i];
  }
}

// The encoder's rounding must agree with std::round on every scaled value,
// including those just below and above a half.
TEST(Wav, RoundingAgreesWithRoundNearHalves) {
  std::vector<float> samples;
  // Each step adds the float closest to a half after scaling and its two neighbours. At k = 32767
  // the value lies just above 1, so clipping is covered as well.
  for (int k = -32767; k <= 32767; k += 97) {
    const float half = (static_cast<float>(k) + 0.5f) / 32767.0f;
    samples.push_back(half);
    samples.push_back(std::nextafter(half, 2.0f));
    samples.push_back(std::nextafter(half, -2.0f));
  }
  samples.push_back(std::numeric_limits<float>::denorm_min());
  samples.push_back(-std::numeric_limits<float>::denorm_min());
  const std::string wav = Sound{samples, 24000}.wav();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The reference clips first and then scales in single precision, so the product being rounded
    // is a float, not a double.
    const float x = std::fmin(std::fmax(samples[i], -1.0f), 1.0f);
    EXPECT_EQ(sample_at(wav, i), static_cast<std::int16_t>(std::round(x * 32767.0f)))
        << "sample " << samples[i];
  }
}

TEST(Base64, EncodesAsRfc4648) {
  // The explicit lengths are needed because these strings hold zero bytes, at which construction
  // from a plain literal would stop. Four bytes make one full group of three and one left over,
  // hence the "==" padding.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\xfd\x00", 4), "//79AA=="},
      {std::string("\x00\x10\x83", 3), "ABCD"},
  };
  for (const auto& c : cases) EXPECT_EQ(audio::base64(c.bytes), c.text) << c.text;
}

// Three samples or fewer come back unchanged whatever these factors ask for. Six samples at
// 1.00005 would otherwise shrink, since 6 / 1.00005 is about 5.9997 and its floor is 5.
TEST(SpeedUp, ShortInputsAndFactorsNearOneAreCopied) {
  const struct {
    std::vector<float> samples;
    float factor;
  } cases[] = {
      {{0.1f, 0.2f, 0.3f}, 2.0f},     {{0.1f, 0.2f, 0.3f}, 0.5f},     {{}, 2.0f},
      {{1, 2, 3, 4, 5, 6}, 1.00005f}, {{1, 2, 3, 4, 5, 6}, 0.99995f}, {{1, 2, 3, 4, 5, 6}, 1.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(audio::speed_up(c.samples, c.factor), c.samples);
}

TEST(SpeedUp, FactorTwoKeepsEveryOtherSample) {
  const std::vector<float> samples = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(audio::speed_up(samples, 2.0f), (std::vector<float>{0, 2, 4, 6}));
}

// Halfway between samples the weights are -1, 9, 9, -1 over 16. At 0.5 the neighbours 1, 1, 2, 4
// give 22 / 16 = 1.375; at 3.5 the neighbours 4, 8, 8, 8 give 132 / 16 = 8.25, so the output can
// exceed the largest input.
TEST(SpeedUp, NeighboursAreClampedAtBothEnds) {
  // Positions 0.5 (index -1 read as 0) and 3.5 (indexes 4 and 5 read as 3).
  const std::vector<float> samples = {1, 2, 4, 8};
  EXPECT_EQ(audio::speed_up(samples, 0.5f),
            (std::vector<float>{1.0f, 1.375f, 2.0f, 2.8125f, 4.0f, 6.125f, 8.0f, 8.25f}));
}

// Bit for bit, with each single-precision operation rounded on its own.
TEST(SpeedUp, InterpolationFollowsTheOperationOrder) {
  const std::vector<float> samples = {0.1f, 0.7f, -0.3f, 0.9f, 0.2f, -0.8f};
  // Hexadecimal literals state the floats exactly. Fusing a multiply with an add, or keeping wider
  // intermediates, could change a last bit and fail the comparison.
  const std::vector<float> expected = {0x1.99999ap-4f, 0x1.3cc64p-1f,  0x1.3d07cap-2f,
                                       -0x1.0acdap-2f, 0x1.7e2822p-1f, 0x1.600002p-1f,
                                       0x1.a371p-9f,   -0x1.7a71dep-1f};
  EXPECT_EQ(audio::speed_up(samples, 0.7f), expected);
}

// For example, 10 / 3 is 3.33 and gives 3, while 4 / 1.5 is 2.67 and gives 2.
TEST(SpeedUp, CountIsTheFloorOfLengthOverFactor) {
  const struct {
    std::size_t n;
    float factor;
    std::size_t count;
  } cases[] = {
      {10, 3.0f, 3}, {10, 0.5f, 20}, {4, 1.5f, 2}, {1000, 1.25f, 800}, {7, 0.9999f, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(audio::speed_up(std::vector<float>(c.n, 0.25f), c.factor).size(), c.count)
        << c.n << " by " << c.factor;
  }
}

// Factors whose count is negative, NaN, infinite or beyond any sound give no
// samples rather than an undefined conversion or an unbounded allocation.
TEST(SpeedUp, UnusableFactorsGiveNoSamples) {
  const float factors[] = {0.0f,
                           -0.0f,
                           -1.0f,
                           std::nanf(""),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           1e-30f};
  // Sixteen samples are enough to get beyond the copying of short inputs, so the factor itself
  // decides the result.
  const std::vector<float> samples(16, 0.5f);
  for (float factor : factors) EXPECT_TRUE(audio::speed_up(samples, factor).empty()) << factor;
}

// The count is the caller's, not derived from the factor: four samples at step 0.5 could fill
// eight places, but only the first three are produced.
TEST(CubicResample, GivesTheCountAskedFor) {
  const std::vector<float> samples = {1, 2, 4, 8};
  const std::vector<float> out = audio::cubic_resample(samples, 0.5f, 3);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 1.375f, 2.0f}));
  // Positions past the end read the last sample.
  EXPECT_EQ(audio::cubic_resample(samples, 10.0f, 3), (std::vector<float>{1.0f, 8.0f, 8.0f}));
  // Far past the end all four neighbours are the last sample, yet the
  // interpolation still rounds with the position's own t: at 8.75, 0.3 comes
  // out one step above itself.
  const std::vector<float> far =
      audio::cubic_resample(std::vector<float>{0.1f, 0.2f, 0.5f, 0.3f}, 1.75f, 6);
  ASSERT_EQ(far.size(), 6u);
  EXPECT_EQ(far[4], 0.3f);  // 7.0
  EXPECT_EQ(far[5], 0x1.333336p-2f);
}

}  // namespace
}  // namespace corvane
