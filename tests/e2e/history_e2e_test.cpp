// The real program in a real X server: a stroke on the drawing layer, the layer hidden, Merge
// Layers, then Ctrl+Z. The stroke is still in its own layer: showing that layer shows it, and
// hiding it again takes it away.
#include <gtest/gtest.h>

#include "e2e_steps.h"

namespace {
// Window positions: the stroke inside the image view, the Layers tab, its Hide Layer button
// (the page's third button from the top) and the toolbar's Merge Layers button.
const QPoint kStrokeFrom(150, 250);
const QPoint kStrokeTo(400, 330);
const QRect kAroundStroke(100, 200, 350, 180);
const QPoint kLayersTab(802, 72);
const QPoint kHideLayer(728, 239);
const QPoint kMergeLayers(970, 37);
const QRect kLayerList(790, 105, 395, 60);

void Click(X11Session& x, const QPoint& at) {
  x.Xdotool(
      {"mousemove", "--window", x.WindowId(), QString::number(at.x()), QString::number(at.y())});
  x.Xdotool({"click", "1"});
}

// Waits until the area of the window shows what it showed in `shown` (same or not).
bool WaitUntilArea(X11Session& x, const QRect& area, const QImage& shown, bool same) {
  return X11Session::WaitFor([&] { return (x.Grab().copy(area) == shown.copy(area)) == same; },
                             5000);
}
}  // namespace

TEST(HistoryEndToEnd, AfterHideMergeAndCtrlZTheStrokeIsInItsOwnLayer) {
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear";
  x.Xdotool({"windowfocus", "--sync", x.WindowId()});
  ASSERT_TRUE(ChooseDrawFromPopup(x, 600, 600));
  const QImage blank = x.Grab();
  ASSERT_FALSE(blank.isNull());
  DragInWindow(x, kStrokeFrom, kStrokeTo, 20);
  x.Xdotool({"mousemove", "--window", x.WindowId(), "600", "600"});
  ASSERT_TRUE(WaitUntilArea(x, kAroundStroke, blank, false)) << "the stroke did not show";
  const QImage stroked = x.Grab();

  Click(x, kLayersTab);
  ASSERT_TRUE(WaitUntilArea(x, kLayerList, stroked, false)) << "the Layers page did not show";
  Click(x, kHideLayer);
  ASSERT_TRUE(WaitUntilArea(x, kAroundStroke, blank, true)) << "Hide Layer left the stroke";
  const QImage hidden = x.Grab();
  Click(x, kMergeLayers);
  // The merge selects the background's row.
  ASSERT_TRUE(WaitUntilArea(x, kLayerList, hidden, false)) << "the merge did not run";
  const QImage merged = x.Grab();

  x.Xdotool({"key", "ctrl+z"});
  ASSERT_TRUE(WaitUntilArea(x, kLayerList, merged, false)) << "Ctrl+Z did nothing";
  // The drawing layer is current again: Show Layer brings the stroke back, Hide takes it away.
  Click(x, kHideLayer);
  EXPECT_TRUE(WaitUntilArea(x, kAroundStroke, stroked, true)) << "the stroke is not back";
  Click(x, kHideLayer);
  EXPECT_TRUE(WaitUntilArea(x, kAroundStroke, blank, true)) << "the stroke is not in its layer";
}
