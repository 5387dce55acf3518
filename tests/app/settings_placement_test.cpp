// Bringing a stored window placement onto the screens connected now.
#include <gtest/gtest.h>

#include <climits>

#include "app/settings/window_placement.h"

namespace {

// Checks the placement arithmetic on plain rectangles, with no window or real screen involved.
// Each row of the table goes through PlaceOnScreens, which takes a stored position and size, the
// work areas and a minimum size. The default placement is made in two steps, FitSize first and
// CentredOn with its result.
struct PlacementCase {
  const char* name;
  QRect stored;
  QList<QRect> areas;
  // A default QSize() is -1 by -1 and so sets no minimum.
  QSize minimum;
  QRect expected;
};

const QRect kPrimary(0, 0, 1920, 1040);  // a taskbar below
const QRect kRight(1920, -200, 1280, 1024);

TEST(WindowPlacement, StoredPlacementsComeBackOnAScreenAndAtMostItsSize) {
  const QList<QRect> both = {kPrimary, kRight};
  // The screen holding more of the window wins: from x = 1800, 120 of 1000 pixels lie on the first
  // and 880 on the second, so it moves to 1920. From 1300 it is 620 against 380, and it moves back
  // to 1920 - 1000 = 920. A minimum goes before the screen's size, and without any screen the
  // placement is unchanged.
  const PlacementCase cases[] = {
      {"fits where it was", QRect(100, 50, 1200, 808), both, QSize(), QRect(100, 50, 1200, 808)},
      {"on the second screen", QRect(2000, -100, 1000, 700), both, QSize(),
       QRect(2000, -100, 1000, 700)},
      {"second screen gone",
       QRect(2000, -100, 1000, 700),
       {kPrimary},
       QSize(),
       QRect(920, 0, 1000, 700)},
      {"far off every screen", QRect(-9000, 7000, 800, 600), both, QSize(),
       QRect(0, 440, 800, 600)},
      {"larger than the screen",
       QRect(10, 10, 3000, 2000),
       {kPrimary},
       QSize(),
       QRect(0, 0, 1920, 1040)},
      {"over the right edge",
       QRect(1500, 900, 800, 600),
       {kPrimary},
       QSize(),
       QRect(1120, 440, 800, 600)},
      {"mostly on the second", QRect(1800, 100, 1000, 700), both, QSize(),
       QRect(1920, 100, 1000, 700)},
      {"mostly on the first", QRect(1300, 100, 1000, 700), both, QSize(),
       QRect(920, 100, 1000, 700)},
      {"work area below a top panel",
       QRect(50, 0, 600, 400),
       {QRect(0, 32, 1920, 1048)},
       QSize(),
       QRect(50, 32, 600, 400)},
      {"below the minimum",
       QRect(40, 40, 10, 0),
       {kPrimary},
       QSize(1024, 300),
       QRect(40, 40, 1024, 300)},
      {"minimum wider than the screen",
       QRect(300, 40, 900, 500),
       {QRect(0, 0, 800, 800)},
       QSize(1024, 0),
       QRect(0, 40, 1024, 500)},
      {"negative size",
       QRect(QPoint(5, 5), QSize(-50, -60)),
       {kPrimary},
       QSize(),
       QRect(5, 5, 1, 1)},
      {"no screen at all", QRect(-5000, 3, 640, 480), {}, QSize(), QRect(-5000, 3, 640, 480)},
  };
  for (const PlacementCase& c : cases) {
    EXPECT_EQ(PlaceOnScreens(c.stored.topLeft(), c.stored.size(), c.areas, c.minimum), c.expected)
        << c.name;
  }
}

TEST(WindowPlacement, ExtremeStoredNumbersStayOnScreen) {
  // Position and size are passed apart, since a QRect stores its right and bottom edges and these
  // would overflow here.
  const QRect placed =
      PlaceOnScreens(QPoint(INT_MAX, INT_MIN), QSize(INT_MAX, INT_MAX), {kPrimary}, QSize());
  EXPECT_EQ(placed, kPrimary);
}

TEST(WindowPlacement, TheDefaultPositionCentresTheFittedSizeOnTheWorkArea) {
  const QRect area(0, 40, 1920, 1040);
  // Centring counts from the area's own corner: x = (1920 - 1200) / 2 = 360 and y = 40 + (1040 -
  // 808) / 2 = 156.
  EXPECT_EQ(CentredOn(FitSize(QSize(1200, 808), area, QSize()), area), QRect(360, 156, 1200, 808));
  EXPECT_EQ(FitSize(QSize(3000, 900), area, QSize()), QSize(1920, 900));
  // The width is 2500, neither the 3000 asked for nor the screen's 1920.
  EXPECT_EQ(FitSize(QSize(3000, 900), area, QSize(2500, 0)), QSize(2500, 900));
}

}  // namespace
