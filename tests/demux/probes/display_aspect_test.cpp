/*
 * Checks ComputeDisplayAspect, which combines a picture size with a sample aspect ratio into a
 * display ratio. The cases cover exact results, results near a common ratio, zero input and
 * products too large for sixteen bits.
 */
#include "demux/probes/display_aspect.h"

#include <gmock/gmock.h>

namespace test {
namespace {

TEST(DisplayAspect, FollowsFromSizeAndSampleAspect) {
  // 720 x 576 at 12:11 is 8640:6336, or 15:11, and is taken as 4:3, while 352 x 288 at 40:33 stays
  // at its exact 40:27. Square samples written as 1:1 give 1:1, but 2:2 gives the ratio of the
  // picture. A zero in the sample aspect gives 0:0.
  const struct {
    uint32_t width, height, sarX, sarY;
    DisplayAspect expected;
  } cases[] = {
      {720, 576, 12, 11, {4, 3}},   {720, 576, 16, 11, {16, 9}},  // 15:11 and 20:11 if computed
      {720, 480, 10, 11, {4, 3}},   {720, 480, 40, 33, {16, 9}}, {704, 480, 10, 11, {4, 3}},
      {352, 288, 40, 33, {40, 27}}, {720, 576, 4, 3, {5, 3}},    {1440, 1080, 4, 3, {16, 9}},
      {1920, 1080, 1, 1, {1, 1}},   {1920, 1080, 2, 2, {16, 9}}, {720, 576, 0, 11, {0, 0}},
      {720, 576, 12, 0, {0, 0}},    {0, 576, 4, 3, {0, 1}},      {0, 0, 4, 3, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeDisplayAspect(c.width, c.height, c.sarX, c.sarY), c.expected)
        << c.width << " x " << c.height << ", " << c.sarX << ":" << c.sarY;
  }
}

TEST(DisplayAspect, KeepsARatioWhoseTermsExceedSixteenBits) {
  const auto [x, y] = ComputeDisplayAspect(1918, 1078, 1001, 999);
  EXPECT_NEAR(static_cast<double>(x) / y, 1918.0 * 1001 / (1078 * 999), 1e-3);
  // The products 5117279 and 2157719 share no factor, so the ratio can't be kept exactly in
  // sixteen bits and the comparison needs a tolerance.
  const auto [wideX, wideY] = ComputeDisplayAspect(1279, 719, 4001, 3001);
  EXPECT_NEAR(static_cast<double>(wideX) / wideY, 1279.0 * 4001 / (719 * 3001), 1e-3);
  // 349520:3 in lowest terms, of which the smaller term would be halved to 0, an unknown ratio.
  EXPECT_EQ(ComputeDisplayAspect(1920, 1080, 65535, 1), (DisplayAspect{43690, 1}));
  // The same limit with the terms swapped: 349520 halved three times is 43690, while the smaller
  // term stops at 1.
  EXPECT_EQ(ComputeDisplayAspect(1080, 1920, 1, 65535), (DisplayAspect{1, 43690}));
}

}  // namespace
}  // namespace test
