// From the engine's units of 100 ns to the host's ticks of 27 MHz.
#pragma once

#include <cstdint>

#include "api/include/vl_demux_mp4.h"
#include "spl/saturate.h"
#include "spl/time_units.h"

inline constexpr double kTicksPerTimeUnit = double{MP4DMUX_TICKS_PER_SECOND} / kTimeUnitsPerSecond;

constexpr int64_t TruncatedTicks(double time) {
  return SPL::TruncateTo<int64_t>(time * kTicksPerTimeUnit);
}

constexpr int64_t RoundedTicks(double time) {
  return SPL::TruncateTo<int64_t>(time * kTicksPerTimeUnit + 0.5);
}

// By way of seconds, which is not always the same to the tick.
constexpr uint32_t DurationTicks(double duration) {
  return SPL::TruncateTo<uint32_t>(duration / kTimeUnitsPerSecond * MP4DMUX_TICKS_PER_SECOND);
}
