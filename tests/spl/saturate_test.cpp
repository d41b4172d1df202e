/*
 * Checks that TruncateTo cuts toward 0, clamps what the target type can't hold to its nearest
 * limit and turns NaN into 0.
 */
#include "spl/saturate.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using SPL::TruncateTo;

TEST(TruncateTo, GivesADefinedIntegerForEveryDouble) {
  EXPECT_EQ(TruncateTo<int32_t>(-2.9), -2);
  EXPECT_EQ(TruncateTo<uint32_t>(-2.9), 0u);
  EXPECT_EQ(TruncateTo<uint32_t>(4294967294.5), 4294967294u);
  // 2^63 is one more than INT64_MAX.
  EXPECT_EQ(TruncateTo<int64_t>(0x1p63), INT64_MAX);
  EXPECT_EQ(TruncateTo<int64_t>(-INFINITY), INT64_MIN);
  EXPECT_EQ(TruncateTo<int64_t>(NAN), 0);
}

}  // namespace
