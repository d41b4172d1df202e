#pragma once

#include <algorithm>
#include <cstdint>

#include "spl/saturate.h"

// Times that are not in seconds or in a track's own time scale count units of 100 ns.
inline constexpr int64_t kTimeUnitsPerSecond = 10'000'000;

// Seconds in whole units, cut toward 0.
constexpr int64_t ToTimeUnits(double seconds) {
  return SPL::TruncateTo<int64_t>(seconds * kTimeUnitsPerSecond);
}

// Places the times of a track's media on the movie's time line. A media time, in ticks of the
// track's timescale counted from the media time `start`, stands after the track's delay, in ticks
// of the movie's timescale. Both are whole numbers of ticks, so the units of their sum are found
// exactly with integers, where a sum of seconds in floating point would often land just below a
// whole unit. The seconds are those of one division and one sum, for what compares and adds times.
class TrackTimeLine {
 public:
  struct Place {
    double seconds;
    int64_t units;  // cut toward 0, as ToTimeUnits cuts
  };

  TrackTimeLine() : TrackTimeLine(1, 0, 0, 0) {}

  // `timescale` must not be 0. Without a movie timescale there is no delay.
  TrackTimeLine(uint32_t timescale, int64_t start, uint64_t delay, uint32_t movieTimescale);

  // A decode time and a composition offset, as one time of the media.
  static int64_t MediaTime(uint64_t decodeTime, int64_t offset) {
    return SPL::SaturatingAddSigned(static_cast<int64_t>(std::min<uint64_t>(decodeTime, INT64_MAX)),
                                    offset);
  }

  // Makes the start `ticks` later.
  void MoveStart(int64_t ticks) {
    startTime = std::max(SPL::SaturatingAddSigned(startTime, ticks), -INT64_MAX);
    nearStart = IsNear(startTime);
  }

  Place At(int64_t time) const {
    const int64_t ticks = SPL::SaturatingAddSigned(time, -startTime);
    return {delaySeconds + static_cast<double>(ticks) / mediaTimescale, Units(ticks)};
  }

  // The same of a decode time and a composition offset. Where all three numbers lie within 2^61
  // of 0, as nearly always, their sum needs no saturating.
  Place At(uint64_t decodeTime, int64_t offset) const {
    if (decodeTime >= kNear || !IsNear(offset) || !nearStart) [[unlikely]] {
      return At(MediaTime(decodeTime, offset));
    }
    const int64_t ticks = static_cast<int64_t>(decodeTime) + offset - startTime;
    return {delaySeconds + static_cast<double>(ticks) / mediaTimescale, Units(ticks)};
  }

 private:
  // Whole units and the rest of a fraction, in ticks of its denominator.
  struct Quotient {
    int64_t units;
    uint64_t rest;
  };

  // A time after the start and not too far from it, as nearly every one is, takes a few products
  // and no division; the rest take FarUnits.
  int64_t Units(int64_t ticks) const {
    if (ticks < 0 || ticks > nearTicks) [[unlikely]] {
      return FarUnits(ticks);
    }
    const Quotient time = NearQuotient(ticks);
    const int64_t units = delay.units + time.units;  // below 2^62 and 2^50
    return delay.rest == 0 || !Carries(time.rest) ? units : units + 1;
  }

  // The units of the delay and of the media time each fall short of their fractions by a rest.
  // The two make a further unit when the delay's is at least what the media's misses of one, which
  // products of two numbers below 2^32 decide.
  bool Carries(uint64_t mediaRest) const {
    return delay.rest * mediaTimescale >= delayTimescale * (mediaTimescale - mediaRest);
  }

  // Of ticks x 10^7 / mediaTimescale, rounded down. A product in floating point gives it to
  // within a unit, and one in integers tells which way. Without branches, since which way the
  // estimate misses follows no pattern.
  Quotient NearQuotient(int64_t ticks) const {
    const auto timescale = static_cast<int64_t>(mediaTimescale);
    auto units = static_cast<int64_t>(static_cast<double>(ticks) * unitsPerTick);
    int64_t rest = ticks * kTimeUnitsPerSecond - units * timescale;
    const int64_t under = rest >> 63;  // all ones when the estimate is a unit high
    units += under;
    rest += timescale & under;
    const int64_t over = rest >= timescale ? -1 : 0;
    units -= over;
    rest -= timescale & over;
    return {units, static_cast<uint64_t>(rest)};
  }

  static constexpr int64_t kNear = int64_t{1} << 61;
  static bool IsNear(int64_t ticks) { return ticks > -kNear && ticks < kNear; }

  // Any time, with divisions, cut toward 0; saturated where the seconds alone overflow.
  int64_t FarUnits(int64_t ticks) const;

  uint32_t mediaTimescale = 1;
  int64_t startTime = 0;  // above INT64_MIN, so that it can be negated
  bool nearStart = true;  // within 2^61 of 0
  double unitsPerTick = 0;
  int64_t nearTicks = 0;  // in which NearQuotient is exact, and its products fit in 64 bits
  uint32_t delayTimescale = 1;
  Quotient delay{0, 0};  // no more than 2^62 units
  double delaySeconds = 0;
};
