// Correctly rounded conversion of decimal digits to binary floating point,
// shared by the JSON reader and the number-text reader.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::decimal {

// The double or float nearest to the decimal number whose digits are
// `integer` followed by `fraction`, times ten to `exponent` (ties to even).
// Both digit strings hold only '0'..'9' and may be empty or very long; the
// result is an infinity when the value is too large and zero when too small.
template <class F>
F nearest(std::string_view integer, std::string_view fraction, std::int64_t exponent);

extern template double nearest<double>(std::string_view, std::string_view, std::int64_t);
extern template float nearest<float>(std::string_view, std::string_view, std::int64_t);

}  // namespace corvane::decimal
