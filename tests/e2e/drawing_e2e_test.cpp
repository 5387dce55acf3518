// The real program in a real X server: the window appears with its caption, a drag with the
// Draw tool changes the pixels under the drag and nowhere else, and Exit asks about the unsaved
// drawing before it ends the process.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QLineF>

#include "e2e_steps.h"

namespace {
// The drag, in window coordinates, well inside the image view (left of the 537-pixel page
// control, below the toolbar). The blank document covers the view less 32 pixels.
const QPoint kDragFrom(150, 250);
const QPoint kDragTo(400, 330);
constexpr int kBrushRadius = 10;

double DistanceToDrag(const QPoint& p) {
  const QLineF drag(kDragFrom, kDragTo);
  const QPointF d = drag.p2() - drag.p1();
  const double t =
      std::clamp(QPointF::dotProduct(p - drag.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
  return QLineF(p, drag.p1() + t * d).length();
}

}  // namespace

TEST(DrawingEndToEnd, DragWithDrawChangesOnlyThePixelsUnderTheDragAndExitAsksFirst) {
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear";
  const QString expectedCaption = "GDIPlus Drawing With Mouse and Touch Support- " +
                                  QDir(x.Home()).filePath("Documents/untitled.png");
  EXPECT_EQ(x.Xdotool({"getwindowname", x.WindowId()}), expectedCaption);
  x.Xdotool({"windowfocus", "--sync", x.WindowId()});

  ASSERT_TRUE(ChooseDrawFromPopup(x, 600, 600));
  const QImage before = x.Grab();
  ASSERT_FALSE(before.isNull());
  DragInWindow(x, kDragFrom, kDragTo, 40);
  x.Xdotool({"mousemove", "--window", x.WindowId(), "600", "600"});
  // The window paints once a screen frame: the drawing is read once the screen has changed and
  // then stayed as it is (the outline gone with the pointer).
  QImage after;
  QImage previous;
  ASSERT_TRUE(X11Session::WaitFor(
      [&] {
        previous = after;
        after = x.Grab();
        return after != before && after == previous;
      },
      5000))
      << "the screen did not change, or did not settle";

  int changedNearDrag = 0;
  int changedElsewhere = 0;
  const QRect view(0, 80, 600, 500);  // the image view's area, away from readouts
  for (int yy = view.top(); yy <= view.bottom(); ++yy) {
    for (int xx = view.left(); xx <= view.right(); ++xx) {
      if (before.pixel(xx, yy) == after.pixel(xx, yy)) continue;
      if (DistanceToDrag({xx, yy}) <= kBrushRadius + 2)
        ++changedNearDrag;
      else
        ++changedElsewhere;
    }
  }
  EXPECT_GT(changedNearDrag, 500);
  EXPECT_EQ(changedElsewhere, 0);

  // The drawing is unsaved, so Exit asks first; No ends the program without saving.
  ASSERT_TRUE(ChooseFromFileMenu(x, "x"));
  ASSERT_TRUE(x.WaitForFocus("Tarnwick")) << "Exit did not ask about the unsaved drawing";
  x.Xdotool({"key", "alt+n"});
  EXPECT_EQ(x.WaitForExit(15000), 0);
  EXPECT_FALSE(QFileInfo::exists(QDir(x.Home()).filePath("Documents/untitled.png")));
}
