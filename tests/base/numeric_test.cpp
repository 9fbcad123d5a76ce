/*
 * These tests cover the numeric helpers. Rounding from a double goes to the nearest integer, ties
 * go to the even neighbour, and results are clamped to the target type's range. Integer division
 * follows the same tie rule with no floating point involved. Addition, subtraction and
 * multiplication on int64_t stop at the type's limits instead of wrapping.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace clipmint {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(Numeric, RoundHalfEvenGoesToTheEvenNeighbourAndClamps) {
  struct Case {
    double value;
    int32_t expected;
  };
  // 640.5 is a tie and goes to the even 640. 2.4999 is not a tie, so it gives 2. NaN gives 0, and
  // huge values clamp to the INT32 limits.
  const Case cases[] = {{640.5, 640}, {641.5, 642},       {-0.5, 0},           {-1.5, -2},
                        {2.4999, 2},  {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
  EXPECT_EQ(RoundHalfEven<int64_t>(1e30), kMax);
  EXPECT_EQ(RoundHalfEven<int64_t>(-1e30), kMin);
}

TEST(Numeric, DivideHalfEvenIsExact) {
  struct Case {
    int64_t num, den, expected;
  };
  // For example, 11/3 ≈ 3.67 gives 4, and -5/2 = -2.5 is a tie that goes to the even -2.
  const Case cases[] = {{5, 2, 2},
                        {7, 2, 4},
                        {-5, 2, -2},
                        {-7, 2, -4},
                        {10, 3, 3},
                        {11, 3, 4},
                        {-11, 3, -4},
                        {0, 7, 0},
                        {1, 3, 0},
                        {2, 3, 1},
                        // Beyond a double's 53 bits the half is still seen.
                        {(int64_t{1} << 60) + 1, 2, int64_t{1} << 59},
                        {(int64_t{1} << 60) + 3, 2, (int64_t{1} << 59) + 2},
                        {kMax, kMax, 1},
                        {kMin, kMax, -1},
                        {kMax - 1, kMax, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(DivideHalfEven(c.num, c.den), c.expected) << c.num << " / " << c.den;
}

TEST(Numeric, SaturatingArithmeticStopsAtTheLimits) {
  EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
  EXPECT_EQ(SaturatingAdd(5, -7), -2);
  EXPECT_EQ(SaturatingSub(kMin, 1), kMin);
  EXPECT_EQ(SaturatingSub(kMax, -1), kMax);
  // The exact result 0 - kMin = kMax+1 cannot be held, so it stops at kMax. kMin * -1 does the
  // same.
  EXPECT_EQ(SaturatingSub(0, kMin), kMax);
  EXPECT_EQ(SaturatingMul(kMax, 2), kMax);
  EXPECT_EQ(SaturatingMul(kMax, -2), kMin);
  EXPECT_EQ(SaturatingMul(kMin, -1), kMax);
  EXPECT_EQ(SaturatingMul(-3, 4), -12);
}

}  // namespace
}  // namespace clipmint
