/*
 * Converts between the two scales, rounding in a different way for each use, and clamps only where
 * a drawing value is needed.
 */
#include "settings_panel/alpha_opacity.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "platform/controls/errors.h"

long long OpacityFromAlpha(long long alpha) {
  return std::llrint(static_cast<double>(alpha) / 255.0 * 100.0);
}

long long BrushAlphaFromOpacity(long long opacity) {
  const long long scaled = opacity * 255;
  const long long quotient = scaled / 100;
  const long long remainder = scaled % 100;
  // Opacity 50 gives 127 remainder 50, odd, so 128; opacity 30 gives 76 remainder 50, even, so 76.
  const bool roundUp = remainder > 50 || (remainder == 50 && quotient % 2 != 0);
  return roundUp ? quotient + 1 : quotient;
}

long long PenAlphaFromOpacity(long long opacity) {
  return opacity * 255 / 100;
}

int ClampAlpha(long long alpha) {
  return static_cast<int>(std::clamp(alpha, 0LL, 255LL));
}

int AlphaFromEdit(const QLineEdit* edit) {
  return ClampAlpha(StrToInt(edit->text()));
}
