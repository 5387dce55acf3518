#pragma once
// Darker and lighter colours on the lightness axis of a hue-saturation-lightness model whose
// components are bytes on a 0..240 scale.
//
// Intermediates are computed in extended precision (long double, 64-bit mantissa on x86-64)
// and kept as doubles; the final products with 240 or 255 are rounded straight from extended
// precision, a half to even. This decides the cases that exact arithmetic puts half-way.
#include <cstdint>

#include "platform/imaging/color.h"

struct HSL240 {
  std::uint8_t H = 0;  // fraction of the colour circle times 240 (0 red, 80 green, 160 blue)
  std::uint8_t S = 0;  // 0..240
  std::uint8_t L = 0;  // 0..240
};

inline bool operator==(const HSL240& a, const HSL240& b) {
  return a.H == b.H && a.S == b.S && a.L == b.L;
}

// System colours are resolved to RGB first.
HSL240 ColorToHSL240(TColor color);
// The hue is divided by 239 on the way back, so a round trip turns it slightly: green comes
// back as (0, 255, 2). A lightness above 240 gives white.
TColor HSL240ToColor(std::uint8_t h, std::uint8_t s, std::uint8_t l);

// The lightness lowered by step, not below 0.
TColor DarkerColor(TColor color, std::uint8_t step);
// The lightness raised by step, capped at 255 (not 240).
TColor LighterColor(TColor color, std::uint8_t step);
