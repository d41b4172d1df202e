/*
 * Turns media ticks into units of 100 ns without rounding errors. The constructor splits the
 * track's delay into whole units and a rest, and sets nearTicks, up to which Units in the header
 * gets by without division. Ticks below 0 or past that limit come to FarUnits, which divides. Both
 * ways join the two fractions through Carries.
 */
#include "spl/time_units.h"

namespace {

constexpr int64_t kMaxDelayUnits = int64_t{1} << 62;  // 14,600 years

// Whole seconds in units, saturated.
int64_t WholeSecondsToUnits(int64_t seconds) {
  if (seconds > INT64_MAX / kTimeUnitsPerSecond) return INT64_MAX;
  if (seconds < INT64_MIN / kTimeUnitsPerSecond) return INT64_MIN;
  return seconds * kTimeUnitsPerSecond;
}

}  // namespace

TrackTimeLine::TrackTimeLine(uint32_t timescale, int64_t start, uint64_t delayTicks,
                             uint32_t movieTimescale)
    : mediaTimescale(timescale),
      startTime(std::max(start, -INT64_MAX)),
      nearStart(IsNear(startTime)),
      unitsPerTick(static_cast<double>(kTimeUnitsPerSecond) / timescale) {
  // The estimate is within 2^-51 of its own size, so within a unit below 2^50.
  constexpr double kProductLimit = INT64_MAX / kTimeUnitsPerSecond / 2;
  nearTicks = static_cast<int64_t>(std::min(kProductLimit, 0x1p50 / unitsPerTick));

  if (movieTimescale == 0 || delayTicks == 0) return;
  delayTimescale = movieTimescale;
  delaySeconds = static_cast<double>(delayTicks) / movieTimescale;
  // Seconds are split off first because delayTicks times 10^7 could overflow 64 bits.
  const uint64_t seconds = delayTicks / movieTimescale;
  const uint64_t part = delayTicks % movieTimescale * kTimeUnitsPerSecond;  // below 2^56
  // The 1 taken off leaves room for the part of a second, so the sum below cannot pass
  // kMaxDelayUnits.
  if (seconds > kMaxDelayUnits / kTimeUnitsPerSecond - 1) {
    delay = {kMaxDelayUnits, 0};
  } else {
    delay = {static_cast<int64_t>(seconds) * kTimeUnitsPerSecond +
                 static_cast<int64_t>(part / movieTimescale),
             part % movieTimescale};
  }
}

int64_t TrackTimeLine::FarUnits(int64_t ticks) const {
  const auto timescale = static_cast<int64_t>(mediaTimescale);
  int64_t seconds = ticks / timescale;
  int64_t part = ticks % timescale;
  // Rounds down to keep the rest from going negative: tick -1 at timescale 3 becomes second -1 and
  // part 2, hence 6,666,666 units and a rest of 2.
  if (part < 0) {
    part += timescale;
    --seconds;
  }
  part *= kTimeUnitsPerSecond;  // below 2^56
  const auto rest = static_cast<uint64_t>(part % timescale);
  const bool carries = delay.rest != 0 && Carries(rest);
  const int64_t units = SPL::SaturatingAddSigned(
      SPL::SaturatingAddSigned(WholeSecondsToUnits(seconds), part / timescale + (carries ? 1 : 0)),
      delay.units);
  // Down to this point; a time before 0 with a fraction is cut up to the unit after it.
  const bool whole = carries
                         ? delay.rest * mediaTimescale == delayTimescale * (mediaTimescale - rest)
                         : delay.rest == 0 && rest == 0;
  // Without a delay, that tick gives -3,333,334 here and is cut to -3,333,333.
  return units < 0 && !whole ? units + 1 : units;
}
