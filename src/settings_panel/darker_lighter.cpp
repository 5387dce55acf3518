/*
 * Converts a colour to hue, saturation and lightness bytes and back, moving only the lightness in
 * between to darken or lighten it. On the way in, the largest RGB channel decides the hue; on the
 * way out, the sextant of the colour circle decides which channel gets which level. Both
 * directions round to bytes, so repeated darker and lighter steps add up small rounding shifts and
 * need not return to the starting colour.
 */
#include "settings_panel/darker_lighter.h"

#include <algorithm>
#include <cmath>

namespace {
using Extended = long double;

// An intermediate as the model keeps it: computed in extended precision, stored as a double.
double Stored(Extended value) {
  return static_cast<double>(value);
}

// value * scale rounded from extended precision to the nearest integer, a half to even.
int RoundedProduct(double value, int scale) {
  // nearbyintl follows the current rounding mode; ties go to even only while that mode is the
  // default one.
  return static_cast<int>(std::nearbyintl(static_cast<Extended>(value) * scale));
}

std::uint8_t ToByte(int value) {
  return static_cast<std::uint8_t>(value);
}

// The cap matters for a lightness above 240: with lightness 250 and saturation 0 each component is
// about 1.04, which would give 266 instead of 255.
int ToChannel(double component) {
  return RoundedProduct(std::min(component, 1.0), 255);
}

struct Components {
  double red, green, blue;
};

// Up to lightness 240, v is the largest component and m the smallest. The third climbs from m to v
// in even sextants and drops from v to m in odd ones.
Components BySextant(int sextant, double v, double m, double rise, double fall) {
  switch (sextant) {
    case 1:
      return {fall, v, m};
    case 2:
      return {m, v, rise};
    case 3:
      return {m, fall, v};
    case 4:
      return {rise, m, v};
    case 5:
      return {v, m, fall};
    default:
      return {v, rise, m};  // sextant 0, and 6 for a hue of 240 and above
  }
}

// d must not be 0. A tie goes to red first, then green. Magenta (1, 0, 1) takes the red branch: -1
// / 6 is negative, so a full turn is added and gives 0.833, stored as byte 200.
double Hue(double r, double g, double b, double max, double d) {
  double h = 0;
  if (r == max)
    h = Stored((static_cast<Extended>(g) - b) / d);
  else if (g == max)
    h = Stored((static_cast<Extended>(b) - r) / d + 2);
  else
    h = Stored((static_cast<Extended>(r) - g) / d + 4);
  h = Stored(static_cast<Extended>(h) / 6);
  if (h < 0) h = Stored(static_cast<Extended>(h) + 1);
  return h;
}
}  // namespace

HSL240 ColorToHSL240(TColor color) {
  const TColor rgb = ColorToRGB(color);
  const double r = Stored(static_cast<Extended>(RedOf(rgb)) / 255);
  const double g = Stored(static_cast<Extended>(GreenOf(rgb)) / 255);
  const double b = Stored(static_cast<Extended>(BlueOf(rgb)) / 255);
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = Stored((static_cast<Extended>(max) + min) / 2);
  double s = 0;
  double h = 0;
  // Greys skip this block and keep hue and saturation 0, since d would be a zero divisor.
  if (max != min) {
    const double d = Stored(static_cast<Extended>(max) - min);
    s = l < 0.5 ? Stored(d / (static_cast<Extended>(max) + min))
                : Stored(d / (2 - static_cast<Extended>(max) - min));
    h = Hue(r, g, b, max, d);
  }
  // A hue just short of a full turn rounds up to 240: RGB (255, 0, 1) gives 239.84. HSL240ToColor
  // then meets sextant 6.
  return {ToByte(RoundedProduct(h, 240)), ToByte(RoundedProduct(s, 240)),
          ToByte(RoundedProduct(l, 240))};
}

TColor HSL240ToColor(std::uint8_t hue, std::uint8_t saturation, std::uint8_t lightness) {
  const double h = Stored(static_cast<Extended>(hue) / 239);
  const double s = Stored(static_cast<Extended>(saturation) / 240);
  const double l = Stored(static_cast<Extended>(lightness) / 240);
  const double v = l < 0.5 ? Stored(static_cast<Extended>(l) * (1 + static_cast<Extended>(s)))
                           : Stored(static_cast<Extended>(l) + s - static_cast<Extended>(l) * s);
  // Lightness 0 makes v 0 at any saturation, and v is a divisor below.
  if (v <= 0) return clBlack;
  const double m = Stored(2 * static_cast<Extended>(l) - v);
  const double sv = Stored((static_cast<Extended>(v) - m) / v);
  const double h6 = Stored(static_cast<Extended>(h) * 6);
  const int sextant = static_cast<int>(h6);
  const double f = Stored(static_cast<Extended>(h6) - sextant);
  const double vsf = Stored(static_cast<Extended>(v) * sv * f);
  const double rise = Stored(static_cast<Extended>(m) + vsf);
  const double fall = Stored(static_cast<Extended>(v) - vsf);

  const Components c = BySextant(sextant, v, m, rise, fall);
  return RGBToColor(ToChannel(c.red), ToChannel(c.green), ToChannel(c.blue));
}

TColor DarkerColor(TColor color, std::uint8_t step) {
  const HSL240 hsl = ColorToHSL240(color);
  // The subtraction is done in int, so 3 - 10 is -7 and becomes 0 rather than wrapping to 249.
  const int lightness = std::max(hsl.L - step, 0);
  return HSL240ToColor(hsl.H, hsl.S, ToByte(lightness));
}

TColor LighterColor(TColor color, std::uint8_t step) {
  const HSL240 hsl = ColorToHSL240(color);
  const int lightness = std::min(hsl.L + step, 255);
  return HSL240ToColor(hsl.H, hsl.S, ToByte(lightness));
}
