// The 0..240 lightness model behind the "Darker" and "Lighter" buttons.
#include <gtest/gtest.h>

#include <vector>

#include "platform/imaging/color.h"
#include "settings_panel/darker_lighter.h"

namespace {
// Checks the colour steps of the two buttons at three levels: a single step, runs of clicks, and
// the conversions to and from hue, saturation and lightness that explain the results. A step moves
// lightness by 10 on a scale of 240, and the outcome is rounded back to byte channels. Runs feed
// each result into the next click, so rounding from one step carries over to the following one.
constexpr std::uint8_t kStep = 10;
constexpr TColor kGreen = RGBToColor(0, 255, 0);
constexpr TColor kBlue = RGBToColor(0, 0, 255);
constexpr TColor kRed = RGBToColor(255, 0, 0);
constexpr TColor kGrey = RGBToColor(128, 128, 128);

TEST(SettingsHsl, OneStepEachWay) {
  struct Case {
    TColor color, darker, lighter;
  };
  // Red has lightness 120; one step down is 110, and 110 / 120 * 255 = 233.75 rounds to 234. White
  // cannot get lighter nor black darker, as lightness stops at the ends. The clBtnFace row expects
  // the results of its plain RGB value, so a system colour is resolved before it is stepped.
  const Case cases[] = {
      {clWhite, RGBToColor(244, 244, 244), clWhite},
      {clBlack, clBlack, RGBToColor(11, 11, 11)},
      {kRed, RGBToColor(234, 0, 0), RGBToColor(255, 21, 21)},
      {kGreen, RGBToColor(0, 234, 2), RGBToColor(21, 255, 23)},
      {kBlue, RGBToColor(4, 0, 234), RGBToColor(25, 21, 255)},
      {kGrey, RGBToColor(117, 117, 117), RGBToColor(138, 138, 138)},
      {clBtnFace, DarkerColor(RGBToColor(0xF0, 0xF0, 0xF0), kStep),
       LighterColor(RGBToColor(0xF0, 0xF0, 0xF0), kStep)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DarkerColor(c.color, kStep), c.darker) << std::hex << c.color;
    EXPECT_EQ(LighterColor(c.color, kStep), c.lighter) << std::hex << c.color;
  }
}

// The second and sixth steps from red are the half-way cases: 212.5 just above the half
// (extended precision) rounds to 213, the exact 127.5 goes to the even 128.
TEST(SettingsHsl, ClickSequences) {
  using Step = TColor (*)(TColor, std::uint8_t);
  // The two lists must have equal length, because the loop uses the index of a step to read the
  // expected colour.
  struct Case {
    TColor start;
    std::vector<Step> steps;
    std::vector<TColor> expected;
  };
  const Step darker = &DarkerColor;
  const Step lighter = &LighterColor;
  const std::vector<Step> sixDarker(6, darker);
  // Darker and then lighter brings red back exactly, but green ends with a blue of 2: the hue
  // picks up a small error on its way back to RGB, and the second step does not remove it.
  const Case cases[] = {
      {kRed,
       sixDarker,
       {RGBToColor(234, 0, 0), RGBToColor(213, 0, 0), RGBToColor(191, 0, 0), RGBToColor(170, 0, 0),
        RGBToColor(149, 0, 0), RGBToColor(128, 0, 0)}},
      {kGreen,
       sixDarker,
       {RGBToColor(0, 234, 2), RGBToColor(0, 213, 2), RGBToColor(0, 191, 2), RGBToColor(0, 170, 1),
        RGBToColor(0, 149, 1), RGBToColor(0, 128, 1)}},
      {kRed, {darker, lighter}, {RGBToColor(234, 0, 0), kRed}},
      {kGreen, {darker, lighter}, {RGBToColor(0, 234, 2), RGBToColor(0, 255, 2)}},
  };
  for (const auto& c : cases) {
    TColor color = c.start;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // The rounded colour itself is passed on, as no unrounded lightness survives between clicks.
      color = c.steps[i](color, kStep);
      EXPECT_EQ(color, c.expected[i]) << std::hex << c.start << " click " << i + 1;
    }
  }
}

TEST(SettingsHsl, Components) {
  // Greys have no hue or saturation, so both are 0. Grey 128 has lightness 120.47, stored as 120.
  // The last row's hue is 219.92, stored as 220.
  const std::pair<TColor, HSL240> cases[] = {
      {kRed, {0, 240, 120}},
      {kGreen, {80, 240, 120}},
      {kBlue, {160, 240, 120}},
      {clWhite, {0, 0, 240}},
      {clBlack, {0, 0, 0}},
      {kGrey, {0, 0, 120}},
      {RGBToColor(255, 0, 128), {220, 240, 120}},
  };
  for (const auto& [color, hsl] : cases) {
    const HSL240 got = ColorToHSL240(color);
    EXPECT_TRUE(got == hsl) << std::hex << color << std::dec << ": " << int(got.H) << ","
                            << int(got.S) << "," << int(got.L);
  }
}

// The hue comes back through a divisor of 239; a lightness above 240 is white.
TEST(SettingsHsl, BackToColor) {
  struct Case {
    std::uint8_t h, s, l;
    TColor expected;
  };
  // Hue 80 becomes 80 / 239, a little past the third of the circle that is pure green, hence the
  // blue of 2. Hue 239 is a full turn and gives red again; 240 runs slightly past it and picks up
  // a green of 6.
  const Case cases[] = {
      {0, 240, 120, kRed},
      {80, 240, 120, RGBToColor(0, 255, 2)},
      {160, 240, 120, RGBToColor(4, 0, 255)},
      {239, 240, 120, kRed},
      {240, 240, 120, RGBToColor(255, 6, 0)},
      {0, 0, 0, clBlack},
      {0, 240, 100, RGBToColor(213, 0, 0)},
      {30, 120, 250, clWhite},
      {30, 120, 255, clWhite},
  };
  // The casts print the byte components as numbers; streamed directly they would appear as
  // characters.
  for (const auto& c : cases)
    EXPECT_EQ(HSL240ToColor(c.h, c.s, c.l), c.expected)
        << int(c.h) << "," << int(c.s) << "," << int(c.l);
}
}  // namespace
