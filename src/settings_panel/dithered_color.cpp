/*
 * Blends each channel with white in integer arithmetic, checking its range before the colour is
 * packed.
 */
#include "settings_panel/dithered_color.h"

#include "platform/controls/errors.h"

namespace {
// Needs a positive d. Plain division truncates toward zero, so -1 / 255 would be 0; the correction
// makes it -1.
long long FloorDiv(long long n, long long d) {
  const long long q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

int BlendOverWhite(int channel, long long alpha) {
  const long long blended = FloorDiv(alpha * channel, 255) + (255 - alpha);
  RangeCheck(blended, 0, 255);
  return static_cast<int>(blended);
}
}  // namespace

TColor DitheredColor(TColor color, long long alpha) {
  const TColor rgb = ColorToRGB(color);
  const int red = BlendOverWhite(RedOf(rgb), alpha);
  const int green = BlendOverWhite(GreenOf(rgb), alpha);
  const int blue = BlendOverWhite(BlueOf(rgb), alpha);
  return RGBToColor(red, green, blue);
}
