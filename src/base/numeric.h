// Numbers as every subsystem rounds and bounds them: a rounded value goes to the nearest
// integer with an exact half to the even neighbour (the rule of every size, delay and
// percentage the program computes), and time arithmetic saturates instead of wrapping.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace clipmint {

// Nearest integer, an exact half to the even neighbour (640.5 -> 640, 641.5 -> 642), clamped
// into T; NaN gives 0.
template <class T = int32_t>
T RoundHalfEven(double value) {
  using Limits = std::numeric_limits<T>;
  if (std::isnan(value)) return 0;
  // nearbyint follows the rounding mode, which is round-to-nearest-even unless changed.
  const double r = std::nearbyint(value);
  // The limits as doubles: INT64_MAX becomes 2^63, which no int64_t reaches.
  if (r >= static_cast<double>(Limits::max())) return Limits::max();
  if (r <= static_cast<double>(Limits::min())) return Limits::min();
  return static_cast<T>(r);
}

// num / den rounded half to even, computed exactly in integers. den must be positive.
inline int64_t DivideHalfEven(int64_t num, int64_t den) {
  int64_t q = num / den;
  int64_t r = num % den;  // same sign as num
  if (r < 0) {
    --q;
    r += den;
  }
  // Now num = q * den + r with 0 <= r < den; compare r with den / 2 without overflow.
  const int64_t rest = den - r;
  if (r > rest || (r == rest && (q & 1) != 0)) ++q;
  return q;
}

inline int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

inline int64_t SaturatingSub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r))
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

inline int64_t SaturatingMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r))
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                              : std::numeric_limits<int64_t>::max();
  return r;
}

}  // namespace clipmint
