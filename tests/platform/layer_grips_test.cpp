// The grips of a layer's frame, resizing by a grip and the turn angle, for plain and turned
// layers.
#include "platform/imageview/layer_grips.h"

#include <gtest/gtest.h>

#include <QLineF>

namespace {
// A layer of a w x h bitmap placed at (x, y), shown at width x height, turned by rotate.
Layer Framed(int x, int y, int width, int height, double rotate, int w = 10, int h = 10) {
  Layer layer;
  layer.Image = Bitmap(w, h);
  layer.PosX = x;
  layer.PosY = y;
  layer.Width = width;
  layer.Height = height;
  layer.Rotate = rotate;
  return layer;
}

double Distance(const QPointF& a, const QPointF& b) {
  return QLineF(a, b).length();
}

TEST(LayerGripsTest, GripsSitOnTheCornersAndEdgeMiddlesOfTheShownFrame) {
  const auto plain = GripsOf(Framed(10, 20, 40, 30, 0));
  EXPECT_EQ(plain[0].document, QPointF(10, 20));
  EXPECT_EQ(plain[2].document, QPointF(50, 50));
  EXPECT_EQ(plain[5].document, QPointF(50, 35));  // right edge middle
  EXPECT_TRUE(IsCornerGrip(plain[3]));
  EXPECT_FALSE(IsCornerGrip(plain[6]));
  // A quarter turn anticlockwise about the centre (30, 35): the top-left corner goes to the
  // bottom left of the turned frame.
  const auto turned = GripsOf(Framed(10, 20, 40, 30, 90));
  EXPECT_LT(Distance(turned[0].document, QPointF(15, 55)), 1e-9);
  EXPECT_LT(Distance(turned[5].document, QPointF(30, 15)), 1e-9);
}

TEST(LayerGripsTest, ResizingMovesTheGrabbedEdgesAndKeepsTheOppositeGrip) {
  struct Case {
    double rotate;
    int grip;       // index into GripsOf
    QPointF moved;  // the grip is dragged by this
  };
  const Case cases[] =
      {
          {0, 2, {20, 10}},   {0, 0, {-5, 8}},  {0, 5, {12, 40}},  {0, 6, {3, -10}},
          {30, 2, {15, 6}},   {30, 7, {-9, 2}}, {90, 1, {10, -4}}, {200, 4, {2, 7}},
          {0, 2, {-80, -80}},  // through the opposite corner: sizes stay at least one pixel
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotate << " grip " << c.grip);
    const Layer before = Framed(100, 80, 40, 30, c.rotate);
    const auto grips = GripsOf(before);
    const LayerGrip grip = grips[static_cast<std::size_t>(c.grip)];
    const QPointF target = grip.document + c.moved;
    const LayerPlace place = ResizedByGrip(before, grip, target);
    Layer after = before;
    after.PosX = place.PosX;
    after.PosY = place.PosY;
    after.Width = place.Width;
    after.Height = place.Height;
    EXPECT_GE(place.Width, 1);
    EXPECT_GE(place.Height, 1);
    // The opposite grip of a corner is the corner across; of an edge middle, the middle across.
    const std::size_t opposite = c.grip < 4 ? (c.grip + 2) % 4 : 4 + (c.grip - 4 + 2) % 4;
    EXPECT_LT(Distance(GripsOf(after)[opposite].document, grips[opposite].document), 1.0);
    if (place.Width > 1 && place.Height > 1) {
      // Edge middles follow the pointer only across their edge.
      const QPointF reached = GripsOf(after)[static_cast<std::size_t>(c.grip)].document;
      const QLineF axis(grips[opposite].document, grip.document);
      const QPointF along = axis.p2() - axis.p1();
      const double expected = QPointF::dotProduct(target - axis.p1(), along) / axis.length();
      const double got = QPointF::dotProduct(reached - axis.p1(), along) / axis.length();
      EXPECT_NEAR(got, expected, 1.0);
    }
    EXPECT_EQ(after.Rotate, before.Rotate);
  }
}

TEST(LayerGripsTest, AGripDraggedBackFromACollapsedLayerGrowsItAgain) {
  const Layer collapsed = Framed(50, 40, 1, 1, 0);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(testing::Message() << "grip " << i);
    const LayerGrip grip = GripsOf(collapsed)[i];
    const LayerPlace place =
        ResizedByGrip(collapsed, grip, grip.document + QPointF(grip.sx * 20, grip.sy * 15));
    EXPECT_EQ(place.Width, grip.sx != 0 ? 21 : 1);
    EXPECT_EQ(place.Height, grip.sy != 0 ? 16 : 1);
  }
}

TEST(LayerGripsTest, ALayerDraggedAwayKeepsAStripInsideTheImage) {
  struct Case {
    QPoint at;  // where the drag would put the layer
    double rotate;
    int side;       // of its square bitmap
    double margin;  // document pixels to keep inside
    QPoint kept;    // where it goes
  };
  const Case cases[] = {
      {{30, 30}, 0, 20, 8, {30, 30}},      // inside: untouched
      {{-10, 5}, 0, 20, 8, {-10, 5}},      // 10 pixels inside: enough
      {{-500, 10}, 0, 20, 8, {-12, 10}},   // far left: its right 8 pixels stay
      {{500, 10}, 0, 20, 8, {92, 10}},     // far right
      {{10, -300}, 0, 20, 4, {10, -16}},   // far up, a smaller margin (a higher zoom)
      {{10, 900}, 0, 20, 16, {10, 64}},    // far down, a larger one (a lower zoom)
      {{-50, -50}, 0, 4, 8, {0, 0}},       // smaller than the margin: all of it stays
      {{-500, 10}, 45, 20, 8, {-16, 10}},  // turned: its bounds count
  };
  const QRectF image(0, 0, 100, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " turned " << c.rotate);
    const Layer layer = Framed(0, 0, c.side, c.side, c.rotate, c.side, c.side);
    const LayerPlace place =
        KeptInside(layer, {c.at.x(), c.at.y(), c.side, c.side}, image, c.margin);
    EXPECT_EQ(QPoint(place.PosX, place.PosY), c.kept);
    EXPECT_EQ(QSize(place.Width, place.Height), QSize(c.side, c.side));
  }
}

TEST(LayerGripsTest, TurnAnglesGrowAnticlockwiseOnTheScreen) {
  const QPointF centre(50, 50);
  EXPECT_NEAR(TurnAngle(centre, {100, 50}, {50, 0}), 90, 1e-9);  // right, then up
  EXPECT_NEAR(TurnAngle(centre, {100, 50}, {50, 100}), -90, 1e-9);
  EXPECT_NEAR(TurnAngle(centre, {0, 51}, {0, 49}), -2.29, 0.01);  // across the left: short way
  EXPECT_NEAR(TurnAngle(centre, {100, 50}, {0, 50}), 180, 1e-9);
  EXPECT_DOUBLE_EQ(NormalizedDegrees(-90), 270);
  EXPECT_DOUBLE_EQ(NormalizedDegrees(725), 5);
  EXPECT_EQ(LayerCentre(Framed(10, 20, 40, 30, 33)), QPointF(30, 35));
}
}  // namespace
