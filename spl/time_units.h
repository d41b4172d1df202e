#pragma once

#include <cstdint>

#include "spl/saturate.h"

// Times that are not in seconds or in a track's own time scale count units of 100 ns.
inline constexpr int64_t kTimeUnitsPerSecond = 10'000'000;

// A time of the sample index, in seconds, as samples are stamped with it: in whole units.
constexpr int64_t ToTimeUnits(double seconds) {
  return SPL::TruncateTo<int64_t>(seconds * kTimeUnitsPerSecond);
}
