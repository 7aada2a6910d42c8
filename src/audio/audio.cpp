#include "audio/audio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

constexpr std::size_t WAV_HEADER_SIZE = 44;

void put_u16(char*& out, std::uint16_t v) {
  *out++ = static_cast<char>(v & 0xFF);
  *out++ = static_cast<char>(v >> 8);
}

void put_u32(char*& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<char>((v >> shift) & 0xFF);
}

void put_tag(char*& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) *out++ = tag[i];
}

// Clipped to -1..1, scaled by 32767 in single precision and rounded with
// halves away from zero; NaN gives 0.
//
// Written without comparisons of floats so that the compiler converts
// several samples at once: the clipping looks at the magnitude bits (above
// those of 1.0 is too loud or infinite, above those of infinity is NaN), and
// adding the float just below 0.5 with the value's sign, then truncating,
// rounds exactly as std::round does for every float within ±32767 (checked
// over all of them).
std::int16_t pcm16(float x) {
  const auto bits = std::bit_cast<std::int32_t>(x);
  const std::int32_t magnitude = bits & 0x7fffffff;
  const std::int32_t full_scale = (bits & INT32_MIN) | std::bit_cast<std::int32_t>(1.0f);
  const std::int32_t too_loud = -static_cast<std::int32_t>(magnitude > 0x3f800000);
  const std::int32_t is_number = -static_cast<std::int32_t>(magnitude <= 0x7f800000);
  const std::int32_t clipped = ((full_scale & too_loud) | (bits & ~too_loud)) & is_number;
  const float scaled = std::bit_cast<float>(clipped) * 32767.0f;
  constexpr float JUST_BELOW_HALF = 0x1.fffffep-2f;
  return static_cast<std::int16_t>(
      static_cast<std::int32_t>(scaled + std::copysign(JUST_BELOW_HALF, scaled)));
}

// The samples as little-endian 16-bit values, a block at a time.
void put_samples(char* out, const float* samples, std::size_t n) {
  constexpr std::size_t BLOCK = 512;
  std::int16_t block[BLOCK];
  for (std::size_t done = 0; done < n; done += BLOCK) {
    const std::size_t count = std::min(BLOCK, n - done);
    for (std::size_t i = 0; i < count; ++i) block[i] = pcm16(samples[done + i]);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out + 2 * done, block, 2 * count);
    } else {
      char* at = out + 2 * done;
      for (std::size_t i = 0; i < count; ++i) put_u16(at, static_cast<std::uint16_t>(block[i]));
    }
  }
}

}  // namespace

std::string Sound::wav() const {
  const std::size_t n = samples.size();
  // The size fields are 32-bit; sounds too long for them wrap, as the format
  // cannot say more.
  const std::uint32_t data_size = static_cast<std::uint32_t>(n) * 2u;
  std::string bytes(WAV_HEADER_SIZE + 2 * n, '\0');
  char* out = bytes.data();
  put_tag(out, "RIFF");
  put_u32(out, data_size + 36u);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, rate);
  put_u32(out, rate * 2u);
  put_u16(out, 2);   // block align
  put_u16(out, 16);  // bits per sample
  put_tag(out, "data");
  put_u32(out, data_size);
  put_samples(out, samples.data(), n);
  return bytes;
}

namespace audio {

namespace {

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters for every 12 bits, so that three bytes take two
// look-ups instead of four.
struct Base64Pairs {
  char pair[4096][2];
  constexpr Base64Pairs() : pair() {
    for (int v = 0; v < 4096; ++v) {
      pair[v][0] = BASE64_ALPHABET[v >> 6];
      pair[v][1] = BASE64_ALPHABET[v & 63];
    }
  }
};
constexpr Base64Pairs BASE64_PAIRS;

}  // namespace

std::string base64(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::string text(4 * ((n + 2) / 3), '=');
  char* out = text.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, out += 4) {
    const std::uint32_t group =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(out, BASE64_PAIRS.pair[group >> 12], 2);
    std::memcpy(out + 2, BASE64_PAIRS.pair[group & 0xFFF], 2);
  }
  if (const std::size_t rest = n - i; rest > 0) {
    std::uint32_t group = std::uint32_t{in[i]} << 16;
    if (rest == 2) group |= std::uint32_t{in[i + 1]} << 8;
    out[0] = BASE64_ALPHABET[group >> 18];
    out[1] = BASE64_ALPHABET[(group >> 12) & 63];
    if (rest == 2) out[2] = BASE64_ALPHABET[(group >> 6) & 63];
  }
  return text;
}

std::vector<float> speed_up(std::span<const float> samples, float factor) {
  const std::size_t n = samples.size();
  if (n < 4 || std::fabs(factor - 1.0f) < 0.0001f) return {samples.begin(), samples.end()};
  const double exact = std::floor(static_cast<double>(n) / static_cast<double>(factor));
  // NaN, negative and infinite counts (a factor that is NaN, negative or 0)
  // and counts no sound can hold give no samples instead of undefined
  // conversions or an unbounded allocation.
  if (!(exact >= 0.0 && exact <= static_cast<double>(MAX_SAMPLES))) return {};
  return cubic_resample(samples, factor, static_cast<std::size_t>(exact));
}

namespace {

// One Catmull-Rom step, each single-precision operation on its own; T is
// float or a vector of floats, whose lanes round exactly as float does.
template <class T>
inline T catmull_rom(T p0, T p1, T p2, T p3, T t) {
  T a = ((p0 + p0) + p1 * -5.0f) + p2 * 4.0f;
  a = a - p3;
  const T b = (p3 + (p1 - p2) * 3.0f) - p0;
  const T c = (a + b * t) * t;
  return p1 + (t * 0.5f) * ((p2 - p0) + c);
}

// The interpolation at position x, neighbours clamped into the input.
float sample_at(const float* s, std::int64_t last, double x) {
  const double floor_x = std::floor(x);
  const auto t = static_cast<float>(x - floor_x);
  // For k below -2 or above last + 1 every neighbour clamps to the same end
  // sample, so holding k within those bounds reads the same samples and keeps
  // the integer conversion defined for any position. t stays that of x: the rounding of
  // each operation makes the result depend on it even when all four
  // neighbours are equal.
  double held = floor_x;
  if (!(held >= -2.0)) held = -2.0;  // NaN included
  if (held > static_cast<double>(last) + 1.0) held = static_cast<double>(last) + 1.0;
  const auto k = static_cast<std::int64_t>(held);
  auto at = [&](std::int64_t j) { return s[j < 0 ? 0 : (j > last ? last : j)]; };
  return catmull_rom(at(k - 1), at(k), at(k + 1), at(k + 2), t);
}

using Floats4 = float __attribute__((vector_size(16)));

Floats4 load4(const float* p) {
  Floats4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Four outputs whose neighbours all lie inside the input: each output's four
// neighbours are one unaligned load, transposed so that the arithmetic runs
// on all four outputs at once.
void four_inside(const float* s, const double (&x)[4], float* out) {
  Floats4 rows[4];
  float t[4];
  for (int j = 0; j < 4; ++j) {
    const auto k = static_cast<std::int64_t>(x[j]);  // x > 0: truncation is the floor
    t[j] = static_cast<float>(x[j] - static_cast<double>(k));
    rows[j] = load4(s + (k - 1));
  }
  const Floats4 ab_low = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
  const Floats4 ab_high = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
  const Floats4 cd_low = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
  const Floats4 cd_high = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
  const Floats4 p0 = __builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5);
  const Floats4 p1 = __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7);
  const Floats4 p2 = __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5);
  const Floats4 p3 = __builtin_shufflevector(ab_high, cd_high, 2, 3, 6, 7);
  const Floats4 y = catmull_rom(p0, p1, p2, p3, load4(t));
  std::memcpy(out, &y, sizeof y);
}

}  // namespace

std::vector<float> cubic_resample(std::span<const float> samples, float factor, std::size_t count) {
  const std::size_t n = samples.size();
  if (n == 0) return std::vector<float>(count, 0.0f);
  std::vector<float> result(count);
  float* out = result.data();
  const float* s = samples.data();
  const double step = static_cast<double>(factor);
  const auto last = static_cast<std::int64_t>(n) - 1;
  // Positions whose neighbours k-1 .. k+2 all lie inside the input.
  const double inside_end = static_cast<double>(last - 1);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const double x[4] = {static_cast<double>(i) * step, static_cast<double>(i + 1) * step,
                         static_cast<double>(i + 2) * step, static_cast<double>(i + 3) * step};
    // The positions run monotonically, so the two ends bound the four.
    if (x[0] >= 1.0 && x[0] < inside_end && x[3] >= 1.0 && x[3] < inside_end) {
      four_inside(s, x, out + i);
    } else {
      for (int j = 0; j < 4; ++j) out[i + j] = sample_at(s, last, x[j]);
    }
  }
  for (; i < count; ++i) out[i] = sample_at(s, last, static_cast<double>(i) * step);
  return result;
}

}  // namespace audio

}  // namespace corvane
