/*
 * Holds TrackTimeLine against an exact calculation in 128 bits. ExactUnits is the reference: fixed
 * cases check it and the class against known results, and random lines then compare the two over a
 * wide range of rates and times. The other tests compare the class with itself, a decode time and
 * offset against their sum, and move the start to its limits.
 */
#include "spl/time_units.h"

#include <gmock/gmock.h>

#include <cmath>
#include <optional>
#include <random>

namespace {

struct Line {
  // The timescale also sets the unit of start; only delay counts in ticks of the movie.
  uint32_t timescale;
  int64_t start;
  uint64_t delay = 0;  // in ticks of the movie
  uint32_t movieTimescale = 1000;
};

// The exact time, cut toward 0, in 128 bits: delay / movieTimescale + (time - start) / timescale.
// Nothing when it or the media's ticks do not fit in 64 bits.
std::optional<int64_t> ExactUnits(const Line& line, int64_t time) {
  using Wide = __int128;
  // Widening before the subtraction keeps it from overflowing, as with INT64_MAX and a start of
  // -INT64_MAX.
  const Wide ticks = Wide{time} - line.start;
  if (ticks > INT64_MAX || ticks < -INT64_MAX) return std::nullopt;
  // A movie timescale of 0 drops the delay, and the rate of 1 keeps the division below defined.
  const Wide movieRate = line.movieTimescale != 0 ? line.movieTimescale : 1;
  const Wide delay = line.movieTimescale != 0 ? Wide{line.delay} : 0;
  // Both parts are summed over one denominator before the only division. With a delay of 1/600 s
  // and a tick of 1/30000 s the result is 17000; cut separately, 16666 and 333 would make 16999.
  // The largest product, 2^64 * 2^32 * 10^7, stays below 2^120, so 128 bits are enough.
  const Wide units = (delay * line.timescale + ticks * movieRate) * kTimeUnitsPerSecond /
                     (movieRate * line.timescale);
  if (units > INT64_MAX || units < INT64_MIN) return std::nullopt;
  return static_cast<int64_t>(units);
}

int64_t UnitsAt(const Line& line, int64_t time) {
  return TrackTimeLine(line.timescale, line.start, line.delay, line.movieTimescale).At(time).units;
}

// Where seconds in a double come out a unit low, as ffmpeg's pictures of 25 a second at 0.08 s
// after their edit, or where the rests of delay and media make a unit between them.
TEST(TrackTimeLine, GivesTheExactUnitsOfTimesThatSecondsMiss) {
  struct Case {
    const char* name;
    Line line;
    int64_t time;
    int64_t units;
  };
  const Case cases[] = {
      {"a picture at 0.08 s", {12800, 1024}, 2048, 800'000},
      {"an AAC frame at 6 s", {48000, 1024}, 1024 + 6 * 48000, 60'000'000},
      {"a frame of NTSC at 1001 s", {30000, 0}, 1001 * 30000, 10'010'000'000},
      {"before the start of its edit", {48000, 1024}, 0, -213'333},
      {"just after an edit, in a unit", {90000, 0}, 1, 111},
      {"delayed by 453 ms", {22050, 0, 453}, 22050, 14'530'000},
      {"a rest of 2/3 and one of 1/3", {30000, 0, 1, 600}, 1, 17'000},
      {"the same, before 0", {30000, 0, 1, 600}, -600, -183'333},
      {"a delay without a movie timescale", {1000, 0, 5, 0}, 1, 10'000},
      {"beyond the near times", {90000, 0}, 1'000'000'000'000, 111'111'111'111'111},
      {"beyond them before 0", {90000, 0}, -1'000'000'000'000, -111'111'111'111'111},
      {"saturated", {1, -INT64_MAX}, INT64_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    // The reference has no value for the saturated case, whose ticks exceed 64 bits, so INT64_MAX
    // takes its place.
    EXPECT_EQ(ExactUnits(c.line, c.time).value_or(INT64_MAX), c.units) << c.name;
    EXPECT_EQ(UnitsAt(c.line, c.time), c.units) << c.name;
  }
}

TEST(TrackTimeLine, GivesTheExactUnitsOfEveryTime) {
  constexpr uint32_t kTimescales[] = {1,     3,     600,   1000,  12800,     22050,
                                      24000, 30000, 44100, 90000, 1'000'000, UINT32_MAX};
  constexpr int64_t kSpans[] = {1'000, 1'000'000, 1'000'000'000, 1'000'000'000'000, INT64_MAX / 4};
  // The fixed seed repeats the same lines on each run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  const auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
  for (int i = 0; i < 200'000; ++i) {
    const int64_t span = pick(kSpans);
    const Line line{.timescale = pick(kTimescales),
                    .start = static_cast<int64_t>(random() % 100'000),
                    .delay = random() % 4 == 0 ? random() % 1'000'000'000 : 0,
                    .movieTimescale = pick(kTimescales)};
    // Centers the times on 0: a span of 1'000 gives -500 to 499.
    const auto time = static_cast<int64_t>(random() % static_cast<uint64_t>(span)) - span / 2;
    const std::optional<int64_t> exact = ExactUnits(line, time);
    if (!exact) continue;
    const TrackTimeLine::Place place =
        TrackTimeLine(line.timescale, line.start, line.delay, line.movieTimescale).At(time);
    ASSERT_EQ(place.units, *exact) << line.timescale << " " << line.start << " " << line.delay
                                   << "/" << line.movieTimescale << " at " << time;
    // Seconds are a double and can't match to the unit. The bound allows one unit for the cut and
    // a relative error of 1e-15: at 1e9 seconds, or 1e16 units, that makes 11 units.
    ASSERT_NEAR(place.seconds * kTimeUnitsPerSecond, static_cast<double>(*exact),
                1 + std::abs(place.seconds) * 1e-8);
  }
}

// A decode time and an offset, as samples are placed, take a path of their own below 2^61: it must
// give what their sum does, on both sides of that bound and of 0.
TEST(TrackTimeLine, PlacesADecodeTimeAndAnOffsetAsTheirSum) {
  // The values sit on and next to 2^61, and the last two offsets push sums across it. UINT64_MAX
  // doesn't fit a signed time at all, so it also tests how MediaTime and the placement agree at
  // the limit.
  constexpr uint64_t kDecodeTimes[] = {0,
                                       1,
                                       48'000,
                                       uint64_t{1} << 40,
                                       (uint64_t{1} << 61) - 1,
                                       uint64_t{1} << 61,
                                       uint64_t{1} << 62,
                                       UINT64_MAX};
  constexpr int64_t kOffsets[] = {0, 1, -1, 1024, -1024, INT32_MAX, INT32_MIN};
  constexpr int64_t kStarts[] = {0, 1024, -1024, (int64_t{1} << 61) - 1, int64_t{1} << 61};
  for (const uint32_t timescale : {1u, 12800u, 90000u, UINT32_MAX}) {
    for (const int64_t start : kStarts) {
      const TrackTimeLine line(timescale, start, 7, 30000);
      for (const uint64_t decodeTime : kDecodeTimes) {
        for (const int64_t offset : kOffsets) {
          const TrackTimeLine::Place placed = line.At(decodeTime, offset);
          const TrackTimeLine::Place summed = line.At(TrackTimeLine::MediaTime(decodeTime, offset));
          ASSERT_EQ(placed.units, summed.units) << timescale << " " << start << " " << decodeTime;
          // Seconds are compared without tolerance, so both paths must arrive at the very same
          // double.
          ASSERT_EQ(placed.seconds, summed.seconds);
        }
      }
    }
  }
}

TEST(TrackTimeLine, MovesItsStartWithoutOverflow) {
  TrackTimeLine line(12800, 1024, 0, 1000);
  line.MoveStart(512);
  // The start is now 1024 + 512 = 1536, which leaves 1024 ticks of 12800 a second, or 0.08 s.
  EXPECT_EQ(line.At(1536 + 1024).units, 800'000);
  line.MoveStart(INT64_MIN);
  // The second move would take the start below INT64_MIN, so it has to stop at a limit; wrapping
  // round would make the start positive and the last result too small.
  line.MoveStart(INT64_MIN);
  EXPECT_EQ(line.At(INT64_MAX).units, INT64_MAX);
}

}  // namespace
