#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

namespace SPL {

// Truncates toward zero. A file can make any time or rate huge, infinite or NaN, where a plain cast
// is undefined: values out of range stop at the limits of T, and NaN gives 0.
template <std::integral T>
constexpr T TruncateTo(double value) {
  using Limits = std::numeric_limits<T>;
  if (value >= static_cast<double>(Limits::max())) return Limits::max();
  if (value > static_cast<double>(Limits::min())) return static_cast<T>(value);
  return value < 0 ? Limits::min() : T{0};
}

// For sums of sizes and offsets that a file declares: too large stays too large.
constexpr uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

constexpr int64_t SaturatingAddSigned(int64_t a, int64_t b) {
  if (b >= 0) return a > INT64_MAX - b ? INT64_MAX : a + b;
  return a < INT64_MIN - b ? INT64_MIN : a + b;
}

}  // namespace SPL
