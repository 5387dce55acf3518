// Alpha and opacity scales, the swatch colour and the fixed system colours.
#include <gtest/gtest.h>

#include "platform/controls/errors.h"
#include "platform/imaging/color.h"
#include "settings_panel/alpha_opacity.h"
#include "settings_panel/dithered_color.h"

namespace {
// Checks the number conversions behind the settings as plain functions, with no widgets. Opacity
// in percent is turned into alpha by two rules, one for the brush and one for the pen, and a
// single function turns alpha back. The tables pin single values, and a sweep over 0 to 100 proves
// the rounding rules and the round trip. The blend tests then take a colour and an alpha to the
// colour a swatch shows over white, including alphas that push a channel out of its byte.
struct OpacityCase {
  long long opacity;
  long long brushAlpha;
  long long penAlpha;
};

TEST(SettingsConversions, AlphaFromOpacityExamples) {
  // Opacity 10 is alpha 25.5: the brush takes the even 26, the pen cuts to 25. At 30 the value is
  // 76.5 and both give 76. An opacity of 200 gives 510, so these functions do not clamp.
  const OpacityCase cases[] = {{0, 0, 0},      {1, 3, 2},       {10, 26, 25},
                               {30, 76, 76},   {50, 128, 127},  {70, 178, 178},
                               {90, 230, 229}, {100, 255, 255}, {200, 510, 510}};
  for (const auto& c : cases) {
    EXPECT_EQ(BrushAlphaFromOpacity(c.opacity), c.brushAlpha) << c.opacity;
    EXPECT_EQ(PenAlphaFromOpacity(c.opacity), c.penAlpha) << c.opacity;
  }
}

TEST(SettingsConversions, OpacityFromAlphaExamples) {
  // Rounds to nearest: 127 is 49.8 % and 128 is 50.2 %, so both give 50. An alpha of 300 is 117.6
  // %, shown as 118 without clamping.
  const std::pair<long long, long long> cases[] = {
      {255, 100}, {254, 100}, {128, 50}, {127, 50}, {26, 10}, {25, 10}, {1, 0}, {0, 0}, {300, 118}};
  for (const auto& [alpha, opacity] : cases) EXPECT_EQ(OpacityFromAlpha(alpha), opacity) << alpha;
}

// Over the whole opacity scale: the brush rounds to nearest (a half to even), the pen and fill
// truncate, they differ in exactly 48 places, and both come back to the opacity typed.
TEST(SettingsConversions, WholeOpacityScale) {
  int differing = 0;
  for (long long o = 0; o <= 100; ++o) {
    const long long brush = BrushAlphaFromOpacity(o);
    const long long pen = PenAlphaFromOpacity(o);
    // Scaling by 100 keeps the check in whole numbers. For opacity 10 it is 2600 - 2550 = 50,
    // exactly half a step.
    const long long brushError = 100 * brush - 255 * o;  // in hundredths of an alpha step
    EXPECT_LE(std::abs(brushError), 50) << o;
    if (std::abs(brushError) == 50) {
      EXPECT_EQ(brush % 2, 0) << o;
    }
    // A remainder from 0 to 99 is what truncation leaves; opacity 1 gives 255 - 200 = 55.
    EXPECT_GE(255 * o - 100 * pen, 0) << o;
    EXPECT_LT(255 * o - 100 * pen, 100) << o;
    if (brush != pen) {
      ++differing;
      EXPECT_EQ(brush, pen + 1) << o;
    }
    EXPECT_EQ(OpacityFromAlpha(brush), o);
    EXPECT_EQ(OpacityFromAlpha(pen), o);
  }
  // In each run of 20 opacities 9 have a fraction above one half, which makes 45. Of the ties at
  // 10, 30, 50, 70 and 90, those at 10, 50 and 90 round up, which adds 3.
  EXPECT_EQ(differing, 48);
}

TEST(SettingsConversions, ClampAlpha) {
  const std::pair<long long, int> cases[] = {{-5, 0},    {0, 0},     {128, 128},
                                             {255, 255}, {300, 255}, {5'000'000'000LL, 255}};
  for (const auto& [typed, clamped] : cases) EXPECT_EQ(ClampAlpha(typed), clamped) << typed;
}

struct DitherCase {
  TColor color;
  // Wide enough to carry an alpha beyond 255 into the blend unchanged.
  long long alpha;
  TColor expected;
};

TEST(SettingsDitheredColor, BlendsOverWhite) {
  // The results fit channel * alpha / 255, truncated, plus 255 - alpha. For 10 at alpha 100 that
  // is 3 + 155 = 158.
  const DitherCase cases[] = {
      {clBlack, 128, RGBToColor(127, 127, 127)},
      {clRed, 128, RGBToColor(255, 127, 127)},
      {RGBToColor(10, 200, 90), 255, RGBToColor(10, 200, 90)},
      {RGBToColor(10, 200, 90), 0, clWhite},
      {RGBToColor(10, 200, 90), 100, RGBToColor(158, 233, 190)},
      {clBtnFace, 255, RGBToColor(0xF0, 0xF0, 0xF0)},
      {clInfoBk, 0, clWhite},
      {clWhite, 300, clWhite},  // an alpha beyond the scale that still fits every channel
  };
  for (const auto& c : cases)
    EXPECT_EQ(DitheredColor(c.color, c.alpha), c.expected) << std::hex << c.color << " " << c.alpha;
}

TEST(SettingsDitheredColor, AlphaBeyondTheScaleIsARangeError) {
  // At alpha 300 every channel below 39 leaves the byte range.
  for (const TColor color : {clBlack, clRed, RGBToColor(255, 255, 38)}) {
    try {
      DitheredColor(color, 300);
      // Reached only when the blend did not throw. For channel 38 the sum is 44 - 45 = -1, while
      // 39 would give 45 - 45 = 0 and fit.
      ADD_FAILURE() << std::hex << color;
    } catch (const AppError& e) {
      EXPECT_EQ(e.Message(), "Range check error");
    }
  }
}

TEST(SettingsSystemColors, FixedClassicValues) {
  // System colours map to constants here, so results do not depend on the desktop theme; an
  // ordinary RGB colour passes through unchanged.
  const std::pair<TColor, TColor> cases[] = {
      {clBtnFace, RGBToColor(0xF0, 0xF0, 0xF0)},   {clWindow, RGBToColor(0xFF, 0xFF, 0xFF)},
      {clInfoBk, RGBToColor(0xFF, 0xFF, 0xE1)},    {clWindowFrame, RGBToColor(0x64, 0x64, 0x64)},
      {clHighlight, RGBToColor(0x00, 0x78, 0xD7)}, {RGBToColor(1, 2, 3), RGBToColor(1, 2, 3)},
  };
  for (const auto& [color, rgb] : cases) EXPECT_EQ(ColorToRGB(color), rgb) << std::hex << color;
}
}  // namespace
