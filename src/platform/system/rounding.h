#pragma once
// Rounding of floating-point values as the program does it everywhere.
#include <cmath>

// Nearest integer, a half to the even neighbour (99.5 and 100.5 both give 100).
inline int RoundHalfEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}
