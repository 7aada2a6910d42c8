#include "audio/audio.h"

#include <cmath>
#include <cstdint>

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
// halves away from zero; NaN gives 0. The rounding adds ±0.5 in double
// precision, where the sum of a float below 2^15 and 0.5 is exact (or, for
// tiny values, cannot reach the next integer), then truncates: the same result
// as std::round at a fraction of its cost.
std::int16_t pcm16(float x) {
  if (std::isnan(x)) return 0;
  if (x < -1.0f) x = -1.0f;
  if (x > 1.0f) x = 1.0f;
  const double scaled = static_cast<double>(x * 32767.0f);
  return static_cast<std::int16_t>(scaled + std::copysign(0.5, scaled));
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
  for (float x : samples) put_u16(out, static_cast<std::uint16_t>(pcm16(x)));
  return bytes;
}

namespace audio {

std::string base64(std::string_view bytes) {
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t n = bytes.size();
  std::string text(4 * ((n + 2) / 3), '=');
  char* out = text.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t group =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    *out++ = ALPHABET[group >> 18];
    *out++ = ALPHABET[(group >> 12) & 63];
    *out++ = ALPHABET[(group >> 6) & 63];
    *out++ = ALPHABET[group & 63];
  }
  if (const std::size_t rest = n - i; rest > 0) {
    std::uint32_t group = std::uint32_t{in[i]} << 16;
    if (rest == 2) group |= std::uint32_t{in[i + 1]} << 8;
    out[0] = ALPHABET[group >> 18];
    out[1] = ALPHABET[(group >> 12) & 63];
    if (rest == 2) out[2] = ALPHABET[(group >> 6) & 63];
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

// One Catmull-Rom step, each single-precision operation on its own.
inline float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  float a = ((p0 + p0) + p1 * -5.0f) + p2 * 4.0f;
  a = a - p3;
  const float b = (p3 + (p1 - p2) * 3.0f) - p0;
  const float c = (a + b * t) * t;
  return p1 + (t * 0.5f) * ((p2 - p0) + c);
}

}  // namespace

std::vector<float> cubic_resample(std::span<const float> samples, float factor, std::size_t count) {
  const std::size_t n = samples.size();
  if (n == 0) return std::vector<float>(count, 0.0f);
  std::vector<float> out(count);
  const float* s = samples.data();
  const double step = static_cast<double>(factor);
  const auto last = static_cast<std::int64_t>(n) - 1;
  // Beyond these positions every neighbour clamps to the same end sample and
  // the interpolation gives that sample whatever t is; holding x inside them
  // keeps the integer conversion defined for any factor.
  const double lowest = -3.0;
  const double highest = static_cast<double>(n) + 2.0;
  for (std::size_t i = 0; i < count; ++i) {
    double x = static_cast<double>(i) * step;
    if (x >= 1.0 && x < static_cast<double>(last - 1)) {
      const auto k = static_cast<std::int64_t>(x);  // x > 0: truncation is the floor
      const auto t = static_cast<float>(x - static_cast<double>(k));
      out[i] = catmull_rom(s[k - 1], s[k], s[k + 1], s[k + 2], t);
      continue;
    }
    if (!(x >= lowest)) x = lowest;  // NaN included
    if (x > highest) x = highest;
    const auto k = static_cast<std::int64_t>(std::floor(x));
    const auto t = static_cast<float>(x - static_cast<double>(k));
    auto at = [&](std::int64_t j) { return s[j < 0 ? 0 : (j > last ? last : j)]; };
    out[i] = catmull_rom(at(k - 1), at(k), at(k + 1), at(k + 2), t);
  }
  return out;
}

}  // namespace audio

}  // namespace corvane
