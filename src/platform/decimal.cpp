#include "platform/decimal.h"

#include <double-conversion/strtod.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>

namespace corvane::decimal {

namespace {

// Beyond this many significant digits the rest only matters as "non-zero",
// which one final 1 stands for (the rule double-conversion itself applies).
constexpr std::size_t kMaxSignificantDigits = 780;
// Far beyond any double's range, small enough for int arithmetic inside the
// conversion.
constexpr std::int64_t kScaleClamp = 1'000'000;

}  // namespace

template <class F>
F nearest(std::string_view integer, std::string_view fraction, std::int64_t exponent) {
  std::array<char, kMaxSignificantDigits> digits;
  std::size_t count = 0;
  bool cut_non_zero = false;
  std::int64_t dropped = 0;
  auto take = [&](std::string_view part) {
    for (char c : part) {
      if (count == 0 && c == '0') continue;
      if (count < kMaxSignificantDigits) {
        digits[count++] = c;
      } else {
        cut_non_zero = cut_non_zero || c != '0';
        ++dropped;
      }
    }
  };
  take(integer);
  take(fraction);
  if (count == 0) return F(0);
  if (cut_non_zero) digits[kMaxSignificantDigits - 1] = '1';
  // The power of ten of the last digit kept.
  std::int64_t scale = exponent - static_cast<std::int64_t>(fraction.size()) + dropped;
  while (digits[count - 1] == '0') {
    --count;
    ++scale;
  }
  scale = std::clamp(scale, -kScaleClamp, kScaleClamp);
  const double_conversion::Vector<const char> buffer(digits.data(), static_cast<int>(count));
  if constexpr (std::is_same_v<F, float>) {
    return double_conversion::Strtof(buffer, static_cast<int>(scale));
  } else {
    return double_conversion::Strtod(buffer, static_cast<int>(scale));
  }
}

template double nearest<double>(std::string_view, std::string_view, std::int64_t);
template float nearest<float>(std::string_view, std::string_view, std::int64_t);

}  // namespace corvane::decimal
