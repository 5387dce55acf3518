// The view's own interactions in the real program under a real X server, driven with real
// input: a rubber band selects the dragged rectangle; in the Layers mode a drag moves the
// drawing layer by the dragged distance and a grip drag resizes it; the Rotate mode turns it;
// the wheel zooms about the pointer. What the program shows is read back from the screen.
#include <gtest/gtest.h>

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <cmath>
#include <numbers>
#include <vector>

#include "e2e_steps.h"

namespace {
// The image view's part of the window, away from its edges and from the frames of the blank
// document, which fills the view less 16 pixels on each side (in window coordinates).
const QRect kViewArea(40, 100, 560, 440);
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGripFill = 0xFFFFFFE1;  // the fill of the layer grips

QString Number(double v) {
  return QString::number(static_cast<int>(std::lround(v)));
}

void MoveTo(X11Session& x, const QPointF& p) {
  x.Xdotool({"mousemove", "--window", x.WindowId(), Number(p.x()), Number(p.y())});
}

// A drag with the primary button through the points, in window coordinates.
void DragThrough(X11Session& x, const std::vector<QPointF>& points) {
  MoveTo(x, points.front());
  x.Xdotool({"mousedown", "1"});
  for (const QPointF& p : points) MoveTo(x, p);
  x.Xdotool({"mouseup", "1"});
}

// A straight drag in steps.
void Drag(X11Session& x, const QPointF& from, const QPointF& to, int steps = 20) {
  std::vector<QPointF> points;
  for (int i = 0; i <= steps; ++i) points.push_back(from + (to - from) * i / steps);
  DragThrough(x, points);
}

// Chooses an item of the Select drop-down with the keyboard: 1 None, 2 Rectangle, 3 Layers,
// 4 Pan/Zoom, 5 Rotate.
bool ChooseFromSelectMenu(X11Session& x, int item) {
  const int windows = x.VisibleWindowCount();
  // The Select button on the toolbar, below the menu bar.
  MoveTo(x, {650, 45});
  x.Xdotool({"click", "1"});
  if (!x.WaitForWindowCount(windows + 1)) return false;
  for (int i = 0; i < item; ++i) x.Xdotool({"key", "Down"});
  x.Xdotool({"key", "Return"});
  return x.WaitForWindowCount(windows);
}

// Draws a white stroke with the Draw tool from the pop-up menu.
bool DrawStroke(X11Session& x, const QPointF& from, const QPointF& to) {
  if (!ChooseDrawFromPopup(x, 620, 560)) return false;
  Drag(x, from, to, 30);
  return true;
}

struct Spot {
  QPointF centre;
  int pixels = 0;
};

// The white pixels of a region: the stroke.
Spot WhiteIn(const QImage& shot, const QRect& region) {
  Spot spot;
  QPointF sum;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if ((shot.pixel(x, y) | 0xFF000000u) != kWhite) continue;
      sum += QPointF(x, y);
      ++spot.pixels;
    }
  }
  if (spot.pixels > 0) spot.centre = sum / spot.pixels;
  return spot;
}

// The bounding box of the white pixels of a region.
QRect WhiteBox(const QImage& shot, const QRect& region) {
  QRect box;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if ((shot.pixel(x, y) | 0xFF000000u) == kWhite) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The centres of the grips shown in the window: clusters of the grip fill.
std::vector<QPointF> Grips(const QImage& shot) {
  std::vector<Spot> spots;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if ((shot.pixel(x, y) | 0xFF000000u) != kGripFill) continue;
      const QPointF p(x, y);
      auto near = std::find_if(spots.begin(), spots.end(), [&](const Spot& s) {
        return QLineF(s.centre / s.pixels, p).length() < 6;
      });
      if (near == spots.end()) {
        spots.push_back({p, 1});
      } else {
        near->centre += p;
        ++near->pixels;
      }
    }
  }
  std::vector<QPointF> centres;
  for (const Spot& s : spots) centres.push_back(s.centre / s.pixels);
  return centres;
}

QPointF Extreme(const std::vector<QPointF>& points, int sign) {
  return *std::max_element(points.begin(), points.end(),
                           [sign](const QPointF& a, const QPointF& b) {
                             return sign * (a.x() + a.y()) < sign * (b.x() + b.y());
                           });
}

bool Near(const QPointF& a, const QPointF& b, double tolerance) {
  return QLineF(a, b).length() <= tolerance;
}

class ViewEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Started()) << "Xvfb did not start";
    ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear";
    x.Xdotool({"windowfocus", "--sync", x.WindowId()});
  }
  // Grabs until condition holds for the grab; returns the last grab.
  QImage GrabWhen(const std::function<bool(const QImage&)>& condition) {
    QImage shot;
    X11Session::WaitFor(
        [&] {
          shot = x.Grab();
          return !shot.isNull() && condition(shot);
        },
        5000);
    return shot;
  }
  X11Session x;
};

TEST_F(ViewEndToEnd, ARubberBandSelectsTheDraggedRectangle) {
  ASSERT_TRUE(ChooseFromSelectMenu(x, 2));
  const QImage before = x.Grab();
  const QPoint from(200, 200);
  const QPoint to(350, 300);
  Drag(x, from, to);
  MoveTo(x, {1000, 700});
  // The outline runs one pixel outside the selected pixels, from corner to corner.
  const QRect ring = QRect(from, to).adjusted(-1, -1, 1, 1);
  const auto onRing = [&](int px, int py) {
    return ring.contains(px, py) && !ring.adjusted(1, 1, -1, -1).contains(px, py);
  };
  int ringPixels = 0;
  int ringChanged = 0;
  int changedElsewhere = 0;
  const auto count = [&](const QImage& shot) {
    ringPixels = ringChanged = changedElsewhere = 0;
    for (int py = kViewArea.top(); py <= kViewArea.bottom(); ++py) {
      for (int px = kViewArea.left(); px <= kViewArea.right(); ++px) {
        const bool changed = shot.pixel(px, py) != before.pixel(px, py);
        if (onRing(px, py)) {
          ++ringPixels;
          ringChanged += changed;
        } else {
          changedElsewhere += changed;
        }
      }
    }
    return ringChanged == ringPixels;
  };
  count(GrabWhen(count));
  EXPECT_EQ(ringChanged, ringPixels) << "the outline is not where the rectangle was dragged";
  EXPECT_EQ(changedElsewhere, 0);
}

// The inside of a frame from its top-left to its bottom-right grip, clear of the frame's lines
// and grips.
QRect Inside(const QPointF& topLeft, const QPointF& bottomRight) {
  return QRect(topLeft.toPoint(), bottomRight.toPoint()).adjusted(6, 6, -6, -6);
}

TEST_F(ViewEndToEnd, TheLayersModeResizesAndMovesTheDrawingLayerAndRotateTurnsIt) {
  ASSERT_TRUE(DrawStroke(x, {200, 250}, {380, 250}));
  ASSERT_TRUE(ChooseFromSelectMenu(x, 3));
  std::vector<QPointF> grips;
  const QImage framed = GrabWhen([&](const QImage& s) {
    grips = Grips(s);
    return grips.size() == 8;
  });
  ASSERT_EQ(grips.size(), 8u) << "the drawing layer's grips are not shown";
  const QPointF topLeft = Extreme(grips, -1);
  const QPointF bottomRight = Extreme(grips, 1);
  const Spot stroke = WhiteIn(framed, Inside(topLeft, bottomRight));
  ASSERT_GT(stroke.pixels, 500) << "the stroke was not drawn";

  // The bottom-right grip resizes the layer; its top-left corner stays, and the stroke scales.
  const QPointF shrink(-160, -120);
  Drag(x, bottomRight, bottomRight + shrink);
  const QImage resizedShot = GrabWhen([&](const QImage& s) {
    grips = Grips(s);
    return grips.size() == 8 && Near(Extreme(grips, 1), bottomRight + shrink, 2.0);
  });
  ASSERT_EQ(grips.size(), 8u);
  EXPECT_TRUE(Near(Extreme(grips, 1), bottomRight + shrink, 2.0));
  EXPECT_TRUE(Near(Extreme(grips, -1), topLeft, 2.0));
  const QPointF size = bottomRight - topLeft;
  const QPointF scale((size.x() + shrink.x()) / size.x(), (size.y() + shrink.y()) / size.y());
  const QPointF newBottomRight = bottomRight + shrink;
  const Spot scaled = WhiteIn(resizedShot, Inside(topLeft, newBottomRight));
  const QPointF expected(topLeft.x() + (stroke.centre.x() - topLeft.x()) * scale.x(),
                         topLeft.y() + (stroke.centre.y() - topLeft.y()) * scale.y());
  EXPECT_TRUE(Near(scaled.centre, expected, 2.0)) << scaled.centre.x() << "," << scaled.centre.y();

  // A drag inside the layer moves it by the dragged distance.
  const QPointF moved(60, 40);
  const QPointF inside = (topLeft + newBottomRight) / 2 + QPointF(0, 80);
  Drag(x, inside, inside + moved);
  Spot after;
  const QImage movedShot = GrabWhen([&](const QImage& s) {
    after = WhiteIn(s, Inside(topLeft + moved, newBottomRight + moved));
    return Near(after.centre, scaled.centre + moved, 1.0);
  });
  EXPECT_TRUE(Near(after.centre, scaled.centre + moved, 1.0))
      << after.centre.x() << "," << after.centre.y();
  EXPECT_NEAR(after.pixels, scaled.pixels, scaled.pixels / 20);
  grips = Grips(movedShot);
  ASSERT_EQ(grips.size(), 8u);
  EXPECT_TRUE(Near(Extreme(grips, -1), topLeft + moved, 2.0));

  // Rotate turns it about its centre by the drag's angle: a quarter turn anticlockwise makes
  // the horizontal stroke upright.
  const QPointF centre = (Extreme(grips, -1) + Extreme(grips, 1)) / 2;
  const QPointF half = (Extreme(grips, 1) - Extreme(grips, -1)) / 2;
  ASSERT_GT(WhiteBox(movedShot, Inside(centre - half, centre + half)).width(),
            3 * WhiteBox(movedShot, Inside(centre - half, centre + half)).height());
  ASSERT_TRUE(ChooseFromSelectMenu(x, 5));
  std::vector<QPointF> arc;
  constexpr double kRadius = 120;
  for (int i = 0; i <= 30; ++i) {
    const double a = std::numbers::pi / 2 * i / 30;
    arc.push_back(centre + QPointF(kRadius * std::cos(a), -kRadius * std::sin(a)));
  }
  DragThrough(x, arc);
  MoveTo(x, {1000, 700});
  const QPointF v = after.centre - centre;
  const QPointF turnedCentre = centre + QPointF(v.y(), -v.x());
  // The turned frame: its sides swap.
  const QPointF turnedHalf(half.y(), half.x());
  const QRect turnedInside = Inside(centre - turnedHalf, centre + turnedHalf);
  Spot turned;
  const QImage turnedShot = GrabWhen([&](const QImage& s) {
    turned = WhiteIn(s, turnedInside);
    return Near(turned.centre, turnedCentre, 3.0);
  });
  EXPECT_TRUE(Near(turned.centre, turnedCentre, 3.0))
      << turned.centre.x() << "," << turned.centre.y() << " expected " << turnedCentre.x() << ","
      << turnedCentre.y();
  const QRect upright = WhiteBox(turnedShot, turnedInside);
  EXPECT_GT(upright.height(), 3 * upright.width());
}

TEST_F(ViewEndToEnd, TheWheelZoomsAboutThePointer) {
  ASSERT_TRUE(DrawStroke(x, {200, 300}, {400, 300}));
  ASSERT_TRUE(ChooseFromSelectMenu(x, 4));
  const Spot stroke = WhiteIn(x.Grab(), kViewArea);
  ASSERT_GT(stroke.pixels, 500);
  const QPointF pointer(250, 300);
  MoveTo(x, pointer);
  x.Xdotool({"click", "4"});  // one notch away from the user: zoom in
  const QPointF expected = pointer + (stroke.centre - pointer) * 1.25;
  Spot zoomed;
  GrabWhen([&](const QImage& s) {
    zoomed = WhiteIn(s, kViewArea);
    return Near(zoomed.centre, expected, 2.0);
  });
  EXPECT_TRUE(Near(zoomed.centre, expected, 2.0)) << zoomed.centre.x() << "," << zoomed.centre.y();
  EXPECT_NEAR(zoomed.pixels, stroke.pixels * 1.25 * 1.25, stroke.pixels * 0.15);
}
}  // namespace
